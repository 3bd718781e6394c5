#include "engine/pg_uri.h"

#include <libpq-fe.h>
#include <strings.h>

#include <memory>

#include "basics/textconv.h"
#include "engine/engine.h"

namespace engine::pg {
namespace {

bool startsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// libpq decodes %XX in parameter names too: "%70assword" is a password.
std::string percentDecoded(const std::string& text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            decoded.push_back(
                static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

bool isPasswordParameter(const std::string& parameter) {
    const std::string key = percentDecoded(parameter.substr(0, parameter.find('=')));
    return strcasecmp(key.c_str(), "password") == 0;
}

// The query part without its password parameters; the separators of the rest stay. With
// hideValues (parameters libpq cannot read, one may be a mistyped password parameter) only
// the names of parameters of the form NAME=VALUE are kept.
std::string withoutPasswordParameters(const std::string& query, bool hideValues) {
    std::string kept;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string parameter = query.substr(start, end - start);
        const size_t equals = parameter.find('=');
        if (hideValues)
            parameter = equals == std::string::npos ? "" : parameter.substr(0, equals) + "=...";
        if (!parameter.empty() && !isPasswordParameter(parameter))
            kept += (kept.empty() ? "" : "&") + parameter;
        start = end + 1;
    }
    return kept;
}

// The scheme as libpq knows it: it compares it case-sensitively, and a URI it does not take
// for one would be read as a database name.
std::string withLowerCaseScheme(const std::string& uri) {
    const size_t scheme = uri.find("://");
    return asciiLower(uri.substr(0, scheme)) + uri.substr(scheme);
}

// libpq's parser repeats the faulty part of the URI in its text, which may be the password;
// only what kind of fault it is goes into the message.
std::string reasonOfParseFailure(const std::string& libpqText) {
    auto has = [&](const char* part) { return libpqText.find(part) != std::string::npos; };
    if (has("percent"))
        return "ein %-Zeichen ohne zwei Hexadezimalziffern danach (Sonderzeichen wie @ / ? : % "
               "im Benutzernamen oder Passwort werden als %40 %2F %3F %3A %25 geschrieben)";
    if (has("IPv6")) return "die IPv6-Adresse in eckigen Klammern ist unvollst\xE4ndig";
    if (has("query parameter"))
        return "ein Parameter nach \"?\" hat nicht die Form NAME=WERT oder ist unbekannt";
    if (has("unexpected character")) return "ein unerwartetes Zeichen nach dem Rechnernamen";
    if (has("invalid") && has("option")) return "ein unbekannter Parameter";
    return "die Angabe ist keine g\xFC"
           "ltige PostgreSQL-Verbindungs-URI";
}

struct OptionsFree {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};

// Where libpq's reading of the user part ends: the first "@" before any "/", if any.
size_t libpqUserEnd(const std::string& uri, size_t afterScheme) {
    const size_t end = uri.find_first_of("@/", afterScheme);
    return end != std::string::npos && uri[end] == '@' ? end : std::string::npos;
}

// An "@" after the user part, before the parameters: in a password with an unencoded "/",
// libpq takes the rest of the password for host, port or database, and would name them.
bool hasStrayAt(const std::string& uri, size_t afterScheme) {
    const size_t userEnd = libpqUserEnd(uri, afterScheme);
    const size_t from = userEnd == std::string::npos ? afterScheme : userEnd + 1;
    const size_t at = uri.find('@', from);
    return at != std::string::npos && at < uri.find('?', from);
}

bool libpqReads(const std::string& uri) {
    char* failure = nullptr;
    PQconninfoOption* options =
        PQconninfoParse(cp1252ToUtf8(withLowerCaseScheme(uri)).c_str(), &failure);
    PQconninfoFree(options);
    PQfreemem(failure);
    return options != nullptr;
}

}  // namespace

bool isPostgresUri(const std::string& target) {
    return startsWithNoCase(target, "postgresql://") || startsWithNoCase(target, "postgres://");
}

std::string withoutPassword(const std::string& uri) {
    const size_t scheme = uri.find("://");
    if (scheme == std::string::npos) return uri;
    const size_t afterScheme = scheme + 3;
    // libpq takes the user part up to the first "@" before any "/". Where it cannot read the
    // URI, or reads a password as host or database, the last "@" is taken, wherever it stands,
    // so that a password holding "@", "/" or "?" unencoded is hidden whole.
    size_t at = std::string::npos;
    const bool readable = libpqReads(uri) && !hasStrayAt(uri, afterScheme);
    if (readable) {
        at = libpqUserEnd(uri, afterScheme);
    } else {
        at = uri.rfind('@');
        if (at < afterScheme) at = std::string::npos;
    }
    std::string rest = uri.substr(afterScheme);
    size_t userEnd = 0;  // in rest: the "@" that ends the user part, if any
    if (at != std::string::npos) {
        userEnd = at - afterScheme;
        const size_t colon = uri.find(':', afterScheme);
        if (colon != std::string::npos && colon < at) {
            rest = uri.substr(afterScheme, colon - afterScheme) + uri.substr(at);
            userEnd = colon - afterScheme;
        }
    }
    const size_t question = rest.find('?', userEnd);
    if (question == std::string::npos) return uri.substr(0, afterScheme) + rest;
    const std::string query = withoutPasswordParameters(rest.substr(question + 1), !readable);
    return uri.substr(0, afterScheme) + rest.substr(0, question) + (query.empty() ? "" : "?") +
           query;
}

ConnectTarget readUri(const std::string& uri) {
    ConnectTarget target;
    target.shown = withoutPassword(uri);
    char* failure = nullptr;
    std::unique_ptr<PQconninfoOption, OptionsFree> options(
        PQconninfoParse(cp1252ToUtf8(withLowerCaseScheme(uri)).c_str(), &failure));
    if (!options) {
        const std::string reason =
            reasonOfParseFailure(failure ? failure : "") + (failure ? "" : " (kein Speicher)");
        PQfreemem(failure);
        throw EngineError(
            kCannotOpen, "Datenbank <" + target.shown + "> kann nicht verbunden werden: " + reason);
    }
    if (hasStrayAt(uri, uri.find("://") + 3))
        throw EngineError(kCannotOpen, "Datenbank <" + target.shown +
                                           "> kann nicht verbunden werden: ein \"@\" nach dem "
                                           "Rechnernamen (Sonderzeichen wie @ / ? : % im "
                                           "Benutzernamen oder Passwort werden als %40 %2F %3F "
                                           "%3A %25 geschrieben)");
    auto given = [&](const char* keyword) {
        for (const PQconninfoOption* o = options.get(); o->keyword; ++o)
            if (o->val && std::string(o->keyword) == keyword) return true;
        return false;
    };
    auto add = [&](const std::string& keyword, const std::string& value) {
        target.keywords.push_back(keyword);
        target.values.push_back(value);
    };
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
        if (!o->val) continue;
        const std::string keyword = o->keyword;
        // Texts always travel as UTF-8, whatever the URI says.
        if (keyword == "client_encoding") continue;
        if (keyword == "password" && *o->val) target.hasPassword = true;
        add(keyword, o->val);
    }
    add("client_encoding", "UTF8");
    // An application name in the environment (PGAPPNAME) or the URI wins over ours.
    if (!given("application_name")) add("fallback_application_name", "kolvari");
    if (!given("connect_timeout")) add("connect_timeout", std::to_string(kConnectTimeoutSeconds));
    // A server that vanishes (a host switched off, a network cut) is noticed after about two
    // minutes instead of the system's two hours, whether the run waits or sends.
    const char* const keepAlive[][2] = {{"keepalives", "1"},
                                        {"keepalives_idle", "60"},
                                        {"keepalives_interval", "10"},
                                        {"keepalives_count", "6"},
                                        {"tcp_user_timeout", "120000"}};
    for (const auto& [keyword, value] : keepAlive)
        if (!given(keyword)) add(keyword, value);
    return target;
}

}  // namespace engine::pg
