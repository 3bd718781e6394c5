/*
 * Splits and joins paths as plain text and asks the file system about them through stat. Paths
 * come in as code page 1252 and pass through osPath just before each stat call. The status helpers
 * turn a failed stat into false or 0 instead of an error, and FTerror puts errno values into
 * German words, themselves in code page 1252.
 */
#include "basics/ftools.h"

#include <sys/stat.h>

#include <cerrno>
#include <limits>

#include "basics/textconv.h"

namespace {
// Index of the last separator of either kind. A result of 0 means none at all or one at the very
// start; base and dir treat both cases alike.
std::string::size_type separatorPosition(const std::string& path) {
    auto back = path.find_last_of('\\');
    auto slash = path.find_last_of('/');
    if (back == std::string::npos) return slash == std::string::npos ? 0 : slash;
    if (slash == std::string::npos) return back;
    return back > slash ? back : slash;
}
}  // namespace

std::string FTfname::base(const std::string& path) {
    // Starting at the last separator keeps dots in folder names out of the search: in "a.b/c.d.e"
    // the separator is at 3 and the next dot at 5, which gives "a.b/c".
    auto dot = path.find('.', separatorPosition(path));
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string FTfname::dir(const std::string& path) {
    auto pos = separatorPosition(path);
    return pos > 0 ? path.substr(0, pos) : std::string();
}

std::string FTfname::join(const std::string& directory, const std::string& file) {
    // Without this, an empty directory would turn a relative name into one at the root.
    if (directory.empty()) return file;
    char last = directory.back();
    if (last == '\\' || last == '/') return directory + file;
    return directory + "/" + file;
}

bool FTfstatus::exists(const std::string& path) {
    struct stat st;
    return ::stat(osPath(path).c_str(), &st) == 0;
}

std::int64_t FTfstatus::size64(const std::string& path) {
    struct stat st;
    if (::stat(osPath(path).c_str(), &st) != 0) return 0;
    return static_cast<std::int64_t>(st.st_size);
}

std::int32_t FTfstatus::size(const std::string& path) {
    auto full = size64(path);
    constexpr auto maxValue = std::numeric_limits<std::int32_t>::max();
    // Clamped before the cast, which could not hold a larger value: 3000000000 bytes are reported
    // as 2147483647.
    return full > maxValue ? maxValue : static_cast<std::int32_t>(full);
}

std::string FTerror::reason(int error) {
    switch (error) {
        case ENOENT:
            return "die Datei oder ein Ordner des Pfads existiert nicht";
        case EACCES:
        case EPERM:
            return "keine Berechtigung";
        case EISDIR:
            return "das ist ein Ordner";
        case ENOTDIR:
            return "ein Teil des Pfads ist kein Ordner";
        case EROFS:
            return "das Dateisystem ist schreibgesch\xFCtzt";
        case ENOSPC:
            return "kein Platz mehr auf dem Datentr\xE4ger";
        case EFBIG:
            // The literal is split here because a hex escape takes in every hex digit that
            // follows, and the "e" would be read as part of it.
            return "die Datei hat die gr\xF6\xDFte erlaubte Gr\xF6\xDF"
                   "e erreicht";
        case EDQUOT:
            return "das Speicherkontingent auf dem Datentr\xE4ger ist ersch\xF6pft";
        case EIO:
            return "Ein-/Ausgabefehler";
        case ENAMETOOLONG:
            return "der Name ist zu lang";
        case ELOOP:
            return "zu viele symbolische Verweise im Pfad";
        case EMFILE:
        case ENFILE:
            return "zu viele offene Dateien";
        case ENOMEM:
            return "zu wenig Arbeitsspeicher";
        case ETXTBSY:
        case EBUSY:
            return "die Datei ist in Gebrauch";
        // Zero means that the failing call left no errno value to explain.
        case 0:
            return "unbekannter Grund";
        default:
            return "Systemfehler " + std::to_string(error);
    }
}

std::string FTerror::reasonFor(const std::string& path, int error) {
    struct stat st;
    // A folder at the path outweighs the given error. stat follows links, so a link to a folder
    // counts as one too.
    if (::stat(osPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return reason(EISDIR);
    return reason(error);
}
