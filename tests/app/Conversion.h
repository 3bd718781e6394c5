// What the end-to-end tests share: a folder with a transfer file and its model, the real
// program run on them, and the database and protocol it leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "SqliteQuery.h"
#include "TempDir.h"

inline std::string dataFile(const std::string& relative) {
    return std::string(KOLVARI_TEST_DATA) + "/" + relative;
}

inline RunResult kolvari(const std::vector<std::string>& args, const std::string& input = "") {
    return runProgram(KOLVARI_PROGRAM, args, input);
}

// The protocol's lines, without their CR LF ends; the time stamp is line 0.
inline std::vector<std::string> protocolLines(const std::string& path) {
    std::string text = readFile(path);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

inline std::string integrity(const std::string& database) {
    return queryOne(database, "PRAGMA integrity_check");
}
