// Opening the files the program writes itself (the protocol, the trace) so that whoever may
// write into their folder cannot point them elsewhere: a symbolic link is never followed, a
// pipe or device is never opened or emptied, and a file the run reads or fills otherwise (the
// transfer file, the model, the target) is never the one emptied.
#pragma once

#include <string>
#include <vector>

// A file a written file must not be, and how a message names it ("die Transferdatei").
struct FileRole {
    std::string path;
    std::string what;
};

struct FTsafe {
    // Opens `path` (code page 1252) for writing as a regular file, created or emptied, and
    // returns its descriptor. Returns -1 with `problem` set to the German reason when the path
    // is a link, no regular file, one of `others` (then the file stays untouched), or cannot
    // be opened.
    static int openForWriting(const std::string& path, const std::vector<FileRole>& others,
                              std::string& problem);
    // For a file another library opens (the SQLite target): the reason why `path` must not be
    // opened, empty when it is missing or a regular file reached without a link.
    static std::string problemOf(const std::string& path);
};
