#include "interlis/parse.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "basics/bxex.h"
#include "basics/ftools.h"
#include "basics/textconv.h"
#include "interlis/iliLexer.h"
#include "interlis/iliParser.h"
#include "interlis/yyerr.h"

namespace {

constexpr const char* kSource = "parse";

[[noreturn]] void failRead(int number, const std::string& message) {
    throw EXili("EXili", number, message, "", "readili", __LINE__, kSource);
}

// The process's own factory for callers that bring none; it is never destroyed.
DatenDefinitionFactory& defaultFactory() {
    static DatenDefinitionFactory* factory = new DatenDefinitionFactory();
    return *factory;
}

// Reads the whole file the way a text-mode stream of the platform the models come from
// delivers it: CR LF becomes LF and Ctrl-Z ends the text. A lone CR stays and is an illegal
// character to the lexer.
std::string readModelText(const std::string& fileName) {
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(osPath(fileName).c_str(), "rb"),
                                                         &std::fclose);
    if (!file)
        failRead(4, "Kann INTERLIS-Datenmodell Datei <" + fileName +
                        "> nicht zum lesen \xF6"
                        "ffnen (" +
                        FTerror::reasonFor(fileName, errno) + ")");
    std::string raw;
    char block[65536];
    std::size_t got;
    errno = 0;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) raw.append(block, got);
    // A folder opens for reading here and fails only at the first read.
    if (std::ferror(file.get()))
        failRead(4, "Kann INTERLIS-Datenmodell Datei <" + fileName + "> nicht lesen (" +
                        FTerror::reasonFor(fileName, errno) + ")");

    // In place: the text ends at a Ctrl-Z, and each CR LF becomes LF.
    if (const std::size_t z = raw.find('\x1A'); z != std::string::npos) raw.resize(z);
    std::size_t out = raw.find("\r\n");
    if (out == std::string::npos) return raw;
    for (std::size_t i = out; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        raw[out++] = raw[i];
    }
    raw.resize(out);
    return raw;
}

}  // namespace

std::unique_ptr<TransferDef> readili(std::string fileName, DatenDefinitionFactory* factory) {
    IliLexer lexer(readModelText(fileName));
    // Everything the parse builds lives in this parser; if a model operation throws, the
    // incomplete structure goes with it at once rather than waiting for the next read.
    IliParser parser(lexer, factory ? *factory : defaultFactory());
    const IliParser::Result result = parser.parse();
    if (result == IliParser::Ok) return parser.takeResult();

    char line[32];
    std::snprintf(line, sizeof line, "%d", static_cast<int>(parser.errorLine()));
    yyerr::instance().error("Zeile " + std::string(line) + ": " + parser.errorMessage() + "\n");
    failRead(5, "INTERLIS-Datenmodell Datei <" + fileName + "> nicht vollst\xE4ndig gelesen");
}
