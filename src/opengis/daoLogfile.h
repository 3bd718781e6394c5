// The protocol file beside the transfer file: every message of a run, one entry each.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "basics/safefile.h"
#include "interlis/yyerr.h"

class daoLogfile : public yyerrSubscriber {
public:
    // Creates or empties the file, writes the time-stamp line and subscribes to the collector.
    // Throws EXkolvari 3 when the file cannot be opened for writing, and also when it is a
    // link, no regular file or one of `others` (which it leaves untouched).
    explicit daoLogfile(const std::string& name, const std::vector<FileRole>& others = {});
    ~daoLogfile() override;
    daoLogfile(const daoLogfile&) = delete;
    daoLogfile& operator=(const daoLogfile&) = delete;

    void message(std::string text) override;

    // Unsubscribes and closes the file. Returns the German reason why the protocol is not
    // complete on disk (the first write, flush or close that failed), or empty when it is.
    std::string close();

    // The time-stamp line's text for a moment, "21. June 2001 09:05:07", always in the C locale.
    static std::string timeStamp(std::time_t when);

private:
    // Writes like a text-mode stream on the platform the protocol is read on: "\n" as CR LF.
    void write(const std::string& text);
    void put(const char* data, size_t size);
    void flush();
    void noteFailure();

    std::FILE* file_ = nullptr;
    int firstError_ = 0;  // errno of the first failed write, flush or close
    bool failed_ = false;
};
