// The protocol file beside the transfer file: every message of a run, one entry each.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

#include "interlis/yyerr.h"

class daoLogfile : public yyerrSubscriber {
public:
    // Creates or empties the file, writes the time-stamp line and subscribes to the collector.
    // Throws EXkolvari 3 when the file cannot be opened for writing.
    explicit daoLogfile(const std::string& name);
    ~daoLogfile() override;
    daoLogfile(const daoLogfile&) = delete;
    daoLogfile& operator=(const daoLogfile&) = delete;

    void message(std::string text) override;

    // The time-stamp line's text for a moment, "21. June 2001 09:05:07", always in the C locale.
    static std::string timeStamp(std::time_t when);

private:
    // Writes like a text-mode stream on the platform the protocol is read on: "\n" as CR LF.
    void write(const std::string& text);

    std::FILE* file_ = nullptr;
};
