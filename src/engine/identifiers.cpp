#include "engine/identifiers.h"

#include "basics/textconv.h"

namespace engine {

std::string quoteIdentifier(const std::string& name) {
    std::string utf8 = cp1252ToUtf8(name);
    std::string quoted;
    quoted.reserve(utf8.size() + 2);
    quoted.push_back('"');
    for (char c : utf8) {
        if (c == '"') quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

std::string nameProblem(const std::string& name, const char* what) {
    if (name.empty()) return std::string(what) + " ohne Namen";
    if (name.find('\0') != std::string::npos)
        return std::string(what) + " <" + name.c_str() +
               "...>: der Name enth\xE4lt ein Nullzeichen";
    return {};
}

}  // namespace engine
