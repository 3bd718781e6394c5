/*
 * Turns a failure's SQLSTATE into one German sentence and can append the original wording as a
 * quoted detail. failureText joins the two halves: failureSentence searches the constant table
 * kStates, and quotedDetail wraps the words. The table mixes whole states with two-character
 * classes, and the search tries the whole states first. Nothing here keeps state between calls or
 * talks to the server.
 */
#include "engine/pg_messages.h"

#include <string_view>

namespace engine::pg {
namespace {

// The length of state decides how an entry is used: five characters match one failure, two match a
// whole class. In the table below some sentences are split into two literals after an escape,
// because a following b, e or f would be read as a further hex digit of it.
struct Meaning {
    std::string_view state;  // a whole SQLSTATE, or the two characters of its class
    const char* sentence;    // code page 1252
};

// The states a conversion meets, then their classes.
constexpr Meaning kStates[] = {
    {"23505", "ein Schl\xFCsselwert kommt doppelt vor"},
    {"23503", "ein Wert hat keine Zeile, auf die er verweist"},
    {"23502", "eine Spalte, die einen Wert braucht, bleibt leer"},
    {"23514",
     "eine Zeile verletzt eine Pr\xFC"
     "fbedingung der Tabelle"},
    {"42P01", "die Tabelle gibt es nicht"},
    {"3F000", "das Schema gibt es nicht"},
    {"42703", "die Spalte gibt es nicht"},
    {"42P07", "eine Tabelle dieses Namens gibt es schon"},
    {"42P06", "ein Schema dieses Namens gibt es schon"},
    {"42710", "ein Objekt dieses Namens gibt es schon"},
    {"42501", "der Benutzer hat daf\xFCr nicht die n\xF6tigen Rechte"},
    {"42883", "eine Funktion fehlt auf dem Server (ist PostGIS eingerichtet?)"},
    {"42704", "ein Typ oder Objekt fehlt auf dem Server"},
    {"22P02", "ein Wert passt nicht zum Typ seiner Spalte"},
    {"22003",
     "ein Wert liegt au\xDF"
     "erhalb des Bereichs seiner Spalte"},
    {"22007", "ein Datum ist ung\xFCltig"},
    {"22008",
     "ein Datum liegt au\xDF"
     "erhalb des g\xFCltigen Bereichs"},
    {"22001", "ein Text ist zu lang f\xFCr seine Spalte"},
    {"22021", "ein Text ist in der Zeichenkodierung der Datenbank nicht darstellbar"},
    {"22P05", "ein Text ist in der Zeichenkodierung der Datenbank nicht darstellbar"},
    {"25006", "die Datenbank l\xE4sst nur Lesen zu"},
    {"3D000", "die Datenbank gibt es auf dem Server nicht"},
    {"28P01", "die Anmeldung wurde abgelehnt (Benutzer oder Passwort)"},
    {"40001", "eine gleichzeitige Sitzung hat die \xC4nderung verhindert; bitte wiederholen"},
    {"40P01", "Verklemmung mit einer anderen Sitzung; bitte wiederholen"},
    {"53100", "der Server hat keinen Platz mehr auf seinem Datentr\xE4ger"},
    {"53200", "dem Server fehlt Arbeitsspeicher"},
    {"53300", "der Server nimmt keine weiteren Verbindungen an"},
    {"55P03", "eine Sperre war nicht zu bekommen"},
    {"55006", "eine andere Sitzung benutzt das Objekt gerade"},
    {"57014", "die Anweisung wurde abgebrochen"},
    {"57P01", "der Server wurde heruntergefahren oder hat die Sitzung beendet"},
    {"57P02", "der Server wurde abrupt beendet"},
    {"57P03", "der Server nimmt gerade keine Verbindungen an"},
    {"0A000", "der Server unterst\xFCtzt das nicht"},
    {"08", "die Verbindung zum Server ist gest\xF6rt"},
    {"22", "der Server lehnt einen Wert ab"},
    {"23", "eine Bedingung der Tabelle ist verletzt"},
    {"28", "die Anmeldung wurde abgelehnt"},
    {"42", "der Server lehnt die Anweisung ab"},
    {"53", "dem Server fehlen Mittel (Speicher, Platz oder Verbindungen)"},
    {"54",
     "eine Grenze des Servers ist \xFC"
     "berschritten"},
    {"57", "der Server hat die Anweisung beendet"},
    {"58", "der Server meldet einen Fehler seines Systems"},
    {"XX", "der Server meldet einen inneren Fehler"},
};

}  // namespace

// The whole state is looked up before its class, so 23505 gives the sentence about the duplicate
// key, while 23P01, which has no entry, falls through to the general one for class 23. The order
// of the table's entries therefore does not matter between states and classes.
std::string failureSentence(const std::string& state) {
    for (const Meaning& m : kStates)
        if (m.state == state) return m.sentence;
    // Only a full five-character SQLSTATE has a class to cut off; anything shorter or longer goes
    // on to the general sentences.
    if (state.size() == 5)
        for (const Meaning& m : kStates)
            if (m.state.size() == 2 && std::string_view(state).substr(0, 2) == m.state)
                return m.sentence;
    // An empty state means that no SQLSTATE came with the failure, as when libpq itself reports a
    // lost connection, so the sentence speaks of the connection and not of the server.
    return state.empty() ? "die Verbindung zum Server meldet einen Fehler"
                         : "der Server meldet einen Fehler";
}

// The leading blank belongs to the result, so that it can be appended directly to a sentence;
// empty words add neither blank nor brackets. The two escapes are the German opening and closing
// quotation marks in code page 1252.
std::string quotedDetail(const std::string& words) {
    if (words.empty()) return "";
    return " (PostgreSQL meldet: \x84" + words + "\x93)";
}

std::string failureText(const std::string& state, const std::string& words) {
    return failureSentence(state) + quotedDetail(words);
}

}  // namespace engine::pg
