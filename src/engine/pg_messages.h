// The words of a PostgreSQL failure for the user: a German sentence of our own, chosen by the
// failure's SQLSTATE, and the server's or libpq's English text only as a quoted detail after
// it, for the administrator who looks it up.
#pragma once

#include <string>

namespace engine::pg {

// What the failure with that SQLSTATE means ("die Tabelle gibt es nicht"); the state's class
// where the state itself is not told apart; a general sentence for an unknown or empty state.
std::string failureSentence(const std::string& state);

// " (PostgreSQL meldet: „...“)" around the text (code page 1252), or nothing for no text.
std::string quotedDetail(const std::string& words);

// The sentence with its detail.
std::string failureText(const std::string& state, const std::string& words);

}  // namespace engine::pg
