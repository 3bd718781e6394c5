// Generates a large INTERLIS 1 model (default about 6 MB) and times how long readili takes to
// read it. Usage: bench_model [topics] [runs]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "basics/bxex.h"
#include "interlis/parse.h"

namespace {

// One topic of `tables` tables that between them use every kind of type, relations, domains,
// comments, explanations and line attributes.
void appendTopic(std::string& out, int topic, int tables) {
    // The topic number goes into the names of the topic's domains, while the table names repeat in
    // each topic.
    const std::string t = std::to_string(topic);
    out += "  TOPIC Thema" + t + " =\n\n    DOMAIN\n";
    out += "      Art" + t + " = (a, b (b1, b2 (b21, b22)), c, d);\n";
    out += "      Hoehe" + t + " = DIM1 -200.000 5000.000;\n\n";
    for (int i = 0; i < tables; ++i) {
        const std::string n = "Tabelle" + std::to_string(i);
        // The ; and = in the comment would upset a scanner that does not skip to the end of the
        // line.
        out += "    !! table " + n + " of topic " + t + "; comments may hold ; and =\n";
        out += (i % 5 == 4 ? "    OPTIONAL TABLE " : "    TABLE ") + n + " =\n";
        out += "      Nummer: TEXT*12;\n";
        out += "      Name: OPTIONAL TEXT*30 // frei waehlbar //;\n";
        out += "      Pos: LKoord;\n";
        out += "      Hoehe: OPTIONAL Hoehe" + t + ";\n";
        out += "      Art: Art" + t + ";\n";
        out += "      Ori: GRADS 0.0 399.9;\n";
        out += "      Datum: DATE;\n";
        out += "      Flaeche: DIM2 1 999999999;\n";
        out += "      Status: (projektiert, gueltig (ja, nein));\n";
        out += "      Bereich: [-99 .. 99];\n";
        // Each table refers to the one before it, so the target is already defined; the first has
        // none to refer to.
        if (i > 0) out += "      Vorgaenger: OPTIONAL -> Tabelle" + std::to_string(i - 1) + ";\n";
        // The three geometry kinds take turns: of 30 tables ten get each, and only the AREA ones
        // carry line attributes.
        if (i % 3 == 0)
            out +=
                "      Geometrie: AREA WITH (STRAIGHTS, ARCS) VERTEX LKoord BASE\n"
                "        // nur Grenzpunkte //\n        WITHOUT OVERLAPS > 0.050\n"
                "        LINEATTR =\n          Linienart: OPTIONAL (streitig, unvollstaendig);\n"
                "        END;\n";
        else if (i % 3 == 1)
            out += "      Geometrie: SURFACE WITH (STRAIGHTS) VERTEX LKoord;\n";
        else
            out += "      Linie: POLYLINE WITH (STRAIGHTS, ARCS) VERTEX HKoord;\n";
        out += "    IDENT\n      Nummer, Name;\n      Pos;\n    END " + n + ";\n\n";
    }
    out += "  END Thema" + t + ".\n\n";
}

std::string generate(int topics, int tablesPerTopic) {
    // Line ends are mixed on purpose of coverage: CRLF up to the blank line after the transfer
    // name, LF from there on.
    std::string out = "TRANSFER INTERLIS1;\r\n\r\nMODEL Gross\n\n  DOMAIN\n";
    out += "    LKoord = COORD2 2480000.000 1070000.000 2850000.000 1310000.000;\n";
    out +=
        "    HKoord = COORD3 2480000.000 1070000.000 -200.000 2850000.000 1310000.000 "
        "5000.000;\n\n";
    for (int i = 0; i < topics; ++i) appendTopic(out, i, tablesPerTopic);
    // 0x5C is the code of the backslash. The text stops right after the last END. with no line
    // end, so the reader meets the end of the file there.
    out +=
        "END Gross.\n\nFORMAT FREE;\n\nCODE\n  BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = "
        "0x5C;\n"
        "  TID = ANY;\nEND.";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int topics = argc > 1 ? std::atoi(argv[1]) : 200;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string text = generate(topics, 30);

    // An array, not a pointer to a literal, because mkstemp replaces the six X in place; the
    // resulting name is then read and removed.
    char path[] = "/tmp/kv_bench_modelXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return 1;
    // A short write counts as a failure, since a cut-off model could not be read whole.
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return 1;
    close(fd);

    std::vector<double> ms;
    std::size_t tables = 0;
    try {
        for (int r = 0; r < runs; ++r) {
            const auto start = std::chrono::steady_clock::now();
            auto td = readili(path, nullptr);
            // Taken before the tables are counted, so the counting stays out of the read time.
            const auto read = std::chrono::steady_clock::now();
            // Set back in each run, so the total is that of one model and not a sum over the runs:
            // 200 topics of 30 tables give 6000.
            tables = 0;
            for (auto& [name, topic] : td->get_datenmodell().themen)
                tables += topic->tabellen.size();
            // Frees the model here so that its destruction falls before the next clock reading and
            // not at the end of the loop body.
            td.reset();
            const auto freed = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(read - start).count());
            std::printf("run %d: read %.1f ms, delete %.1f ms\n", r + 1, ms.back(),
                        std::chrono::duration<double, std::milli>(freed - read).count());
        }
    } catch (const EXroot& e) {
        std::fprintf(stderr, "read failed: %s\n", e.getMessage().c_str());
        std::remove(path);
        return 1;
    }
    std::remove(path);
    // Sorted for best and median: with 5 runs the median is the third, with 4 also the third, the
    // upper of the two middle ones.
    std::sort(ms.begin(), ms.end());
    std::printf("model: %.2f MB, %d topics, %zu tables; readili best %.1f ms, median %.1f ms\n",
                text.size() / 1e6, topics, tables, ms.front(), ms[ms.size() / 2]);
    return 0;
}
