#include "engine/pg_uri.h"

#include <strings.h>

namespace engine::pg {
namespace {

bool startsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

bool isPasswordParameter(const std::string& parameter) {
    const size_t equals = parameter.find('=');
    const std::string key = parameter.substr(0, equals);
    return strcasecmp(key.c_str(), "password") == 0;
}

// The query part without its password parameters; the separators of the rest stay.
std::string withoutPasswordParameters(const std::string& query) {
    std::string kept;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string parameter = query.substr(start, end - start);
        if (!parameter.empty() && !isPasswordParameter(parameter))
            kept += (kept.empty() ? "" : "&") + parameter;
        start = end + 1;
    }
    return kept;
}

}  // namespace

bool isPostgresUri(const std::string& target) {
    return startsWithNoCase(target, "postgresql://") || startsWithNoCase(target, "postgres://");
}

std::string withoutPassword(const std::string& uri) {
    const size_t scheme = uri.find("://");
    if (scheme == std::string::npos) return uri;
    const size_t afterScheme = scheme + 3;
    const size_t question = uri.find('?', afterScheme);
    std::string head = uri.substr(
        afterScheme, question == std::string::npos ? std::string::npos : question - afterScheme);
    // The user part ends at an "@". The last one before the parameters is taken, so that a
    // password holding "@" or "/" unencoded is hidden whole; a name is rather cut too much
    // than show a secret.
    const size_t at = head.rfind('@');
    if (at != std::string::npos) {
        const size_t colon = head.find(':');
        if (colon != std::string::npos && colon < at) head.erase(colon, at - colon);
    }
    std::string shown = uri.substr(0, afterScheme) + head;
    if (question != std::string::npos) {
        const std::string query = withoutPasswordParameters(uri.substr(question + 1));
        if (!query.empty()) shown += "?" + query;
    }
    return shown;
}

}  // namespace engine::pg
