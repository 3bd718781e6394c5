// Many transfer files in one call (--target, --jobs): each file a dataset of the one target,
// with its own protocol, one line per file and a total, the worst exit status.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "EngineConversion.h"

namespace {

// Each entry is both the stem of a transfer file and the dataset name the tests expect for it. The
// order counts: the tests pair files[i] with kMunicipalities[i].
const char* const kMunicipalities[] = {"2463", "252400", "254900"};

// Three small municipal files with their model (found by the name in their header) in one
// folder.
struct Municipalities {
    TempDir dir;
    std::vector<std::string> files;
    // The model is written once, beside the transfer files, so no call has to name it with
    // --model. The files are pushed in the order of kMunicipalities, which keeps the two lists
    // index for index.
    Municipalities() {
        dir.write("Region.ili", readFile(dataFile("region/Region.ili")));
        for (const char* name : kMunicipalities)
            files.push_back(dir.write(std::string(name) + ".itf",
                                      readFile(dataFile("region/" + std::string(name) + ".itf"))));
    }
};

// Builds one call from the caller's own arguments, then the engine's options, the target and last
// the transfer files. args is taken by value because it is extended here. input is handed to the
// program as its input text, which lets a test offer an answer without a terminal.
RunResult kolvariMany(const EngineTarget& target, const std::vector<std::string>& files,
                      std::vector<std::string> args, const std::string& input = "") {
    for (const auto& o : target.options()) args.push_back(o);
    args.insert(args.end(), {"--target", target.target()});
    args.insert(args.end(), files.begin(), files.end());
    return runProgram(KOLVARI_PROGRAM, args, input);
}

// The rows of every data table, per table: "table" -> count.
std::map<std::string, std::string> rowCounts(const EngineTarget& target,
                                             const std::string& where = "") {
    std::map<std::string, std::string> counts;
    for (const std::string& table : target.tables()) {
        // rfind(prefix, 0) == 0 is a "starts with" test. Lookup and engine tables are left out, as
        // the where clause is added to every remaining query and needs a dataset column there. The
        // clause must bring its own leading space, as in " WHERE dataset = '2463'".
        if (table.rfind("enum_", 0) == 0 || table.rfind("sqlite_", 0) == 0) continue;
        counts[table] = target.queryOne("SELECT count(*) FROM \"" + table + "\"" + where);
    }
    return counts;
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search goes on one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// kolvari on a terminal of its own: each "[j/N]" question gets the next answer (none left:
// no). Returns the exit status and what the terminal showed.
RunResult kolvariOnTerminal(std::vector<std::string> args, std::vector<std::string> answers) {
    args.insert(args.begin(), KOLVARI_PROGRAM);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until execv. The
    // list is finished before the fork, which leaves the child nothing to do but start the
    // program.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int terminal = -1;
    // forkpty makes the new terminal the child's standard input, output and error and gives the
    // parent the other end in terminal. What the program writes to either output therefore arrives
    // here as one stream.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit ends the child without running the exit handlers and
        // flushing the buffers it inherited from the test process.
        _exit(127);
    }
    RunResult result;
    size_t asked = 0;
    for (;;) {
        pollfd p{terminal, POLLIN, 0};
        // Waits at most 60 seconds for each new piece of output, not for the whole run. A timeout
        // or an error ends the reading.
        if (poll(&p, 1, 60000) <= 0) break;
        char buffer[4096];
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        // On Linux the read fails with an error, rather than returning 0, once the child's side of
        // the terminal is closed, so a negative result is also the normal end.
        if (n <= 0) break;
        result.err.append(buffer, static_cast<size_t>(n));
        // Questions are counted in the whole text so far, because one "[j/N]" may be split over
        // two reads. asked remembers how many have been answered: with two questions seen and
        // asked at 1, answers[1] is sent next. The break below leaves only this inner loop.
        for (const size_t questions = countOf(result.err, "[j/N]"); asked < questions; ++asked) {
            const std::string answer = (asked < answers.size() ? answers[asked] : "n") + "\n";
            if (write(terminal, answer.data(), answer.size()) < 0) break;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(terminal);
    // A program ended by a signal gets 128 plus the signal's number, as in a shell: signal 9 gives
    // 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

class ManyFiles : public OnEachEngine {};

}  // namespace

TEST_P(ManyFiles, ThreeFilesBecomeThreeDatasetsLikeTheirSingleConversions) {
    Municipalities m;
    EngineTarget target(GetParam(), m.dir, "region");
    RunResult run = kolvariMany(target, m.files, {"--yes"});
    ASSERT_EQ(run.status, 0) << run.err;
    // One line per file and the total.
    for (size_t i = 0; i < m.files.size(); ++i)
        EXPECT_NE(run.err.find("Kolvari: Datei " + std::to_string(i + 1) + " von 3 <" + m.files[i] +
                               ">, Datensatz <" + kMunicipalities[i] +
                               ">: Konvertierung ohne Fehler beendet: "),
                  std::string::npos)
            << run.err;
    EXPECT_NE(run.err.find("Kolvari: Insgesamt 3 Dateien: 3 ohne Fehler; "), std::string::npos)
        << run.err;
    // The expected order is that of text, not of numbers: "2463" comes before "252400" because 4
    // sorts before 5 in the second place.
    EXPECT_EQ(target.query("SELECT DISTINCT dataset FROM \"Liegenschaften_Grundstueck\" "
                           "ORDER BY dataset"),
              std::vector<std::string>({"2463", "252400", "254900"}));

    for (size_t i = 0; i < m.files.size(); ++i) {
        SCOPED_TRACE(m.files[i]);
        // Each file has its own protocol beside it, written whole.
        const auto lines = protocolLines(m.dir.file(std::string(kMunicipalities[i]) + ".log"));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "...INTERLIS Transfer beendet");
        // Its dataset holds the rows its single conversion holds.
        TempDir single;
        // The comparison target lives in a folder of its own and holds just one dataset, so its
        // rows are counted without a WHERE clause.
        EngineTarget alone(GetParam(), single, "alone");
        RunResult one = kolvariInto(alone, m.files[i], {"--yes"});
        ASSERT_EQ(one.status, 0) << one.err;
        auto expected = rowCounts(alone);
        auto got = rowCounts(target, std::string(" WHERE dataset = '") + kMunicipalities[i] + "'");
        // got[table] yields an empty string for a table the common target lacks, which differs
        // from any count and so fails the check.
        for (auto& [table, count] : expected) EXPECT_EQ(got[table], count) << table;
    }
    EXPECT_TRUE(target.intact());
}

TEST_P(ManyFiles, JobsGiveTheSameRowsAsOneAtATime) {
    Municipalities m;
    EngineTarget serial(GetParam(), m.dir, "serial");
    EngineTarget parallel(GetParam(), m.dir, "parallel");
    RunResult one = kolvariMany(serial, m.files, {"--yes", "--jobs", "1"});
    ASSERT_EQ(one.status, 0) << one.err;
    RunResult three = kolvariMany(parallel, m.files, {"--yes", "--jobs=3"});
    ASSERT_EQ(three.status, 0) << three.err;
    EXPECT_EQ(countOf(three.err, ": Konvertierung ohne Fehler beendet: "), 3u) << three.err;
    // Both engines take the files side by side.
    EXPECT_EQ(three.err.find("nacheinander"), std::string::npos) << three.err;
    const auto tables = serial.tables();
    // The loop below queries both targets by the names from serial, so a differing table list has
    // to stop the test here.
    ASSERT_EQ(parallel.tables(), tables);
    for (const std::string& table : tables) {
        if (table.rfind("sqlite_", 0) == 0) continue;
        // Every row, in an order of its own.
        const std::string rows = "SELECT * FROM \"" + table + "\"";
        // Rows are sorted as text before comparing, since neither the query nor parallel jobs fix
        // their order. Lookup tables are compared here too, unlike in rowCounts.
        auto a = serial.query(rows), b = parallel.query(rows);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << table;
    }
}

TEST_P(ManyFiles, WithoutATerminalAnExistingDatasetIsNotReplacedWithoutYes) {
    Municipalities m;
    EngineTarget target(GetParam(), m.dir, "region");
    ASSERT_EQ(kolvariMany(target, {m.files[0]}, {"--yes"}).status, 0);
    // Only 2463 is loaded at this point, so the unfiltered counts are those of that dataset. The
    // check at the end filters by dataset because the runs in between are also given 252400.
    const auto before = rowCounts(target);
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        // A "j" is waiting in the input, yet the call must still refuse: input that is no terminal
        // does not count as consent.
        RunResult run = kolvariMany(target, {m.files[0], m.files[1]}, {"--jobs", jobs}, "j\n");
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_NE(run.err.find("Keine R\xC3\xBC"
                               "ckfrage m\xC3\xB6glich"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("Datensatz <2463>: abgelehnt"), std::string::npos) << run.err;
    }
    EXPECT_EQ(rowCounts(target, " WHERE dataset = '2463'"), before);
}

TEST_P(ManyFiles, OnATerminalEachDatasetToReplaceIsAskedOnce) {
    Municipalities m;
    EngineTarget target(GetParam(), m.dir, "region");
    ASSERT_EQ(kolvariMany(target, {m.files[0], m.files[1]}, {"--yes"}).status, 0);
    const auto first = rowCounts(target, " WHERE dataset = '2463'");
    const std::string kept = target.queryOne(
        "SELECT count(*) FROM \"Liegenschaften_Grundstueck\" WHERE dataset = '252400'");
    // Were there no rows to begin with, the final check that 252400 is unchanged would prove
    // nothing.
    ASSERT_NE(kept, "0");
    // Replace 2463 (yes), keep 252400 (no); 254900 is new (yes, where it is asked). Several
    // jobs ask after the runs, one job asks in the run of each file.
    std::vector<std::string> args{"--jobs", "3", "--target", target.target()};
    for (const auto& o : target.options()) args.push_back(o);
    args.insert(args.end(), m.files.begin(), m.files.end());
    // Damages dataset 2463 on purpose. Without this its counts would equal first even if the
    // replacement never ran.
    target.execute("DELETE FROM \"Liegenschaften_Grundstueck\" WHERE dataset = '2463'");
    // The arguments hold no --yes, so the answers decide, in file order. The last "j" stays unused
    // if the new dataset is not asked about. One refusal is enough for status 3, although the
    // other files are converted.
    RunResult run = kolvariOnTerminal(args, {"j", "n", "j"});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(countOf(run.err, "Datensatz <252400>: abgelehnt"), 1u) << run.err;
    EXPECT_NE(run.err.find("Datensatz <254900>: Konvertierung ohne Fehler beendet"),
              std::string::npos)
        << run.err;
    // 2463 is whole again, 252400 as it was.
    EXPECT_EQ(rowCounts(target, " WHERE dataset = '2463'"), first);
    EXPECT_EQ(target.queryOne("SELECT count(*) FROM \"Liegenschaften_Grundstueck\" WHERE "
                              "dataset = '252400'"),
              kept);
}

KOLVARI_ON_EACH_ENGINE(ManyFiles);

TEST(ManyFilesStatus, TheWorstOfTheFilesEndsTheCall) {
    TempDir dir;
    dir.write("M.ili", readFile(dataFile("e2e/M.ili")));
    const std::string sample = readFile(dataFile("e2e/sample.itf"));
    std::string faulty = sample;
    // 23 is the length of the text searched for, so exactly that text is exchanged and its second
    // 5.000 becomes "@". If the sample no longer held it, find would return npos and replace would
    // throw.
    faulty.replace(faulty.find("OBJE 20 5.000 5.000 101"), 23, "OBJE 20 5.000 @ 101");
    // The keys are also the stems of the files and of their protocols. "missing" gets a path but
    // is never written.
    const std::map<std::string, std::string> files{{"clean", dir.write("clean.itf", sample)},
                                                   {"faulty", dir.write("faulty.itf", faulty)},
                                                   {"missing", dir.file("missing.itf")}};
    // The totals add up per file: the sample gives 8 objects from 3 tables, so clean and faulty
    // together give 16 from 6, and missing adds none. Each text stops after "in ", leaving the
    // rest of the line unchecked. The last case puts the missing file first to show that the later
    // ones are still converted.
    struct Case {
        std::vector<std::string> files;
        int status;
        const char* total;
    } cases[] = {
        {{"clean"}, 0, "Insgesamt 1 Datei: 1 ohne Fehler; 8 Objekte aus 3 Tabellen in "},
        {{"clean", "faulty"},
         1,
         "Insgesamt 2 Dateien: 1 ohne Fehler, 1 mit Fehlern im Protokoll; 16 Objekte aus 6 "
         "Tabellen in "},
        {{"missing", "faulty", "clean"},
         2,
         "Insgesamt 3 Dateien: 1 ohne Fehler, 1 mit Fehlern im Protokoll, 1 abgebrochen; 16 "
         "Objekte aus 6 Tabellen in "},
    };
    // All cases write to the same target, so --yes is needed to replace the datasets of the case
    // before. The protocol check covers every listed file, including the missing one, whose log
    // must not be empty either.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.size());
        std::vector<std::string> args{"--yes", "--target", dir.file("ziel.sqlite")};
        for (const auto& f : c.files) args.push_back(files.at(f));
        RunResult run = kolvari(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.total), std::string::npos) << run.err;
        // Every file that was read has its own protocol.
        for (const auto& f : c.files)
            EXPECT_FALSE(protocolLines(dir.file(f + ".log")).empty()) << f;
    }
    RunResult failed = kolvari({"--yes", "--target", dir.file("ziel.sqlite"), files.at("missing")});
    EXPECT_NE(failed.err.find("Datensatz <missing>: Abbruch: kann Transfer Datei <" +
                              files.at("missing") + "> nicht zum lesen"),
              std::string::npos)
        << failed.err;
}

TEST(ManyFilesUsage, CallsThatCannotWorkAreRefusedBeforeAnything) {
    TempDir dir;
    const std::string a = dir.write("a.itf", ""), b = dir.write("b.itf", "");
    std::filesystem::create_directory(dir.file("sub"));
    // Same stem as the first file but in another folder, so both would become dataset "a".
    const std::string other = dir.write("sub/a.itf", "");
    const std::string db = dir.file("z.sqlite");
    // message is only a fragment of the expected output, enough to tell which rule refused the
    // call.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--jobs", "2", a}, "--jobs gilt nur mit --target"},
        {{"--target", db}, "--target braucht mindestens eine Transferdatei"},
        {{"--target", db, "--jobs", "0", a}, "--jobs erwartet eine Zahl von 1 bis 64"},
        {{"--target", db, "-j", "x", a}, "--jobs erwartet eine Zahl"},
        {{"--target", db, a, other}, "ergeben denselben Datensatz <a>"},
        {{"--target", db, "--dataset", "x", a, b}, "--dataset gilt nur f\xC3\xBCr eine"},
        {{"--target", db, "--trace=" + dir.file("t.txt"), a}, "--trace=DATEI gilt nicht"},
        {{"--target", db, "--jobs", "2", "--trace", a, b}, "--trace gilt nicht mit --jobs"},
        {{"--target", db, "--jobs", "2", "--on-wrong-line=ask", a, b},
         "--on-wrong-line=ask gilt nicht mit --jobs"},
        {{"--target", db, "--schema", "s", a}, "--schema gilt nur f\xC3\xBCr ein PostgreSQL-Ziel"},
        {{"--target", db, "--info", a}, "--info gilt nicht mit --target"},
    };
    for (const Case& c : cases) {
        RunResult run = kolvari(c.args);
        EXPECT_EQ(run.status, 64) << c.message << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Checked once after all the cases: none of the refused calls may have created the target
    // file.
    EXPECT_FALSE(std::filesystem::exists(db));
}
