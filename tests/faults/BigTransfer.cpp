#include "BigTransfer.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "SqliteQuery.h"

namespace {
const char* const kModel =
    "TRANSFER K;\n"
    "MODEL K\n"
    "  DOMAIN\n"
    "    LKoord = COORD2 0.000 0.000 1000000.000 1000000.000;\n"
    "  TOPIC T =\n"
    "    TABLE A =\n"
    "      Nr: TEXT*12;\n"
    "      Achse: POLYLINE WITH (STRAIGHTS) VERTEX LKoord;\n"
    "    NO IDENT\n"
    "    END A;\n"
    "    TABLE B =\n"
    "      Nr: TEXT*12;\n"
    "      Wert: DIM1 0.0 1000000.0;\n"
    "    NO IDENT\n"
    "    END B;\n"
    "    TABLE C =\n"
    "      Nr: TEXT*12;\n"
    "    NO IDENT\n"
    "    END C;\n"
    "  END T.\n"
    "END K.\n"
    "FORMAT FREE;\n"
    "CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\n"
    "TID = ANY;\n"
    "END.\n";

const char* const kTables[] = {"T_A", "T_B", "T_C"};
}  // namespace

std::string BigTransfer::write(const std::string& folder, const std::string& name, int perTable) {
    std::ofstream(folder + "/K.ili", std::ios::binary) << kModel;
    const std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << "SCNT\nGrosse Transferdatei\n////\nMTID K\nMODL K\nTOPI T\n";
    char line[160];
    long tid = 1;
    out << "TABL A\n";
    for (int i = 0; i < perTable; ++i, ++tid) {
        std::snprintf(line, sizeof line,
                      "OBJE %ld N%d\nSTPT %d.000 %d.000\nLIPT %d.500 %d.500\nELIN\n", tid, i,
                      i % 1000, i % 977, i % 1000, i % 977);
        out << line;
    }
    out << "ETAB\nTABL B\n";
    for (int i = 0; i < perTable; ++i, ++tid) {
        std::snprintf(line, sizeof line, "OBJE %ld N%d %d.5\n", tid, i, i % 100000);
        out << line;
    }
    out << "ETAB\nTABL C\n";
    for (int i = 0; i < perTable; ++i, ++tid) {
        std::snprintf(line, sizeof line, "OBJE %ld N%d\n", tid, i);
        out << line;
    }
    out << "ETAB\nETOP\nEMOD\nENDE\n";
    return path;
}

std::string BigTransfer::checkPrefix(const std::string& databaseFile, int perTable,
                                     bool replacing) {
    std::vector<std::string> present =
        query(databaseFile,
              "SELECT name FROM sqlite_master WHERE type='table' AND name IN "
              "('T_A','T_B','T_C','T_A_Achse') ORDER BY name");
    if (present.size() != 4) {
        // Stopped while making the schema: what was made holds no rows yet. Replacing, the
        // tables not yet dropped still hold what an earlier run committed (each table is
        // replaced on its own, and the earlier run may itself have been killed): any rows there
        // must still be a whole prefix of the file's objects.
        for (const std::string& t : present) {
            const std::string counts =
                queryOne(databaseFile, "SELECT count(*), coalesce(min(" +
                                           std::string(t == "T_A_Achse" ? "gid" : "id") +
                                           "), 0) FROM \"" + t + "\"");
            long n = 0, lo = 0;
            std::sscanf(counts.c_str(), "%ld|%ld", &n, &lo);
            if (n == 0) continue;
            if (!replacing) return t + " has rows although not every table was made";
            if (t != "T_A_Achse" && lo != 0) return t + " rows are no prefix: " + counts;
        }
        return {};
    }
    bool laterMayHaveRows = true;
    for (const char* table : kTables) {
        const std::string t = table;
        const std::string counts =
            queryOne(databaseFile,
                     "SELECT count(*), coalesce(min(id),0), coalesce(max(id),-1), "
                     "sum(Nr <> 'N' || id) FROM " +
                         t);
        long n = 0, lo = 0, hi = 0, wrong = 0;
        std::sscanf(counts.c_str(), "%ld|%ld|%ld|%ld", &n, &lo, &hi, &wrong);
        // Replacing, the tables not yet made again still hold what an earlier run committed,
        // and that run may itself have been killed: a prefix of any length.
        const bool earlierRun = replacing;
        if (n > 0 && !laterMayHaveRows && !earlierRun)
            return t + " has rows although an earlier table is short";
        if (n > 0 && (lo != 0 || hi != n - 1)) return t + " ids are no prefix 0..n-1: " + counts;
        if (n > 0 && wrong != 0)
            return t + " holds rows whose values are not the file's: " + counts;
        if (n < perTable) laterMayHaveRows = false;
    }
    const long objects = std::stol(queryOne(databaseFile, "SELECT count(*) FROM T_A"));
    const long lines =
        std::stol(queryOne(databaseFile, "SELECT count(DISTINCT gid) FROM T_A_Achse"));
    // Replacing, the line table is made again after its data table, so for a moment the new,
    // empty data table stands beside the lines an earlier (perhaps killed) run committed.
    const bool earlierLines = replacing;
    if (!earlierLines && (lines - objects > 1 || objects - lines > 1))
        return "T_A has " + std::to_string(objects) + " rows but " + std::to_string(lines) +
               " lines";
    return {};
}
