#include "basics/ftools.h"

#include <sys/stat.h>

#include "basics/textconv.h"

#include <limits>

namespace {
std::string::size_type separatorPosition(const std::string& path) {
    auto back = path.find_last_of('\\');
    auto slash = path.find_last_of('/');
    if (back == std::string::npos) return slash == std::string::npos ? 0 : slash;
    if (slash == std::string::npos) return back;
    return back > slash ? back : slash;
}
}  // namespace

std::string FTfname::base(const std::string& path) {
    auto dot = path.find('.', separatorPosition(path));
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string FTfname::dir(const std::string& path) {
    auto pos = separatorPosition(path);
    return pos > 0 ? path.substr(0, pos) : std::string();
}

std::string FTfname::join(const std::string& directory, const std::string& file) {
    if (directory.empty()) return file;
    char last = directory.back();
    if (last == '\\' || last == '/') return directory + file;
    return directory + "/" + file;
}

bool FTfstatus::exists(const std::string& path) {
    struct stat st;
    return ::stat(osPath(path).c_str(), &st) == 0;
}

std::int64_t FTfstatus::size64(const std::string& path) {
    struct stat st;
    if (::stat(osPath(path).c_str(), &st) != 0) return 0;
    return static_cast<std::int64_t>(st.st_size);
}

std::int32_t FTfstatus::size(const std::string& path) {
    auto full = size64(path);
    constexpr auto maxValue = std::numeric_limits<std::int32_t>::max();
    return full > maxValue ? maxValue : static_cast<std::int32_t>(full);
}
