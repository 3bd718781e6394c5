// Path and file-status helpers. Both "\" and "/" separate path components; nothing here throws.
#pragma once

#include <cstdint>
#include <string>

struct FTfname {
    // The path cut before the first "." of its last component.
    static std::string base(const std::string& path);
    // The part before the last separator; empty when there is none or it stands first.
    static std::string dir(const std::string& path);
    // Joins with "/", the separator of this platform, unless the directory ends in one.
    static std::string join(const std::string& directory, const std::string& file);
};

struct FTfstatus {
    static bool exists(const std::string& path);
    // Size in bytes; 0 when the status cannot be read. Files above 2 GiB report INT32_MAX.
    static std::int32_t size(const std::string& path);
    // The full 64-bit size, for callers that must not be capped.
    static std::int64_t size64(const std::string& path);
};

// Why a file could not be opened, read or written: the reason of an errno value in German,
// for messages of the form "... <file> ... (reason)".
struct FTerror {
    static std::string reason(int error);
    // The reason for the file `path` that fopen or read just refused with `error`: also says
    // when the path is a folder, which fopen on this platform accepts for reading.
    static std::string reasonFor(const std::string& path, int error);
};
