// Reads one transfer file from its first line to its "ENDE" line, checks the order of the line
// codes against the block structure of an INTERLIS 1 transfer and calls the target once for
// every line in its right place. Misplaced lines are offered to the target for correction,
// skipped, or end the read.
#pragma once

#include <istream>
#include <memory>
#include <string>

class BasicTransferInterface;
class Scanner;

class BasicTransfer {
public:
    // Where the read stands: which line codes fit next. The numbers are those the reader has
    // always used.
    enum class State : int {
        None = 0,
        Header = 1,       // SCNT
        Description = 2,  // the description text after SCNT
        ModelSource = 3,  // MTID or MOTR
        ModelText = 4,    // the model text after MOTR
        FirstModel = 5,   // MODL
        Model = 6,        // TOPI or EMOD
        Topic = 7,        // TABL or ETOP
        Table = 8,        // OBJE, PERI or ETAB
        Periphery = 9,    // ETAB
        Object = 10,      // STPT, ELIN, OBJE, PERI or ETAB
        Line = 11,        // LIPT, ARCP or ELIN
        NextModel = 12,   // MODL or ENDE
    };

    explicit BasicTransfer(BasicTransferInterface* target);
    virtual ~BasicTransfer();
    BasicTransfer(const BasicTransfer&) = delete;
    BasicTransfer& operator=(const BasicTransfer&) = delete;

    // Reads the whole transfer from `in`. Returns after an accepted "ENDE" or at the end of the
    // input; throws EXili 8 when a correction is aborted and EXili 9 when the header holds too
    // many wrong lines. Failures of the target pass through unchanged.
    // A line longer than the scanner keeps loses its object (reported) where it is an object
    // line and throws EXili 11 otherwise.
    void start(std::istream& in);
    // The file's name, for messages that must name it; empty by default.
    void setFileName(const std::string& name) { fileName_ = name; }
    // Bytes of the file read so far, for a progress display.
    long position() const;
    // The number of physical lines read so far, for messages about the current line.
    int lineNumber() const;

private:
    class Read;

    State state_ = State::None;
    BasicTransferInterface* target_;
    std::unique_ptr<Scanner> scanner_;
    std::string fileName_;
};
