// Finding the model file that a transfer file's header names. The header's name is looked up
// as a file in the transfer file's folder first; real files name their model "INTERLIS1" there
// and the model only on their first "MODL" line, so further candidates follow.
#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "basics/bxex.h"
#include "basics/ftools.h"
#include "basics/textconv.h"
#include "interlis/yyerr.h"
#include "itf/LineTokenizer.h"
#include "itf/Scanner.h"
#include "opengis/daoTransfer.h"

namespace {
constexpr const char* kSource = "kolvari/main";
// Counts steps of the scanner loop below, so a file without a "MODL" line is not read to its end.
constexpr int kHeaderLineLimit = 10000;

bool isFile(const std::string& path) {
    struct stat st;
    return ::stat(osPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Strips only spaces and tabs; a blank text becomes empty.
std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

// The name on the transfer file's first "MODL" line, reading no further than the header.
std::string firstModelName(const std::string& transferFile) {
    std::ifstream in(osPath(transferFile), std::ios::in | std::ios::binary);
    if (!in) return {};
    Scanner scanner(64 * 1024);
    scanner.open(in);
    for (int n = 0; scanner.hasLine() && n < kHeaderLineLimit; ++n) {
        int code = scanner.code();
        // These two lines carry free text, which readText has to take before next moves on, so
        // that its words are not looked at as line codes.
        if (code == Scanner::SCNT || code == Scanner::MOTR) {
            scanner.readText();
            scanner.next();
        } else if (code == Scanner::MODL) {
            LineTokenizer tokens;
            tokens.setLine(scanner.line());
            // Token 0 is the keyword, token 1 the name. An undefined name ends the search too,
            // with an empty result that adds no candidate.
            return tokens.isNull(1) ? std::string() : std::string(tokens.get(1));
        } else {
            scanner.next();
        }
    }
    return {};
}

// A file of the folder whose name equals `name` but for ASCII case.
std::string findIgnoringCase(const std::string& folder, const std::string& name) {
    // opendir fails on an empty path, so an empty folder is read as the current one.
    DIR* dir = ::opendir(osPath(folder.empty() ? "." : folder).c_str());
    if (!dir) return {};
    std::string wanted = asciiLower(name), found;
    while (dirent* entry = ::readdir(dir)) {
        // Directory entries are UTF-8 while names here are CP1252, so they are converted before
        // comparing. If several entries differ only in case, the first that readdir delivers wins.
        std::string entryName = utf8ToCp1252(entry->d_name);
        if (asciiLower(entryName) == wanted && isFile(FTfname::join(folder, entryName))) {
            found = FTfname::join(folder, entryName);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Names come from the transfer file's content, so they must not lead to another folder. Any ".."
// counts, even inside a name such as "a..b".
bool reachesOutside(const std::string& name) {
    return name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
           name.find("..") != std::string::npos;
}
}  // namespace

std::string daoTransfer::searchModelFile(const std::string& transferFile,
                                         const std::vector<std::string>& modelDirs,
                                         const std::string& name, std::string& tried) {
    tried.clear();
    if (reachesOutside(name)) return {};
    const std::string folder = FTfname::dir(transferFile);
    const std::string first = FTfname::join(folder, name);
    // An exact match beside the transfer file wins before that file is opened for its "MODL" line.
    if (isFile(first)) return first;

    std::vector<std::string> names;
    // Keeps the candidates in order of preference and without duplicates; the "MODL" name passes
    // the same path check as the header's.
    auto addName = [&names](const std::string& candidate) {
        if (candidate.empty() || reachesOutside(candidate)) return;
        for (const auto& n : names)
            if (n == candidate) return;
        names.push_back(candidate);
    };
    addName(name);
    addName(trimmed(name) + ".ili");
    std::string modl = firstModelName(transferFile);
    if (!modl.empty()) addName(modl + ".ili");

    std::vector<std::string> folders{folder};
    folders.insert(folders.end(), modelDirs.begin(), modelDirs.end());
    // A folder is finished, exact names first and then ignoring case, before the next is tried.
    // With the candidates "INTERLIS1", "INTERLIS1.ili" and "Grund.ili", an exact "Grund.ili" beats
    // "interlis1.ili" in the same folder, but "interlis1.ili" beside the transfer file beats
    // "Grund.ili" in a model folder.
    for (const auto& dir : folders) {
        for (const auto& n : names) {
            std::string path = FTfname::join(dir, n);
            if (isFile(path)) return path;
            // Lists only the exact paths, and is filled even when a later candidate is found.
            tried += (tried.empty() ? "" : ", ") + path;
        }
        for (const auto& n : names) {
            std::string path = findIgnoringCase(dir, n);
            if (!path.empty()) return path;
        }
    }
    return {};
}

std::string daoTransfer::findModelFile(const std::string& name) {
    // A model file given explicitly is returned without any search or check that it exists.
    if (!modelFile_.empty()) return modelFile_;
    // searchModelFile would answer such a name with an empty path, and the fallback at the end
    // would then join it to the folder, so it is refused here first.
    if (reachesOutside(name)) {
        throw EXkolvari("EXkolvari", 9,
                        "Modellname <" + name +
                            "> der Transferdatei ist kein Dateiname im Ordner der "
                            "Transferdatei; bitte die Modelldatei angeben",
                        "daoTransfer", "doModellName", __LINE__, kSource);
    }
    std::string tried;
    std::string found = searchModelFile(transferFile_, modelDirs_, name, tried);
    if (!found.empty()) return found;
    yyerr::instance().info("Modelldatei gesucht (auch ohne Gro\xDF-/Kleinschreibung): " + tried);
    // After a failed search the caller still gets the path expected beside the transfer file, not
    // an empty one.
    return FTfname::join(FTfname::dir(transferFile_), name);
}
