// What a conversion tells the person in front of it and asks of them, without knowing how a
// front end shows it: the progress of the read and the correction of a wrong line. The
// dialogs implement these; the conversion and the reader only call them.
#pragma once

#include <string>

// The answer to a wrong line, from the correction dialog to the structure reader.
enum class LineAnswer {
    Corrected,   // the line holds the corrected text, which is read again
    Skip,        // this line is left out
    SkipAlways,  // this line and every later wrong line are left out without asking
    Abort,       // the read ends
};

class ConversionProgress {
public:
    virtual ~ConversionProgress() = default;
    // The read begins: the progress is shown.
    virtual void open() {}
    // Which part of the transfer is being converted ("Tabelle X").
    virtual void setStatusText(const std::string& /*text*/) {}
    // How much of the transfer file has been read, 0 to 100.
    virtual void setPercent(int /*percent*/) {}
    // Whether the user asked to stop; the conversion stops at its next progress update.
    virtual bool cancelRequested() const { return false; }
    // The read has ended: the progress is no longer shown.
    virtual void close() {}
};

class LineCorrector {
public:
    virtual ~LineCorrector() = default;
    // Offers a wrong line with the reason (several lines separated by CR LF); on
    // LineAnswer::Corrected `line` holds the corrected text.
    virtual LineAnswer correct(const std::string& message, std::string& line) = 0;
};
