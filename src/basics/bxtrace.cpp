/*
 * Formats one trace line in a stack buffer and writes it to the sink, or does nothing while no
 * sink is set. bxtraceFormat passes a running length from one appendLimited call to the next, and
 * bxtrace adds the sink check and the output.
 */
#include "basics/bxtrace.h"

#include <cstring>

#include "basics/bxex.h"

namespace {
std::FILE* traceSink = nullptr;
constexpr int kMaxChars = static_cast<int>(kMaxMessageText);

// Returns the new length, which stops at kMaxChars, so later parts of a full line are dropped.
// With flatten, tabs and line breaks become blanks, which keeps the text on one line.
int appendLimited(char* buffer, int length, const char* text, bool flatten) {
    for (const char* p = text; *p && length < kMaxChars; ++p) {
        char c = *p;
        if (flatten && (c == '\t' || c == '\n' || c == '\r')) c = ' ';
        buffer[length++] = c;
    }
    return length;
}
}  // namespace

void bxtraceSetSink(std::FILE* sink) { traceSink = sink; }
std::FILE* bxtraceSink() { return traceSink; }

int bxtraceFormat(char* buffer, const char* className, const char* methodName, const char* text) {
    int length = 0;
    if (className && *className) {
        length = appendLimited(buffer, length, className, false);
        length = appendLimited(buffer, length, ".", false);
    } else {
        length = appendLimited(buffer, length, "::", false);
    }
    length = appendLimited(buffer, length, methodName ? methodName : "", false);
    length = appendLimited(buffer, length, "() ", false);
    length = appendLimited(buffer, length, text ? text : "", true);
    // The limit leaves room for these two: at length 510 the line feed takes index 510 and the
    // terminator 511, the last byte of the buffer.
    buffer[length++] = '\n';
    buffer[length] = '\0';
    return length;
}

void bxtrace(const char* className, const char* methodName, const char* /*file*/, int /*line*/,
             int /*level*/, const char* text) {
    if (!traceSink) return;
    char buffer[kMaxChars + 2];
    int length = bxtraceFormat(buffer, className, methodName, text);
    std::fwrite(buffer, 1, static_cast<size_t>(length), traceSink);
    // Flushing each line hands it to the system at once, so it is not lost in the stream's buffer
    // if the program crashes next.
    std::fflush(traceSink);
}
