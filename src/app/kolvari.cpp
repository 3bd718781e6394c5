// kolvari: converts an INTERLIS 1 transfer file into an OpenGIS database from the command line.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "basics/bxex.h"
#include "basics/bxtrace.h"
#include "basics/textconv.h"
#include "engine/engine.h"
#include "itf/ItfHeader.h"
#include "ui/Argumente.h"
#include "ui/terminal/TerminalUi.h"

#ifndef KOLVARI_VERSION
#define KOLVARI_VERSION "0"
#endif

namespace {

constexpr int kExitClean = 0;
constexpr int kExitCountedErrors = 1;
constexpr int kExitFailed = 2;
constexpr int kExitDeclined = 3;
constexpr int kExitUsage = 64;

const char* const kHelp =
    "Aufruf: kolvari [Optionen] TRANSFERDATEI [ZIEL]\n"
    "Konvertiert eine INTERLIS-1-Transferdatei (.itf) in eine OpenGIS-Datenbank (SQLite).\n"
    "ZIEL ist vorgegeben als Transferdatei ohne Endung plus .sqlite.\n"
    "Ein ZIEL der Form postgresql://[BENUTZER@][HOST][:PORT]/DATENBANK schreibt in eine\n"
    "PostgreSQL-Datenbank; das Passwort kommt aus PGPASSWORD, ~/.pgpass oder einer Dienstdatei.\n"
    "\n"
    "  -m, --model DATEI        INTERLIS-Datenmodell (.ili) statt automatischer Suche\n"
    "      --modeldir ORDNER    weiterer Ordner f\xC3\xBCr die Modellsuche (mehrfach "
    "m\xC3\xB6glich)\n"
    "  -y, --yes                Daten in einer bestehenden Zieldatei ohne R\xC3\xBC"
    "ckfrage ersetzen\n"
    "      --schema NAME        Schema im PostgreSQL-Ziel (Vorgabe: public; wird angelegt)\n"
    "      --postgis            im PostgreSQL-Ziel zus\xC3\xA4tzlich Kartenebenen mit PostGIS\n"
    "      --on-wrong-line=ask|skip|abort\n"
    "                           falsche Zeilen nachfragen, \xC3\xBC"
    "berspringen oder abbrechen\n"
    "                           (Vorgabe: ask am Terminal, sonst abort)\n"
    "      --info               nur den Kopf der Transferdatei anzeigen\n"
    "      --trace[=DATEI]      Ablaufprotokoll auf die Standardfehlerausgabe oder in DATEI\n"
    "      --version            Version anzeigen\n"
    "      --help               diese Hilfe anzeigen\n"
    "\n"
    "Ende-Status: 0 ohne Fehler, 1 mit Fehlern im Protokoll, 2 Abbruch durch einen Fehler,\n"
    "3 abgelehnt oder keine Transferdatei, 64 falscher Aufruf.\n";

int usage(const std::string& problem) {
    std::fprintf(stderr,
                 "kolvari: %s\nAufruf: kolvari [Optionen] TRANSFERDATEI [ZIEL] "
                 "(mehr mit --help)\n",
                 problem.c_str());
    return kExitUsage;
}

// Everything the system handles is code page 1252; the command line is UTF-8.
std::string arg(const char* text) { return utf8ToCp1252(text); }

int showInfo(const std::string& transferFile) {
    ItfHeader header;
    try {
        ITFfile::readHeader(transferFile, header);
    } catch (const EXroot& e) {
        std::fprintf(stderr, "Kolvari: %s\n", cp1252ToUtf8(e.getMessage()).c_str());
        return kExitFailed;
    }
    std::printf("Beschreibung: %s\n", cp1252ToUtf8(header.description).c_str());
    switch (header.modelSource) {
        case 1:
            std::printf("Modell: %s\n", cp1252ToUtf8(header.modelName).c_str());
            break;
        case 2:
            std::printf("Modell in der Datei:\n%s\n", cp1252ToUtf8(header.modelText).c_str());
            break;
        default:
            std::printf("Modell: (nicht angegeben)\n");
            break;
    }
    return kExitClean;
}

}  // namespace

int main(int argc, char** argv) {
    std::string modelFile;
    std::vector<std::string> modelDirs;
    std::string schema;
    bool schemaGiven = false;
    bool postgis = false;
    bool assumeYes = false;
    bool info = false;
    bool wrongLineGiven = false;
    ui::WrongLinePolicy wrongLines = ui::WrongLinePolicy::Abort;
    std::FILE* traceFile = nullptr;
    std::vector<std::string> positional;

    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return kExitClean;
        } else if (a == "--version") {
            std::printf("kolvari %s\n", KOLVARI_VERSION);
            return kExitClean;
        } else if (a == "-m" || a == "--model") {
            const char* v = value("--model");
            if (!v) return usage("--model braucht eine Datei");
            modelFile = arg(v);
        } else if (a.rfind("--model=", 0) == 0) {
            modelFile = arg(a.c_str() + 8);
        } else if (a == "--modeldir") {
            const char* v = value("--modeldir");
            if (!v) return usage("--modeldir braucht einen Ordner");
            modelDirs.push_back(arg(v));
        } else if (a.rfind("--modeldir=", 0) == 0) {
            modelDirs.push_back(arg(a.c_str() + 11));
        } else if (a == "--schema") {
            const char* v = value("--schema");
            if (!v || !*v) return usage("--schema braucht einen Namen");
            schema = arg(v);
            schemaGiven = true;
        } else if (a.rfind("--schema=", 0) == 0) {
            schema = arg(a.c_str() + 9);
            if (schema.empty()) return usage("--schema braucht einen Namen");
            schemaGiven = true;
        } else if (a == "--postgis") {
            postgis = true;
        } else if (a == "-y" || a == "--yes") {
            assumeYes = true;
        } else if (a == "--info") {
            info = true;
        } else if (a.rfind("--on-wrong-line=", 0) == 0) {
            std::string v = a.substr(16);
            wrongLineGiven = true;
            if (v == "ask")
                wrongLines = ui::WrongLinePolicy::Ask;
            else if (v == "skip")
                wrongLines = ui::WrongLinePolicy::Skip;
            else if (v == "abort")
                wrongLines = ui::WrongLinePolicy::Abort;
            else
                return usage("--on-wrong-line erwartet ask, skip oder abort");
        } else if (a == "--trace") {
            traceFile = stderr;
        } else if (a.rfind("--trace=", 0) == 0) {
            traceFile = std::fopen(a.c_str() + 8, "w");
            if (!traceFile)
                return usage("kann Ablaufprotokoll <" + a.substr(8) + "> nicht anlegen");
        } else if (a == "--") {
            for (++i; i < argc; ++i) positional.push_back(arg(argv[i]));
        } else if (a.size() > 1 && a[0] == '-') {
            return usage("unbekannte Option " + a);
        } else {
            positional.push_back(arg(argv[i]));
        }
    }
    if (positional.size() > 2) return usage("zu viele Argumente");
    if (info) {
        if (positional.size() != 1) return usage("--info braucht genau eine Transferdatei");
        return showInfo(positional[0]);
    }

    bool interactive = isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
    ui::TerminalUi::Options options;
    options.interactive = interactive;
    options.assumeYes = assumeYes;
    options.wrongLines = wrongLineGiven ? wrongLines
                         : interactive  ? ui::WrongLinePolicy::Ask
                                        : ui::WrongLinePolicy::Abort;
    options.showProgress = isatty(STDERR_FILENO);
    ui::TerminalUi terminal(stdin, stderr, options);
    ui::TerminalUi::installInterruptHandler();
    if (traceFile) bxtraceSetSink(traceFile);

    Argumente run(terminal);
    if (!positional.empty()) {
        run.m_transferFile = positional[0];
        run.m_databaseFile =
            positional.size() > 1 ? positional[1] : engine::proposedTarget(positional[0]);
    }
    if (schemaGiven && !engine::isServerTarget(run.m_databaseFile))
        return usage("--schema gilt nur f\xC3\xBCr ein PostgreSQL-Ziel (postgresql://...)");
    if (postgis && !engine::isServerTarget(run.m_databaseFile))
        return usage("--postgis gilt nur f\xC3\xBCr ein PostgreSQL-Ziel (postgresql://...)");
    run.m_modelFile = modelFile;
    run.m_modelDirs = modelDirs;
    run.m_schema = schema;
    run.m_postgis = postgis;
    run.doit();

    bxtraceSetSink(nullptr);
    if (traceFile && traceFile != stderr) std::fclose(traceFile);
    switch (run.outcome()) {
        case Argumente::Outcome::Clean:
            return kExitClean;
        case Argumente::Outcome::CountedErrors:
            return kExitCountedErrors;
        case Argumente::Outcome::Declined:
            return kExitDeclined;
        default:
            return kExitFailed;
    }
}
