// Turns a transfer file into logical lines: continuation lines joined, every line classified by
// its first four characters, the two free-text blocks of the header read as one piece each.
// The input is read in large blocks into a buffer of the scanner's own; the scanner does the
// text-mode translation itself (CR LF becomes LF, Ctrl-Z ends the input), so a file written on
// Windows reads the same everywhere.
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

class Scanner {
public:
    // The line codes. The structure reader works with the keywords; the numbers are internal.
    enum LineCode : int {
        NONE = 0,  // end of the input: no current line
        SCNT,
        MOTR,
        MTID,
        ENDE,
        BLOCK_END,  // "////"
        MODL,
        EMOD,
        TOPI,
        ETOP,
        TABL,
        ETAB,
        OBJE,
        PERI,
        STPT,
        ELIN,
        LIPT,
        ARCP,
        EFLA,
        EDGE,
        EEDG,
        LATT,
        TABA,
        SOBJ,
        ETBA,
        OTHER  // no keyword
    };

    // How the lines of a free-text block are joined.
    enum class TextJoin {
        direct,    // without separator (the description)
        lineFeed,  // with a line feed between lines (the model text, whose comments end at line
                   // ends)
    };

    static constexpr std::size_t defaultBlockSize = 1 << 20;
    // The longest logical line (with its continuation lines) the scanner keeps, in characters.
    // A longer one is read to its end but not kept, so that a file without line ends cannot
    // fill the memory; it is marked too long.
    // A free-text block (the description, a model text) is held to the same length.
    static constexpr std::size_t defaultMaxLine = 1 << 24;

    explicit Scanner(std::size_t blockSize = defaultBlockSize,
                     std::size_t maxLine = defaultMaxLine);
    virtual ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // Attaches the input (not owned) and reads its first logical line.
    void open(std::istream& in);
    void next();
    // Reads a free-text block up to its "////" line as the current line (code BLOCK_END), or
    // ends the input (code NONE) when the block is never closed.
    void readText(TextJoin join = TextJoin::direct);

    // Sets `text` to the current line (empty without one) and returns the current code.
    int getLine(std::string& text) const;
    // The current line without copying; valid until the next read.
    std::string_view line() const { return current_; }
    int code() const { return code_; }
    bool hasLine() const { return code_ != NONE; }

    // The code of a keyword; OTHER for any text that is not exactly one.
    static int lookup(std::string_view text);
    // The code of a line, taken from its first four characters.
    static int lookupLine(std::string_view line) { return lookup(line.substr(0, 4)); }
    // What follows a line's code and the blank after it (the name of an MTID line).
    static std::string_view afterKeyword(std::string_view line) {
        return line.size() > 5 ? line.substr(5) : std::string_view();
    }

    // The continuation mark of the model (a backslash until set); it holds from the next line read.
    void setContinuationMark(char mark) { continuationMark_ = mark; }

    int lineNumber() const { return lineCount_; }
    // The current line (or block) was longer than maxLine(): its text is cut short; its code
    // and at least its first kKeptStart characters are sure. It began on the physical line
    // `firstLineNumber()`.
    static constexpr std::size_t kKeptStart = 64;
    bool tooLong() const { return tooLong_; }
    int firstLineNumber() const { return firstLine_; }
    std::size_t maxLine() const { return maxLine_; }
    // Offset in bytes, from the start of the file, of the next character the scanner has not
    // yet taken; 0 without input, -1 once the input has ended.
    long position() const;

private:
    // Reads one physical line, keeping at most `room` characters of it.
    bool readRawLine(std::string_view& out, std::size_t room);
    bool refill();

    std::istream* in_ = nullptr;
    std::size_t blockSize_;
    std::size_t maxLine_;
    std::unique_ptr<char[]> buffer_;
    std::size_t pos_ = 0;     // next unread byte in the buffer
    std::size_t end_ = 0;     // bytes of the buffer that hold input
    long bufferOffset_ = 0;   // file offset of the buffer's first byte
    bool inputDone_ = false;  // nothing more comes from the stream (or a Ctrl-Z was met)
    bool atEnd_ = false;      // a physical-line read has met the end of the input

    std::string spill_;  // a physical line that spans buffer refills
    std::string current_;
    int code_ = NONE;
    int lineCount_ = 0;
    char continuationMark_ = '\\';
    bool tooLong_ = false;
    int firstLine_ = 0;
    bool rawCut_ = false;  // the last physical line read was longer than its room
    char rawLast_ = 0;     // then: its last character that is no blank, of the part not kept
};
