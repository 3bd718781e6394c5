#include <stdlib.h>

#include <memory>
#include <sstream>
#include <string>

#include "FuzzEntries.h"
#include "FuzzScratch.h"
#include "basics/bxex.h"
#include "engine/engine.h"
#include "interlis/yyerr.h"
#include "itf/BasicTransfer.h"
#include "itf/ConversionFeedback.h"
#include "opengis/daoTransfer.h"

namespace fuzzentry {
namespace {

// A small model with one table of each kind the writer treats apart: text, enumeration, date,
// numbers, coordinates, a polyline, a surface (line table after its main table), an area (line
// table before it) and a relation.
const char* const kModel =
    "TRANSFER Fuzz;\n"
    "DOMAIN\n"
    "  LKoord = COORD2 480000.000 60000.000 850000.000 320000.000;\n"
    "MODEL M\n"
    "  DOMAIN\n"
    "    Art = (rot, gruen (hell, dunkel), blau);\n"
    "  TOPIC T =\n"
    "    TABLE Strasse =\n"
    "      Name: TEXT*30;\n"
    "      Achse: POLYLINE WITH (STRAIGHTS, ARCS) VERTEX LKoord;\n"
    "      Breite: OPTIONAL DIM1 0.0 100.0;\n"
    "    IDENT Name;\n"
    "    END Strasse;\n"
    "    TABLE Parzelle =\n"
    "      Nummer: TEXT*12;\n"
    "      Form: SURFACE WITH (STRAIGHTS) VERTEX LKoord WITHOUT OVERLAPS > 0.001;\n"
    "      Farbe: Art;\n"
    "      Datum: OPTIONAL DATE;\n"
    "      Lage: LKoord;\n"
    "      Hoehe: COORD3 0 0 0 1000 1000 1000;\n"
    "      Klasse: [1 .. 9];\n"
    "      Winkel: GRADS 0.0 400.0;\n"
    "      Ausr: HALIGNMENT;\n"
    "    NO IDENT\n"
    "    END Parzelle;\n"
    "    TABLE Zone =\n"
    "      Flaeche: AREA WITH (STRAIGHTS) VERTEX LKoord WITHOUT OVERLAPS > 0.001;\n"
    "      Strasse: -> Strasse;\n"
    "    NO IDENT\n"
    "    END Zone;\n"
    "  END T.\n"
    "END M.\n"
    "FORMAT FREE;\n"
    "CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\n"
    "TID = ANY;\n"
    "END.\n";

// A front end that nobody sits in front of: it shows no progress and skips misplaced lines
// (the first few one by one, then all the rest).
class SilentLines : public LineCorrector {
public:
    LineAnswer correct(const std::string&, std::string&) override {
        return ++wrongLines_ > 3 ? LineAnswer::SkipAlways : LineAnswer::Skip;
    }

private:
    int wrongLines_ = 0;
};

}  // namespace

void convert(const std::uint8_t* data, std::size_t size) {
    static const std::string modelFile = [] {
        std::string text = kModel;
        std::string file = writeScratch("M.ili", text.data(), text.size());
        // The temporary copy of a model carried in the file ("MOTR") goes into $TMPDIR and is
        // left there, as in a run; here it goes into the scratch folder and is removed below.
        ::setenv("TMPDIR", scratchFolder().c_str(), 1);
        return file;
    }();
    (void)modelFile;
    // The transfer file lies beside the model, so that "MTID M" finds it, and it exists, so
    // that the progress display knows its size.
    const std::string transferFile = writeScratch("t.itf", data, size);

    ConversionProgress progress;
    SilentLines lines;
    yyerr::instance().clear();
    try {
        engine::EngineSession session;
        std::unique_ptr<engine::Database> database = engine::newMemoryDatabase();
        database->create();
        {
            daoTransferOpt options;
            daoTransfer transfer(*database, transferFile, options, progress, lines);
            BasicTransfer reader(&transfer.getTransfer());
            transfer.setReader(reader);
            std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
            reader.start(in);
        }
        database->close();
    } catch (const Failure&) {
        // Refusals that end a run are sound outcomes, as in the run itself.
    }
    // A model carried in the file ("MOTR") leaves its temporary copy, which the run keeps too.
    removeScratch("ili");
    yyerr::instance().clear();
}

}  // namespace fuzzentry
