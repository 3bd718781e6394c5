#include "opengis/daoLogfile.h"

#include <cerrno>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "basics/bxex.h"
#include "basics/ftools.h"
#include "basics/textconv.h"

daoLogfile::daoLogfile(const std::string& name) {
    errno = 0;
    file_ = std::fopen(osPath(name).c_str(), "wb");
    if (!file_) {
        throw EXkolvari("EXkolvari", 3,
                        "kann Protokolldatei <" + name + "> nicht zum schreiben oeffnen (" +
                            FTerror::reasonFor(name, errno) + ")",
                        "daoLogfile", "daoLogfile", __LINE__, "kolvari/main");
    }
    write(timeStamp(std::time(nullptr)) + "\n");
    std::fflush(file_);
    yyerr::instance().subscribe(*this);
}

daoLogfile::~daoLogfile() {
    yyerr::instance().unsubscribe(*this);
    std::fclose(file_);
}

std::string daoLogfile::timeStamp(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::put_time(&local, "%d. %B %Y %H:%M:%S");
    return out.str();
}

void daoLogfile::write(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        if (lf == std::string::npos) {
            std::fwrite(text.data() + start, 1, text.size() - start, file_);
            break;
        }
        std::fwrite(text.data() + start, 1, lf - start, file_);
        std::fwrite("\r\n", 1, 2, file_);
        start = lf + 1;
    }
}

void daoLogfile::message(std::string text) {
    write(text);
    if (text.empty() || text.back() != '\n') {
        write("\n");
        std::fflush(file_);
    }
}
