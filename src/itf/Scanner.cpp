#include "itf/Scanner.h"

#include <algorithm>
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

Scanner::Scanner(std::size_t blockSize, std::size_t maxLine)
    : blockSize_(blockSize == 0 ? 1 : blockSize), maxLine_(maxLine == 0 ? 1 : maxLine) {}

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
// line without a line feed is still a line. Of a line longer than `room` the rest is read but
// dropped, remembering only its last character that is no blank (for a continuation mark).
bool Scanner::readRawLine(std::string_view& out, std::size_t room) {
    ++lineCount_;
    out = {};
    rawCut_ = false;
    rawLast_ = 0;
    if (atEnd_) return false;
    // One character more is kept than there is room for: it may be the CR of a CR LF.
    const std::size_t keep = room + 1;
    bool spilled = false;
    std::size_t kept = 0;  // characters taken so far
    auto lastNonBlank = [](const char* from, std::size_t n) {
        for (std::size_t i = n; i > 0; --i)
            if (from[i - 1] != ' ' && from[i - 1] != '\r') return from[i - 1];
        return '\0';
    };
    auto finish = [&](std::string_view line, bool lineFeed) {
        if (lineFeed && !rawCut_ && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > room) {
            if (rawLast_ == 0) rawLast_ = lastNonBlank(line.data() + room, line.size() - room);
            rawCut_ = true;
            line = line.substr(0, room);
        }
        out = line;
    };
    for (;;) {
        if (pos_ == end_ && !refill()) {
            atEnd_ = true;
            if (spilled && (!spill_.empty() || rawCut_)) {
                finish(spill_, false);
                return true;
            }
            return false;
        }
        const char* begin = buffer_.get() + pos_;
        const std::size_t avail = end_ - pos_;
        const char* lf = static_cast<const char*>(std::memchr(begin, '\n', avail));
        const std::size_t len = lf == nullptr ? avail : static_cast<std::size_t>(lf - begin);
        const std::size_t take = std::min(len, keep - kept);
        if (take < len) {
            rawCut_ = true;
            if (char last = lastNonBlank(begin + take, len - take)) rawLast_ = last;
        }
        if (lf == nullptr) {
            if (!spilled) {
                spill_.clear();
                spilled = true;
            }
            spill_.append(begin, take);
            kept += take;
            pos_ = end_;
            continue;
        }
        pos_ += len + 1;
        if (spilled) {
            spill_.append(begin, take);
            finish(spill_, true);
        } else {
            finish(std::string_view(begin, take), true);
        }
        return true;
    }
}

void Scanner::next() {
    current_.clear();
    tooLong_ = false;
    firstLine_ = lineCount_ + 1;
    std::string_view s;
    bool got = readRawLine(s, maxLine_);
    while (got) {
        // A line cut short is continued when its dropped end is.
        const bool continued = rawCut_ && rawLast_ != 0 ? rawLast_ == continuationMark_
                                                        : stripContinuation(s, continuationMark_);
        if (!tooLong_ && (rawCut_ || current_.size() + s.size() > maxLine_)) {
            tooLong_ = true;
            // Its start stays known: the code, and mostly the TID of an object.
            if (current_.empty()) current_.assign(s.substr(0, kKeptStart));
        }
        // s may point into the read buffer: take it before the next read can overwrite it.
        if (!tooLong_) current_.append(s);
        if (!continued) break;
        // Room for the mark "CONT " too; of a line too long only the mark is looked at.
        got = readRawLine(s, tooLong_ ? 5 : maxLine_ - current_.size() + 5);
        if (s.starts_with("CONT "))
            s.remove_prefix(5);
        else
            yyerr::instance().error("Zeile " + STRcnv::toString(lineCount_) +
                                    ": Fortsetzungszeile ohne Kennung <CONT >");
    }
    code_ = got ? lookupLine(current_) : NONE;
}

void Scanner::readText(TextJoin join) {
    current_.clear();
    tooLong_ = false;
    firstLine_ = lineCount_ + 1;
    const std::size_t limit = maxLine_;
    std::string_view s;
    bool got = readRawLine(s, limit);
    bool first = true;
    while (got && !s.starts_with("////")) {
        const std::size_t joint = join == TextJoin::lineFeed && !first ? 1 : 0;
        if (rawCut_ || current_.size() + joint + s.size() > limit) tooLong_ = true;
        if (!tooLong_) {
            if (joint != 0) current_.push_back('\n');
            current_.append(s);
        }
        first = false;
        // The end mark is looked for also in a line too long.
        got = readRawLine(s, tooLong_ ? 4 : std::max<std::size_t>(4, limit - current_.size()));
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
