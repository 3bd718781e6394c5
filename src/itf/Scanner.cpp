#include "itf/Scanner.h"

#include <array>
#include <cstring>

#include "basics/qmxstr.h"
#include "interlis/yyerr.h"

namespace {

constexpr char ctrlZ = 0x1A;

struct Keyword {
    std::string_view text;
    int code;
};

// The codes of the geometry and object lines first: they are nearly every line of a file.
constexpr std::array<Keyword, 24> keywords{{
    {"LIPT", Scanner::LIPT},      {"STPT", Scanner::STPT}, {"ELIN", Scanner::ELIN},
    {"OBJE", Scanner::OBJE},      {"ARCP", Scanner::ARCP}, {"SCNT", Scanner::SCNT},
    {"MOTR", Scanner::MOTR},      {"MTID", Scanner::MTID}, {"ENDE", Scanner::ENDE},
    {"////", Scanner::BLOCK_END}, {"MODL", Scanner::MODL}, {"EMOD", Scanner::EMOD},
    {"TOPI", Scanner::TOPI},      {"ETOP", Scanner::ETOP}, {"TABL", Scanner::TABL},
    {"ETAB", Scanner::ETAB},      {"PERI", Scanner::PERI}, {"EFLA", Scanner::EFLA},
    {"EDGE", Scanner::EDGE},      {"EEDG", Scanner::EEDG}, {"LATT", Scanner::LATT},
    {"TABA", Scanner::TABA},      {"SOBJ", Scanner::SOBJ}, {"ETBA", Scanner::ETBA},
}};

// Removes the continuation mark and the blanks after it; false when the line is not continued.
bool stripContinuation(std::string_view& line, char continuationMark) {
    // Looked for from the end: a line without the mark costs its trailing blanks only.
    std::size_t end = line.size();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\r' || line[end - 1] == '\n'))
        --end;
    if (end == 0 || line[end - 1] != continuationMark) return false;
    line = line.substr(0, end - 1);
    return true;
}

}  // namespace

Scanner::Scanner(std::size_t blockSize) : blockSize_(blockSize == 0 ? 1 : blockSize) {}

Scanner::~Scanner() = default;

int Scanner::lookup(std::string_view text) {
    if (text.size() == 4)
        for (const Keyword& k : keywords)
            if (k.text == text) return k.code;
    return OTHER;
}

void Scanner::open(std::istream& in) {
    in_ = &in;
    pos_ = end_ = 0;
    inputDone_ = atEnd_ = false;
    const auto start = in.tellg();
    bufferOffset_ = start < 0 ? 0 : static_cast<long>(start);
    if (!buffer_) buffer_ = std::make_unique<char[]>(blockSize_);
    next();
}

long Scanner::position() const {
    if (in_ == nullptr) return 0;
    if (atEnd_) return -1;
    return bufferOffset_ + static_cast<long>(pos_);
}

bool Scanner::refill() {
    if (inputDone_ || in_ == nullptr) return false;
    bufferOffset_ += static_cast<long>(end_);
    pos_ = end_ = 0;
    in_->read(buffer_.get(), static_cast<std::streamsize>(blockSize_));
    end_ = static_cast<std::size_t>(in_->gcount());
    if (end_ == 0) {
        inputDone_ = true;
        return false;
    }
    // Text mode: a Ctrl-Z ends the input; nothing after it is ever seen.
    if (const void* z = std::memchr(buffer_.get(), ctrlZ, end_)) {
        end_ = static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.get());
        inputDone_ = true;
    }
    return true;
}

// Reads one physical line without its line feed (and without the CR of a CR LF). Counts the
// line on every call. False only when the input ended before a single character was read: a last
// line without a line feed is still a line.
bool Scanner::readRawLine(std::string_view& out) {
    ++lineCount_;
    out = {};
    if (atEnd_) return false;
    bool spilled = false;
    for (;;) {
        if (pos_ == end_ && !refill()) {
            atEnd_ = true;
            if (spilled && !spill_.empty()) {
                out = spill_;
                return true;
            }
            return false;
        }
        const char* begin = buffer_.get() + pos_;
        const std::size_t avail = end_ - pos_;
        const char* lf = static_cast<const char*>(std::memchr(begin, '\n', avail));
        if (lf == nullptr) {
            if (!spilled) {
                spill_.clear();
                spilled = true;
            }
            spill_.append(begin, avail);
            pos_ = end_;
            continue;
        }
        const std::size_t len = static_cast<std::size_t>(lf - begin);
        pos_ += len + 1;
        if (spilled) {
            spill_.append(begin, len);
            if (!spill_.empty() && spill_.back() == '\r') spill_.pop_back();
            out = spill_;
        } else {
            out = std::string_view(begin, len);
            if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
        }
        return true;
    }
}

void Scanner::next() {
    current_.clear();
    std::string_view s;
    bool got = readRawLine(s);
    while (got) {
        if (!stripContinuation(s, continuationMark_)) break;
        // s may point into the read buffer: take it before the next read can overwrite it.
        current_.append(s);
        got = readRawLine(s);
        if (s.starts_with("CONT "))
            s.remove_prefix(5);
        else
            yyerr::instance().error("Zeile " + STRcnv::toString(lineCount_) +
                                    ": Fortsetzungszeile ohne Kennung <CONT >");
    }
    current_.append(s);
    code_ = got ? lookupLine(current_) : NONE;
}

void Scanner::readText(TextJoin join) {
    current_.clear();
    std::string_view s;
    bool got = readRawLine(s);
    bool first = true;
    while (got && !s.starts_with("////")) {
        if (join == TextJoin::lineFeed && !first) current_.push_back('\n');
        current_.append(s);
        first = false;
        got = readRawLine(s);
    }
    code_ = got ? BLOCK_END : NONE;
}

int Scanner::getLine(std::string& text) const {
    if (code_ == NONE)
        text.clear();
    else
        text.assign(current_);
    return code_;
}
