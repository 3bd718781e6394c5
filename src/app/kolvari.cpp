// kolvari: converts an INTERLIS 1 transfer file into an OpenGIS database from the command line.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/many_files.h"
#include "basics/bxex.h"
#include "basics/bxtrace.h"
#include "basics/ftools.h"
#include "basics/safefile.h"
#include "basics/textconv.h"
#include "ui/Argumente.h"
#include "ui/terminal/TerminalUi.h"

#ifndef KOLVARI_VERSION
#define KOLVARI_VERSION "0"
#endif

namespace {

// The end of kHelp explains these five numbers to the user, so the two must change together.
constexpr int kExitClean = 0;
constexpr int kExitCountedErrors = 1;
constexpr int kExitFailed = 2;
constexpr int kExitDeclined = 3;
constexpr int kExitUsage = 64;
// Finer than a tenth of a millimetre tells nothing on a map; coarser than a kilometre is no arc.
constexpr double kMinArcTolerance = 0.0001;
// Both limits are themselves allowed. The message of --arc-tolerance spells them out as text and
// has to follow a change here.
constexpr double kMaxArcTolerance = 1000;

// Files converted at once with --jobs at most: more runs than that only wait for each other.
constexpr int kMaxJobs = 64;

// UTF-8, with the bytes of the umlauts as hex escapes. Some literals are split right after an
// escape because a hex escape swallows every hex digit that follows: in "h\xC3\xB6" "chstens" an
// unsplit text would read \xB6c as one escape. Keep such splits when the text is reworded.
const char* const kHelp =
    "Aufruf: kolvari [Optionen] TRANSFERDATEI [ZIEL]\n"
    "       kolvari [Optionen] --target ZIEL TRANSFERDATEI...\n"
    "Konvertiert eine INTERLIS-1-Transferdatei (.itf) in eine OpenGIS-Datenbank (SQLite,\n"
    "GeoPackage oder PostgreSQL).\n"
    "ZIEL ist vorgegeben als Transferdatei ohne Endung plus .sqlite. Ein ZIEL mit der Endung\n"
    ".gpkg wird ein GeoPackage: dieselben Tabellen und dazu eine Kartenebene je Geometrie.\n"
    "Ein ZIEL der Form postgresql://[BENUTZER@][HOST][:PORT]/DATENBANK schreibt in eine\n"
    "PostgreSQL-Datenbank. Das Passwort geh\xC3\xB6rt nicht in die URI (jeder Benutzer des\n"
    "Rechners sieht sie in der Prozessliste), sondern in PGPASSWORD, in ~/.pgpass\n"
    "(HOST:PORT:DATENBANK:BENUTZER:PASSWORT, nur f\xC3\xBCr den Besitzer lesbar) oder in eine\n"
    "Dienstdatei (postgresql:///DATENBANK?service=NAME). Die Verbindung wartet h\xC3\xB6"
    "chstens\n"
    "10 Sekunden auf den Server; connect_timeout=SEKUNDEN in der URI \xC3\xA4ndert das.\n"
    "Eine Zeile der Transferdatei (mit ihren Fortsetzungszeilen) hat h\xC3\xB6"
    "chstens 16777216\n"
    "Zeichen; ein Objekt mit l\xC3\xA4ngerer Zeile wird \xC3\xBC"
    "bersprungen, jede andere\n"
    "l\xC3\xA4ngere Zeile beendet die Konvertierung.\n"
    "Mit --target wird jede TRANSFERDATEI ein Datensatz des einen ZIELs, benannt nach ihrem\n"
    "Dateinamen ohne Endung, jede mit ihrem eigenen Protokoll; je Datei eine Zeile und am Ende\n"
    "die Summe. Der Ende-Status ist der schlechteste der Dateien.\n"
    "\n"
    "  -m, --model DATEI        INTERLIS-Datenmodell (.ili) statt automatischer Suche\n"
    "      --modeldir ORDNER    weiterer Ordner f\xC3\xBCr die Modellsuche (mehrfach "
    "m\xC3\xB6glich)\n"
    "  -y, --yes                Daten in einer bestehenden Zieldatei ohne R\xC3\xBC"
    "ckfrage ersetzen\n"
    "      --schema NAME        Schema im PostgreSQL-Ziel (Vorgabe: public; wird angelegt)\n"
    "      --dataset NAME       die Zeilen geh\xC3\xB6ren zum Datensatz NAME: die Tabellen des\n"
    "                           Ziels teilen sich mehrere Datens\xC3\xA4tze (etwa Gemeinden);\n"
    "                           ersetzt werden nur die Zeilen von NAME\n"
    "      --postgis            im PostgreSQL-Ziel zus\xC3\xA4tzlich Kartenebenen mit PostGIS\n"
    "      --srs EPSG:N         Bezugssystem der Kartenebenen (Vorgabe: aus dem Modell, LV95\n"
    "                           oder LV03, sonst undefiniert)\n"
    "      --arc-tolerance M    gr\xC3\xB6\xC3\x9Fter Abstand der Kreisbogen-St\xC3\xBC"
    "cke vom Bogen\n"
    "                           in Metern (Vorgabe: 0.001)\n"
    "      --check              jeden Wert gegen das Modell pr\xC3\xBC"
    "fen, Verst\xC3\xB6\xC3\x9F"
    "e ins Protokoll\n"
    "      --target ZIEL        alle TRANSFERDATEIen in dieses Ziel, je als eigener Datensatz\n"
    "  -j, --jobs N             bis zu N Dateien gleichzeitig konvertieren (mit --target;\n"
    "                           Vorgabe: 1)\n"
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

// Returns the status so that a caller can print and leave in one statement. `problem` goes out as
// it is, so it has to be UTF-8; texts that come from Argumente pass through cp1252ToUtf8 first.
int usage(const std::string& problem) {
    std::fprintf(stderr,
                 "kolvari: %s\nAufruf: kolvari [Optionen] TRANSFERDATEI [ZIEL] "
                 "oder --target ZIEL TRANSFERDATEI... (mehr mit --help)\n",
                 problem.c_str());
    return kExitUsage;
}

// Everything the system handles is code page 1252; the command line is UTF-8.
std::string arg(std::string_view text) { return utf8ToCp1252(text); }

// What the command line asks for.
struct Settings {
    // Code page 1252, like the folders below; empty when no --model was given.
    std::string modelFile;
    std::vector<std::string> modelDirs;
    // Present only when the option was given. targetProblem() needs that difference, since a given
    // --schema is refused for a file target while a missing one is fine.
    std::optional<std::string> schema;
    std::optional<std::string> dataset;
    bool postgis = false;
    bool check = false;
    std::optional<int> srs;              // EPSG code of the map layers
    std::optional<double> arcTolerance;  // metres
    bool assumeYes = false;
    bool info = false;
    std::optional<ui::WrongLinePolicy> wrongLines;
    // Null for no trace, stderr for a bare --trace, or the stream that convert() opens for
    // tracePath and closes again.
    std::FILE* traceFile = nullptr;
    // --trace=FILE, opened once the files of the run are known, so that it can never be one
    // of them.
    std::optional<std::string> tracePath;
    // Code page 1252. Entry i is the same argument as typedPositional[i], so the two lists are
    // always extended together.
    std::vector<std::string> positional;
    // Many files into one target (--target, --jobs).
    std::optional<std::string> target;  // as typed
    // Kept apart from the default of 1, so that main() can refuse even --jobs 1 when --target is
    // missing.
    std::optional<int> jobs;
    // Every option as typed, with its value, to pass on to the run of each file.
    struct Given {
        // The long name, also when the short one was typed, so that later comparisons need only
        // one spelling. "-j 4" gives the name "--jobs" and the words "-j" and "4"; "--jobs=4"
        // gives the same name and the single word "--jobs=4".
        std::string name;
        std::vector<std::string> words;
    };
    std::vector<Given> given;
    std::vector<std::string> typedPositional;  // as typed (UTF-8)
    // Set by an option that ends the program at once (--help, --version).
    std::optional<int> exitNow;
};

// How an option takes its value: none; after "=" or as the next argument; only after "=";
// optionally after "=".
enum class Takes { Nothing, Value, AttachedValue, OptionalValue };

// An option's handler gets the value as typed (UTF-8; none for an option without one) and
// returns the problem for the usage message, or an empty text when it took the option.
using Value = std::optional<std::string>;
using Handler = std::string (*)(Settings&, const Value& value);

// One row of the option table. The handler is a plain function pointer, so the lambdas in the
// table cannot capture anything and reach the run only through Settings. `missing` is read only
// for Takes::Value and stays empty for the other kinds.
struct Option {
    const char* name;
    const char* shortName;  // nullptr: none
    Takes takes;
    const char* missing;  // the usage problem when a value is missing
    Handler handle;
};

// Handlers of Value and AttachedValue options may dereference the value unchecked, because
// parseArguments() refuses the option before the call when there is none; an OptionalValue handler
// has to test it. A repeated option overwrites its earlier value, except --modeldir, which
// collects. A new option needs a row here and its lines in kHelp.
const Option kOptions[] = {
    {"--help", "-h", Takes::Nothing, "",
     [](Settings& s, const Value&) {
         std::fputs(kHelp, stdout);
         // Ends the parsing right after this handler, so words further on are not looked at:
         // "--help --xyz" prints the help with status 0, while "--xyz --help" is a usage error.
         s.exitNow = kExitClean;
         return std::string();
     }},
    {"--version", nullptr, Takes::Nothing, "",
     [](Settings& s, const Value&) {
         std::printf("kolvari %s\n", KOLVARI_VERSION);
         s.exitNow = kExitClean;
         return std::string();
     }},
    {"--model", "-m", Takes::Value, "--model braucht eine Datei",
     [](Settings& s, const Value& v) {
         s.modelFile = arg(*v);
         return std::string();
     }},
    {"--modeldir", nullptr, Takes::Value, "--modeldir braucht einen Ordner",
     [](Settings& s, const Value& v) {
         s.modelDirs.push_back(arg(*v));
         return std::string();
     }},
    {"--schema", nullptr, Takes::Value, "--schema braucht einen Namen",
     [](Settings& s, const Value& v) {
         // "--schema=" arrives here as a present but empty value, which the check for a missing
         // value lets through. It must not get further, because convert() passes an empty schema
         // on to mean that none was given.
         if (v->empty()) return std::string("--schema braucht einen Namen");
         s.schema = arg(*v);
         return std::string();
     }},
    {"--dataset", nullptr, Takes::Value, "--dataset braucht einen Namen",
     [](Settings& s, const Value& v) {
         // Argumente checks the name in code page 1252 and answers in it, hence the conversion in
         // both directions.
         const std::string problem = Argumente::datasetProblem(arg(*v));
         if (!problem.empty()) return "--dataset: " + cp1252ToUtf8(problem);
         s.dataset = arg(*v);
         return std::string();
     }},
    {"--postgis", nullptr, Takes::Nothing, "",
     [](Settings& s, const Value&) {
         s.postgis = true;
         return std::string();
     }},
    {"--check", nullptr, Takes::Nothing, "",
     [](Settings& s, const Value&) {
         s.check = true;
         return std::string();
     }},
    {"--srs", nullptr, Takes::Value, "--srs braucht ein Bezugssystem (EPSG:N)",
     [](Settings& s, const Value& v) {
         const int code = Argumente::referenceSystemCode(*v);
         // Zero and below mean that the text gave no usable code. Zero also stands for a missing
         // --srs in convert(), so it must never be stored. Only a readable code is then looked up
         // among the known systems.
         if (code <= 0) return "--srs erwartet EPSG:N, zum Beispiel EPSG:2056, nicht <" + *v + ">";
         if (!Argumente::knownReferenceSystem(code))
             return "--srs: EPSG:" + std::to_string(code) +
                    " ist in der PROJ-Datenbank nicht bekannt";
         s.srs = code;
         return std::string();
     }},
    {"--arc-tolerance", nullptr, Takes::Value, "--arc-tolerance braucht eine Zahl (Meter)",
     [](Settings& s, const Value& v) {
         double metres = 0;
         const char* end = v->data() + v->size();
         auto [at, ec] = std::from_chars(v->data(), end, metres, std::chars_format::fixed);
         // The fixed format takes no exponent: "1e-3" is read as 1, stops at the "e" and is
         // refused because `at` is not the end. The negated comparisons also refuse "nan", which
         // from_chars accepts and for which every plain comparison is false. from_chars ignores
         // the locale, so the decimal sign is always a point.
         if (ec != std::errc() || at != end || !(metres >= kMinArcTolerance) ||
             !(metres <= kMaxArcTolerance))
             return "--arc-tolerance erwartet Meter von 0.0001 bis 1000, zum Beispiel 0.001, "
                    "nicht <" +
                    *v + ">";
         s.arcTolerance = metres;
         return std::string();
     }},
    {"--yes", "-y", Takes::Nothing, "",
     [](Settings& s, const Value&) {
         s.assumeYes = true;
         return std::string();
     }},
    {"--info", nullptr, Takes::Nothing, "",
     [](Settings& s, const Value&) {
         s.info = true;
         return std::string();
     }},
    {"--on-wrong-line", nullptr, Takes::AttachedValue, "",
     [](Settings& s, const Value& v) {
         // Without this option wrongLines stays empty and terminalOptions() chooses by whether a
         // terminal is there.
         if (*v == "ask")
             s.wrongLines = ui::WrongLinePolicy::Ask;
         else if (*v == "skip")
             s.wrongLines = ui::WrongLinePolicy::Skip;
         else if (*v == "abort")
             s.wrongLines = ui::WrongLinePolicy::Abort;
         else
             return std::string("--on-wrong-line erwartet ask, skip oder abort");
         return std::string();
     }},
    {"--target", nullptr, Takes::Value, "--target braucht ein Ziel",
     [](Settings& s, const Value& v) {
         if (v->empty()) return std::string("--target braucht ein Ziel");
         // Kept in UTF-8 as typed, unlike the positional arguments, because it goes into the plan
         // that way; each call into Argumente converts it with arg() first.
         s.target = *v;
         return std::string();
     }},
    {"--jobs", "-j", Takes::Value, "--jobs braucht eine Zahl",
     [](Settings& s, const Value& v) {
         int jobs = 0;
         const char* end = v->data() + v->size();
         auto [at, ec] = std::from_chars(v->data(), end, jobs);
         // The whole text must be a number in range: "4x" leaves `at` before the "x", "+4" is no
         // number for from_chars, a value too large for int sets `ec`, and 65 is above kMaxJobs.
         if (ec != std::errc() || at != end || jobs < 1 || jobs > kMaxJobs)
             return "--jobs erwartet eine Zahl von 1 bis " + std::to_string(kMaxJobs) +
                    ", nicht <" + *v + ">";
         s.jobs = jobs;
         return std::string();
     }},
    {"--trace", nullptr, Takes::OptionalValue, "",
     [](Settings& s, const Value& v) {
         // A bare --trace means standard error. When "--trace=FILE" is given as well, the file
         // wins in either order, because convert() replaces traceFile when it opens tracePath.
         if (!v) {
             s.traceFile = stderr;
             return std::string();
         }
         s.tracePath = *v;
         return std::string();
     }},
};

// The option named by `word` ("--name", "--name=value" or the short name), with the value
// attached after "=" when there is one.
const Option* findOption(std::string_view word, Value& attached) {
    // The character right after the name must be "=", so names that begin alike do not clash and
    // the order of the table does not matter: "--modeldir=x" has a "d" after "--model" and goes on
    // to the row of --modeldir. Short names match only as a whole word, so "-j4" is not found.
    for (const Option& option : kOptions) {
        std::string_view name = option.name;
        if (word == name || (option.shortName && word == option.shortName)) {
            attached.reset();
            return &option;
        }
        // An option that takes no value does not match with one attached, so "--yes=1" ends as an
        // unknown option.
        if (option.takes != Takes::Nothing && word.size() > name.size() &&
            word.substr(0, name.size()) == name && word[name.size()] == '=') {
            attached = std::string(word.substr(name.size() + 1));
            return &option;
        }
    }
    return nullptr;
}

// Reads the command line into `settings`; returns the exit status when the program ends here.
std::optional<int> parseArguments(int argc, char** argv, Settings& settings) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // After "--" each word is a file or target, even one that begins with a dash. The inner
        // loop steps past the "--" itself.
        if (word == "--") {
            for (++i; i < argc; ++i) {
                settings.positional.push_back(arg(argv[i]));
                settings.typedPositional.push_back(argv[i]);
            }
            break;
        }
        // An empty word and a single "-" count as positional arguments, not as options.
        if (word.size() <= 1 || word[0] != '-') {
            settings.positional.push_back(arg(word));
            settings.typedPositional.push_back(word);
            continue;
        }
        Settings::Given given{"", {word}};
        Value value;
        const Option* option = findOption(word, value);
        // A value that must be attached is not looked for in the next word, so "--on-wrong-line
        // skip" is refused here and only "--on-wrong-line=skip" passes.
        if (!option || (option->takes == Takes::AttachedValue && !value))
            return usage("unbekannte Option " + word);
        // The next word is taken as the value whatever it looks like, even with a leading dash.
        // The increment of `i` keeps it from being read again as an argument of its own.
        if (option->takes == Takes::Value && !value) {
            if (i + 1 >= argc) return usage(option->missing);
            value = argv[++i];
            given.words.push_back(*value);
        }
        given.name = option->name;
        settings.given.push_back(std::move(given));
        // A problem stops the parsing at the first option that has one; what earlier handlers
        // stored no longer matters then, as the program ends.
        const std::string problem = option->handle(settings, value);
        if (!problem.empty()) return usage(problem);
        if (settings.exitNow) return settings.exitNow;
    }
    // Without --target there are at most a transfer file and its target. With it, each positional
    // argument is a transfer file and their number is not limited here. The check waits for the
    // end because --target may follow the files.
    if (settings.positional.size() > 2 && !settings.target) return usage("zu viele Argumente");
    return std::nullopt;
}

// Reads only the header and starts no conversion. A header that cannot be read gives status 2 and
// prints nothing on standard output, since the printing starts after the read.
int showInfo(const std::string& transferFile) {
    ItfHeader header;
    try {
        Argumente::readHeader(transferFile, header);
    } catch (const EXroot& e) {
        std::fprintf(stderr, "Kolvari: %s\n", cp1252ToUtf8(e.getMessage()).c_str());
        return kExitFailed;
    }
    std::printf("Beschreibung: %s\n", cp1252ToUtf8(header.description).c_str());
    // 1 is a model given by name, 2 a model whose text stands in the file itself; with any other
    // value the header named none.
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

ui::TerminalUi::Options terminalOptions(const Settings& settings) {
    // Asking needs both ends: the answer is read from standard input and the question goes to
    // standard error. Progress needs only the latter, so with input from /dev/null at a terminal
    // the progress still shows, nothing is asked and wrong lines abort by default.
    const bool interactive = isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
    ui::TerminalUi::Options options;
    options.interactive = interactive;
    options.assumeYes = settings.assumeYes;
    // A policy from the command line goes before the default, also "ask" without a terminal.
    options.wrongLines = settings.wrongLines.value_or(interactive ? ui::WrongLinePolicy::Ask
                                                                  : ui::WrongLinePolicy::Abort);
    options.showProgress = isatty(STDERR_FILENO);
    return options;
}

int exitStatus(Argumente::Outcome outcome) {
    switch (outcome) {
        case Argumente::Outcome::Clean:
            return kExitClean;
        case Argumente::Outcome::CountedErrors:
            return kExitCountedErrors;
        case Argumente::Outcome::Declined:
            return kExitDeclined;
        // Takes in every outcome not named above, so a new one counts as a failure until it gets a
        // case of its own.
        default:
            return kExitFailed;
    }
}

// What the options ask of the target that it cannot give; empty when nothing.
std::string targetProblem(const Settings& settings, const std::string& target) {
    // `target` is in code page 1252. Both callers check before the run starts, so a refused
    // combination leaves the target untouched.
    if (settings.schema && !Argumente::isServerTarget(target))
        return "--schema gilt nur f\xC3\xBCr ein PostgreSQL-Ziel (postgresql://...)";
    if (settings.postgis && !Argumente::isServerTarget(target))
        return "--postgis gilt nur f\xC3\xBCr ein PostgreSQL-Ziel (postgresql://...)";
    // The check above has already tied --postgis to a server target, so what passes here is a
    // GeoPackage or a PostgreSQL target with map layers. With both options given, the message
    // names --srs.
    if ((settings.srs || settings.arcTolerance) && !Argumente::isGeoPackageTarget(target) &&
        !settings.postgis)
        return std::string(settings.srs ? "--srs" : "--arc-tolerance") +
               " gilt nur f\xC3\xBCr ein Ziel mit Kartenebenen (.gpkg oder --postgis)";
    return {};
}

void warnOfPassword(const std::string& target) {
    if (Argumente::targetHoldsPassword(target))
        std::fputs(
            "Kolvari: Warnung: das Passwort in der URI ist f\xC3\xBCr andere Benutzer dieses "
            "Rechners in der Prozessliste sichtbar; besser PGPASSWORD, ~/.pgpass oder eine "
            "Dienstdatei verwenden (siehe --help)\n",
            stderr);
}

// The last one counts when an option is repeated, as it does for the value its handler stored. The
// pointer points into settings.given and holds only while that list is not changed.
const Settings::Given* lastGiven(const Settings& settings, std::string_view name) {
    const Settings::Given* found = nullptr;
    for (const Settings::Given& given : settings.given)
        if (given.name == name) found = &given;
    return found;
}

// Many files into one target: each file in a run of this program of its own.
int convertMany(const Settings& settings) {
    // All checks, over all files, come before the first run starts, so a bad name in the last file
    // does not leave a target with half of the files. The status returned at the end is the one
    // many::convertAll() gives.
    const std::string target = *settings.target;
    const size_t count = settings.positional.size();
    if (count == 0) return usage("--target braucht mindestens eine Transferdatei");
    const std::string problem = targetProblem(settings, arg(target));
    if (!problem.empty()) return usage(problem);
    const int jobs = settings.jobs.value_or(1);
    const Settings::Given* dataset = lastGiven(settings, "--dataset");
    // Runs under one dataset name would replace each other's rows, so a given name fits only a
    // single file.
    if (dataset && count > 1)
        return usage(
            "--dataset gilt nur f\xC3\xBCr eine Transferdatei; mit mehreren heisst jeder "
            "Datensatz wie seine Datei");
    // The options are handed on to the run of each file, and each of them would open, and so
    // empty, the same trace file.
    if (settings.tracePath)
        return usage(
            "--trace=DATEI gilt nicht mit --target; --trace schreibt auf die "
            "Standardfehlerausgabe");
    // traceFile can only be standard error here, as only convert() opens a file for it. The number
    // asked for counts, not the one capped further down, so --jobs 4 is refused with --trace even
    // for a single file.
    if (jobs > 1 && settings.traceFile)
        return usage("--trace gilt nicht mit --jobs gr\xC3\xB6sser als 1");
    // An empty wrongLines compares unequal to Ask, so only an explicit "ask" is refused.
    if (jobs > 1 && settings.wrongLines == ui::WrongLinePolicy::Ask)
        return usage(
            "--on-wrong-line=ask gilt nicht mit --jobs gr\xC3\xB6sser als 1: gleichzeitige "
            "Konvertierungen k\xC3\xB6nnen nicht nachfragen");

    many::Plan plan;
    plan.target = target;
    plan.assumeYes = settings.assumeYes;
    plan.interactive = isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
    // The typed words are passed on unchanged, in their order, to each file's run. The three
    // options left out are carried by the plan itself: the target, the number of jobs, and the
    // dataset, which belongs to each file.
    for (const Settings::Given& given : settings.given)
        if (given.name != "--target" && given.name != "--jobs" && given.name != "--dataset")
            plan.options.insert(plan.options.end(), given.words.begin(), given.words.end());
    // Two files of one dataset would replace each other; two of one protocol would write it
    // at once.
    for (size_t i = 0; i < count; ++i) {
        const std::string& path = settings.typedPositional[i];
        many::File file{path, dataset ? dataset->words.back() : Argumente::datasetOf(path)};
        if (const std::string problem = Argumente::datasetProblem(arg(file.dataset));
            !problem.empty())
            return usage("kein Datensatzname aus der Transferdatei <" + path +
                         ">: " + cp1252ToUtf8(problem));
        // Compares with each earlier file. plan.files[j] and positional[j] are the same file
        // because each pass adds exactly one entry. a/x.itf and b/x.itf are refused here, as both
        // are named x without folder and ending.
        for (size_t j = 0; j < i; ++j) {
            if (plan.files[j].dataset == file.dataset)
                return usage("<" + plan.files[j].path + "> und <" + path +
                             "> ergeben denselben Datensatz <" + file.dataset + ">");
            // Checked apart from the dataset names, since the protocol's path is derived from the
            // transfer file in its own way.
            if (Argumente::protocolFileOf(settings.positional[j]) ==
                Argumente::protocolFileOf(settings.positional[i]))
                return usage("<" + plan.files[j].path + "> und <" + path +
                             "> h\xC3\xA4tten dieselbe Protokolldatei <" +
                             cp1252ToUtf8(Argumente::protocolFileOf(settings.positional[i])) + ">");
        }
        plan.files.push_back(std::move(file));
    }
    // More jobs than files would have nothing to do: --jobs 8 with 3 files gives 3. `count` is at
    // least 1 here, so the result is never 0.
    plan.jobs = std::min<int>(jobs, static_cast<int>(count));
    plan.fileTarget = !Argumente::isServerTarget(arg(target));
    char self[4096];
    // The link names the running program itself, however it was called, where argv[0] may be a
    // bare name found through PATH. readlink writes no terminating zero, so the text is taken by
    // its length below.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "Kolvari: das eigene Programm ist nicht zu finden (%s)\n",
                     cp1252ToUtf8(FTerror::reason(errno)).c_str());
        return kExitFailed;
    }
    plan.program.assign(self, static_cast<size_t>(length));
    // Said once for the whole call; convert() keeps quiet in a run that was started for one of the
    // files.
    warnOfPassword(arg(target));
    return many::convertAll(plan);
}

// The conversion run on the terminal.
int convert(Settings& settings) {
    // `run` holds on to the terminal, so the terminal is declared first and is destroyed last.
    ui::TerminalUi terminal(stdin, stderr, terminalOptions(settings));
    ui::TerminalUi::installInterruptHandler();

    Argumente run(terminal);
    if (!settings.positional.empty()) {
        // With only a transfer file the target is proposed from its name. With no argument at all
        // both members keep their defaults, and doit() deals with that.
        run.m_transferFile = settings.positional[0];
        run.m_databaseFile = settings.positional.size() > 1
                                 ? settings.positional[1]
                                 : Argumente::proposedTarget(settings.positional[0]);
    }
    // Comes after the target is settled, so that a proposed target is checked like a typed one.
    if (std::string problem = targetProblem(settings, run.m_databaseFile); !problem.empty())
        return usage(problem);
    // Once, before anything else: the command line stays visible for the whole run. A run
    // started for one file of many leaves it to the call that started it.
    if (!many::startedByCaller()) warnOfPassword(run.m_databaseFile);
    run.m_modelFile = settings.modelFile;
    run.m_modelDirs = settings.modelDirs;
    // Argumente has no optional members: an empty text or 0 stands for an option that was not
    // given. The arc tolerance falls back on the value `run` already holds, so its default is kept
    // in one place only.
    run.m_schema = settings.schema.value_or("");
    run.m_postgis = settings.postgis;
    run.m_turnFile = arg(many::turnFile());
    run.setDataset(settings.dataset.value_or(""));
    run.m_srs = settings.srs.value_or(0);
    run.m_arcTolerance = settings.arcTolerance.value_or(run.m_arcTolerance);
    run.m_check = settings.check;
    if (settings.tracePath) {
        // Never the transfer file, the model, the target or the protocol: opening the trace
        // empties its file.
        std::vector<FileRole> others = run.filesTheProtocolIsNot();
        if (!run.m_transferFile.empty())
            others.push_back({run.protocolFileOf(run.m_transferFile), "die Protokolldatei"});
        std::string problem;
        const int fd = FTsafe::openForWriting(arg(*settings.tracePath), others, problem);
        // After a successful fdopen the stream owns the descriptor and fclose closes both. If
        // fdopen fails, the descriptor is still open and has to be closed by itself.
        settings.traceFile = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
        if (!settings.traceFile) {
            if (fd >= 0) ::close(fd);
            return usage("kann Ablaufprotokoll <" + *settings.tracePath + "> nicht anlegen (" +
                         cp1252ToUtf8(problem) + ")");
        }
    }
    if (settings.traceFile) bxtraceSetSink(settings.traceFile);
    run.doit();
    // Reports how the run ended, so it has to follow doit(); it also passes on a question that the
    // terminal could not ask.
    many::reportToCaller(run, terminal.unaskedQuestion());

    // The sink is taken away before the stream is closed, or a later trace line would write to a
    // closed file. Standard error is not owned here and stays open.
    bxtraceSetSink(nullptr);
    if (settings.traceFile && settings.traceFile != stderr) std::fclose(settings.traceFile);
    return exitStatus(run.outcome());
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    // A status means that the program is done: help or version was printed, or a usage error was
    // reported.
    if (std::optional<int> status = parseArguments(argc, argv, settings)) return *status;
    // Decided before the check of --jobs, so --info needs exactly one file and no --target, while
    // the options meant for a conversion have no effect on it.
    if (settings.info) {
        if (settings.target) return usage("--info gilt nicht mit --target");
        if (settings.positional.size() != 1)
            return usage("--info braucht genau eine Transferdatei");
        return showInfo(settings.positional[0]);
    }
    if (settings.jobs && !settings.target) return usage("--jobs gilt nur mit --target");
    // --target leads here even with a single file, which then becomes a dataset named after the
    // file unless --dataset is given.
    if (settings.target) return convertMany(settings);
    return convert(settings);
}
