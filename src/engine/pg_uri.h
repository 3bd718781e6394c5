// The PostgreSQL target as the user gives it: a libpq connection URI. Only its form is looked at
// here; libpq itself reads it when connecting.
#pragma once

#include <string>

namespace engine::pg {

// "postgresql://..." or "postgres://..." (the scheme in any case).
bool isPostgresUri(const std::string& target);

// The URI as it may be shown: a password in its user part ("user:secret@") or among its
// parameters ("?password=secret") is left out, everything else stays as given. Also for a text
// that is no valid URI, so that a mistyped target never shows a secret either.
std::string withoutPassword(const std::string& uri);

}  // namespace engine::pg
