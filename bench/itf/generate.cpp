// Writes a large, well-formed transfer file (and the model it names) for the reading benchmark.
// The content mixes what real cadastral files hold: objects with text, enumeration and
// coordinate values, undefined values, polylines with arcs, area line tables before their main
// table, surface line tables after it, continuation lines and a PERI line.
//
//   kv_itf_generate OUT.itf MEGABYTES [OUT.ili] [--crlf]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The rows written by main must fit this text: the lines of an AREA or SURFACE attribute go into a
// table named after table and attribute, a value of Art is written as 0 to 2 (seed % 3), and the
// longest street name, 31 characters plus 4 digits, stays within TEXT*40.
const char* const model = R"(TRANSFER Bench;

MODEL Bench

  DOMAIN
    LKoord = COORD2 480000.000 70000.000 850000.000 310000.000;

  TOPIC Daten =

    TABLE Strasse =
      Name: TEXT*40;
      Achse: POLYLINE WITH (STRAIGHTS, ARCS) VERTEX LKoord;
      Rand: OPTIONAL POLYLINE WITH (STRAIGHTS) VERTEX LKoord;
      Lage: LKoord;
    NO IDENT
    END Strasse;

    TABLE Zone =
      Art: (wald, wiese, acker);
      Flaeche: AREA WITH (STRAIGHTS, ARCS) VERTEX LKoord WITHOUT OVERLAPS > 0.010;
    NO IDENT
    END Zone;

    TABLE Parzelle =
      Nummer: TEXT*12;
      Form: SURFACE WITH (STRAIGHTS) VERTEX LKoord WITHOUT OVERLAPS > 0.010;
    NO IDENT
    END Parzelle;

  END Daten.

END Bench.

FORMAT FREE;
CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;
TID = ANY;

END.
)";

// Counts the bytes itself, line ends included, since main compares the count with the wanted size;
// the stream must be in binary mode for the count to hold.
class Writer {
public:
    Writer(std::ostream& out, bool crlf) : out_(out), eol_(crlf ? "\r\n" : "\n") {}
    void line(const std::string& s) {
        out_ << s << eol_;
        written_ += s.size() + std::strlen(eol_);
    }
    unsigned long long written() const { return written_; }

private:
    std::ostream& out_;
    const char* eol_;
    unsigned long long written_ = 0;
};

// Seed 1 on base 600000 gives 600000.143. The remainder keeps the offset below 14286, inside
// LKoord's range for both bases used.
std::string coord(unsigned long long seed, double base) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", base + static_cast<double>(seed % 100000) / 7.0);
    return buf;
}

std::string point(const char* code, unsigned long long seed) {
    return std::string(code) + " " + coord(seed, 600000.0) + " " + coord(seed * 7 + 3, 200000.0);
}

// Uses up points + 1 seeds, one of them for the start point. Callers derive the count before the
// seed moves: seed 1 with 3 + seed % 6 gives 4 points and leaves the seed at 6.
void polyline(Writer& w, unsigned long long& seed, int points) {
    w.line(point("STPT", seed++));
    for (int i = 0; i < points; ++i) w.line(point(i % 5 == 4 ? "ARCP" : "LIPT", seed++));
    w.line("ELIN");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: kv_itf_generate OUT.itf MEGABYTES [OUT.ili] [--crlf]\n";
        return 2;
    }
    bool crlf = false;
    const char* iliName = nullptr;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--crlf") == 0)
            crlf = true;
        else
            iliName = argv[i];
    }
    // Decimal megabytes; text that is no number yields 0, and then only the header and the closing
    // lines are written.
    const unsigned long long target = std::strtoull(argv[2], nullptr, 10) * 1000ULL * 1000ULL;

    if (iliName != nullptr) {
        std::ofstream ili(iliName, std::ios::binary);
        ili << model;
    }

    std::ofstream file(argv[1], std::ios::binary);
    if (!file) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    std::vector<char> buffer(1 << 20);
    file.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));

    Writer w(file, crlf);
    w.line("SCNT");
    // \xFC is ü as a single ISO 8859-1 byte; the escape ends there because r is no hexadecimal
    // digit.
    w.line("Generierte Transferdatei f\xFCr Messungen");
    w.line("////");
    w.line("MTID Bench");
    w.line("MODL Bench");

    unsigned long long tid = 1, seed = 1;
    // The size is checked only between topics, so the last topic is always finished and may carry
    // the file past the target. tid runs on from round to round, so no object number comes twice.
    while (w.written() < target) {
        w.line("TOPI Daten");

        w.line("TABL Zone_Flaeche");
        for (int i = 0; i < 2000; ++i) {
            w.line("OBJE " + std::to_string(tid++));
            polyline(w, seed, 3 + static_cast<int>(seed % 6));
        }
        w.line("ETAB");
        w.line("TABL Zone");
        for (int i = 0; i < 1000; ++i, ++tid, ++seed)
            w.line("OBJE " + std::to_string(tid) + " " + std::to_string(seed % 3) + " " +
                   coord(seed, 600000.0) + " " + coord(seed, 200000.0));
        w.line("ETAB");

        w.line("TABL Strasse");
        for (int i = 0; i < 5000; ++i) {
            const bool undefinedName = i % 13 == 0;
            // Where both conditions meet, as at i = 0 and 1261, the long name wins over the
            // undefined one. The three physical lines hold the same fields as the single line
            // below.
            if (i % 97 == 0) {
                // A long object line split by continuation lines, as some exporters write them.
                w.line("OBJE " + std::to_string(tid++) + " Sehr_lange_Strassenbezeichnung_" +
                       std::to_string(i) + " \\");
                w.line("CONT " + coord(seed, 600000.0) + " \\");
                w.line("CONT " + coord(seed + 1, 200000.0));
            } else {
                w.line("OBJE " + std::to_string(tid++) + " " +
                       (undefinedName ? std::string("@") : "Strasse_" + std::to_string(i)) + " " +
                       coord(seed, 600000.0) + " " + coord(seed + 1, 200000.0));
            }
            polyline(w, seed, 2 + static_cast<int>(seed % 10));
            // The polyline above is Achse, this one the optional Rand; a lone ELIN stands for a
            // Rand without a value, so each street still has two line entries.
            if (i % 3 == 0)
                polyline(w, seed, 1);
            else
                w.line("ELIN");
        }
        w.line("PERI 600000.000 200000.000 610000.000 210000.000");
        w.line("ETAB");

        w.line("TABL Parzelle");
        for (int i = 0; i < 2000; ++i)
            w.line("OBJE " + std::to_string(tid++) + " " + std::to_string(1000 + i));
        w.line("ETAB");
        w.line("TABL Parzelle_Form");
        // tid has already passed the Parzelle objects: in the first round they are 8001 to 10000
        // and tid is 10001. The 2000 must follow the loop count above, or the references below
        // name other objects.
        const unsigned long long firstParzelle = tid - 2000;
        for (int i = 0; i < 2000; ++i, ++tid) {
            w.line("OBJE " + std::to_string(tid) + " " + std::to_string(firstParzelle + i));
            polyline(w, seed, 4 + static_cast<int>(seed % 4));
        }
        w.line("ETAB");

        w.line("ETOP");
    }
    w.line("EMOD");
    w.line("ENDE");
    // Errors of buffered writes may show only on flushing; the stream keeps its failed state, so
    // this one check covers the lines before it too.
    file.flush();
    if (!file) {
        std::cerr << "write failed\n";
        return 1;
    }
    std::cout << w.written() << " bytes written to " << argv[1] << "\n";
    return 0;
}
