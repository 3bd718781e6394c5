/*
 * Writes the messages of yyerr to a protocol file, starting with a time stamp and ending lines
 * with CR LF. The constructor opens the file and subscribes; message then receives each text until
 * close unsubscribes. A failed write does not interrupt the run: the first error is remembered and
 * returned as text by close.
 */
#include "opengis/daoLogfile.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "basics/bxex.h"
#include "basics/ftools.h"
#include "basics/textconv.h"

daoLogfile::daoLogfile(const std::string& name, const std::vector<FileRole>& others) {
    std::string problem;
    const int fd = FTsafe::openForWriting(name, others, problem);
    if (fd >= 0) {
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            // The reason is read before close, which may change errno.
            problem = FTerror::reason(errno);
            ::close(fd);
        }
    }
    if (!file_) {
        throw EXkolvari(
            "EXkolvari", 3,
            "kann Protokolldatei <" + name + "> nicht zum schreiben oeffnen (" + problem + ")",
            "daoLogfile", "daoLogfile", __LINE__, "kolvari/main");
    }
    write(timeStamp(std::time(nullptr)) + "\n");
    flush();
    yyerr::instance().subscribe(*this);
}

daoLogfile::~daoLogfile() { close(); }

std::string daoLogfile::close() {
    if (file_) {
        // Unsubscribed first, so that no message reaches a file already closed.
        yyerr::instance().unsubscribe(*this);
        errno = 0;
        // fclose writes out what is still buffered, so a full disk may show only here.
        if (std::fclose(file_) != 0) noteFailure();
        file_ = nullptr;
    }
    if (!failed_) return {};
    // EIO stands in when the failing call left errno at 0.
    return firstError_ ? FTerror::reason(firstError_) : FTerror::reason(EIO);
}

std::string daoLogfile::timeStamp(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    std::ostringstream out;
    // The classic locale keeps the month names English whatever locale the program runs in.
    out.imbue(std::locale::classic());
    out << std::put_time(&local, "%d. %B %Y %H:%M:%S");
    return out.str();
}

void daoLogfile::noteFailure() {
    // Later failures do not replace the first reason.
    if (!failed_) firstError_ = errno;
    failed_ = true;
}

void daoLogfile::put(const char* data, size_t size) {
    // Zeroed so that an older error is not taken for the reason of this one.
    errno = 0;
    if (std::fwrite(data, 1, size, file_) != size) noteFailure();
}

void daoLogfile::flush() {
    errno = 0;
    if (std::fflush(file_) != 0) noteFailure();
}

void daoLogfile::write(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        // Each LF is replaced by CR LF: "a\nb" is put as "a", CR LF, "b", and an unfinished last
        // line gets no ending.
        size_t lf = text.find('\n', start);
        if (lf == std::string::npos) {
            put(text.data() + start, text.size() - start);
            break;
        }
        put(text.data() + start, lf - start);
        put("\r\n", 2);
        start = lf + 1;
    }
}

void daoLogfile::message(std::string text) {
    if (!file_) return;
    write(text);
    if (text.empty() || text.back() != '\n') {
        write("\n");
        flush();
    }
}
