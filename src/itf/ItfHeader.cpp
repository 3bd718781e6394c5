/*
 * Reads the opening lines of a transfer file through a Scanner of its own and stops once the model
 * is named or its text is taken.
 */
#include "itf/ItfHeader.h"

#include <fstream>

#include "basics/bxex.h"
#include "basics/textconv.h"
#include "itf/Scanner.h"

ItfHeader::~ItfHeader() = default;

namespace {
// A header is a few lines; a small block keeps a large file from being read beyond it.
constexpr std::size_t headerBlockSize = 16 * 1024;
}  // namespace

void ITFfile::readHeader(const std::string& fileName, ItfHeader& header) {
    std::ifstream in(osPath(fileName), std::ios::binary);
    if (!in)
        throw EXili("EXili", 2, "open <" + fileName + "> failed", "ITFfile", "readHeader", __LINE__,
                    "interlis/itfParser");

    Scanner scanner(headerBlockSize);
    scanner.open(in);
    // Without a leading SCNT line the header stays as the caller passed it.
    if (scanner.code() != Scanner::SCNT) return;
    scanner.readText(Scanner::TextJoin::direct);
    if (!scanner.hasLine()) return;
    header.description.assign(scanner.line());

    // readText() ended on the "////" line, so one more step is needed to reach the line that names
    // the model.
    scanner.next();
    if (scanner.code() == Scanner::MTID) {
        header.modelName.assign(Scanner::afterKeyword(scanner.line()));
        header.modelSource = 1;
    } else if (scanner.code() == Scanner::MOTR) {
        // An unclosed block ends with code NONE; modelText and modelSource then keep their old
        // values.
        scanner.readText(Scanner::TextJoin::lineFeed);
        if (!scanner.hasLine()) return;
        header.modelText.assign(scanner.line());
        header.modelSource = 2;
    }
}
