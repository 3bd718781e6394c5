// The trace channel: one diagnostic line per call. It is off until the program names a sink.
#pragma once

#include <cstdio>

void bxtrace(const char* className, const char* methodName, const char* file, int line, int level,
             const char* text);

// Where trace lines go; nullptr turns the channel off (the default). The stream is borrowed.
void bxtraceSetSink(std::FILE* sink);
std::FILE* bxtraceSink();

// Builds the line bxtrace writes (at most 510 characters plus the line feed) into buffer, which
// must hold 512 bytes; returns its length. Exposed so the line format can be checked on its own.
int bxtraceFormat(char* buffer, const char* className, const char* methodName, const char* text);
