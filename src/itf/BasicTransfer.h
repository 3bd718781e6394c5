// Reads one transfer file from its first line to its "ENDE" line, checks the order of the line
// codes against the block structure of an INTERLIS 1 transfer and calls the target once for
// every line in its right place. Misplaced lines are offered to the target for correction,
// skipped, or end the read.
#pragma once

#include <istream>
#include <memory>

class BasicTransferInterface;
class Scanner;

class BasicTransfer {
public:
    explicit BasicTransfer(BasicTransferInterface* target);
    virtual ~BasicTransfer();
    BasicTransfer(const BasicTransfer&) = delete;
    BasicTransfer& operator=(const BasicTransfer&) = delete;

    // Reads the whole transfer from `in`. Returns after an accepted "ENDE" or at the end of the
    // input; throws EXili 8 when a correction is aborted and EXili 9 when the header holds too
    // many wrong lines. Failures of the target pass through unchanged.
    void start(std::istream& in);
    // Bytes of the file read so far, for a progress display.
    long position() const;
    // The number of physical lines read so far, for messages about the current line.
    int lineNumber() const;

private:
    class Read;

    int state_ = 0;
    BasicTransferInterface* target_;
    std::unique_ptr<Scanner> scanner_;
};
