// The PostgreSQL target as the user gives it: a libpq connection URI. It is read once, by
// libpq's own parser, into the keywords libpq connects with; the URI text itself never reaches
// libpq again, nor any message.
#pragma once

#include <string>
#include <vector>

namespace engine::pg {

// "postgresql://..." or "postgres://..." (the scheme in any case).
bool isPostgresUri(const std::string& target);

// The URI as it may be shown: a password in its user part ("user:secret@") or among its
// parameters ("?password=secret") is left out, everything else stays as given. Also for a text
// that is no valid URI, so that a mistyped target never shows a secret either: the user part
// then reaches up to the last "@", which rather hides too much than too little.
std::string withoutPassword(const std::string& uri);

// A target read once: what libpq connects with and how the target is shown.
struct ConnectTarget {
    // libpq keywords and their values (UTF-8), the URI's own settings and ours; pairwise.
    std::vector<std::string> keywords;
    std::vector<std::string> values;
    std::string shown;  // code page 1252, without a password
    bool hasPassword = false;
};

// How long a connection attempt waits for the server, unless the URI's connect_timeout says.
constexpr int kConnectTimeoutSeconds = 10;

// Reads the URI (code page 1252) as libpq reads it, its scheme in any case. Adds what a run
// needs unless the URI says otherwise: the connect timeout, TCP keep-alives that find a lost
// server within minutes, and always UTF-8 as the client encoding. Fails with kCannotOpen and a
// German reason that repeats nothing of the URI but its shown form.
ConnectTarget readUri(const std::string& uri);

}  // namespace engine::pg
