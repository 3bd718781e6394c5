// Files the run cannot use: a target that is a folder, no database, or under a file or a
// write-protected folder; a transfer file or model that cannot be read; a protocol that cannot
// be written. Each ends the run with status 2 and one German message that names the file and
// says why, and nothing crashes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "ChildRun.h"
#include "Mounts.h"
#include "TempDir.h"

namespace {

std::string sampleModel() { return readFile(std::string(KOLVARI_TEST_DATA) + "/e2e/M.ili"); }
std::string sampleTransfer() {
    return readFile(std::string(KOLVARI_TEST_DATA) + "/e2e/sample.itf");
}

struct Case {
    const char* name;
    // Prepares the folder and returns the program's arguments.
    std::function<std::vector<std::string>(const TempDir&)> prepare;
    // The start of the message (after "Kolvari: "), with the folder's path for "@".
    std::string message;
    std::string reason;
};

std::string withFolder(std::string text, const std::string& folder) {
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, folder);
    return text;
}

void expectClearFailure(const ChildResult& run, const std::string& message,
                        const std::string& reason) {
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.rfind("Kolvari: " + message, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
}

TEST(UnusablePaths, EachEndsTheRunNamingTheFileAndTheReason) {
    const Case cases[] = {
        {"target is a folder",
         [](const TempDir& d) {
             d.write("M.ili", sampleModel());
             ::mkdir(d.file("ziel.sqlite").c_str(), 0700);
             return std::vector<std::string>{"-y", d.write("t.itf", sampleTransfer()),
                                             d.file("ziel.sqlite")};
         },
         "Datenbank <@/ziel.sqlite>", "das ist ein Ordner"},
        {"target is a file but no database",
         [](const TempDir& d) {
             d.write("M.ili", sampleModel());
             return std::vector<std::string>{"-y", d.write("t.itf", sampleTransfer()),
                                             d.write("ziel.sqlite", "Einkaufsliste\nBrot\n")};
         },
         "Datenbank <@/ziel.sqlite>", "die Datei ist keine SQLite-Datenbank"},
        {"target under a file",
         [](const TempDir& d) {
             d.write("M.ili", sampleModel());
             d.write("datei", "x");
             return std::vector<std::string>{"-y", d.write("t.itf", sampleTransfer()),
                                             d.file("datei/ziel.sqlite")};
         },
         "Datenbank <@/datei/ziel.sqlite>", "ein Teil des Pfads ist kein Ordner"},
        {"target in a folder that does not exist",
         [](const TempDir& d) {
             d.write("M.ili", sampleModel());
             return std::vector<std::string>{"-y", d.write("t.itf", sampleTransfer()),
                                             d.file("fehlt/ziel.sqlite")};
         },
         "Datenbank <@/fehlt/ziel.sqlite>", "existiert nicht"},
        {"transfer file missing",
         [](const TempDir& d) {
             return std::vector<std::string>{"-y", d.file("fehlt.itf"), d.file("z.sqlite")};
         },
         "kann Transfer Datei <@/fehlt.itf> nicht zum lesen \xC3\xB6"
         "ffnen",
         "existiert nicht"},
        {"transfer file is a folder",
         [](const TempDir& d) {
             ::mkdir(d.file("ordner.itf").c_str(), 0700);
             return std::vector<std::string>{"-y", d.file("ordner.itf"), d.file("z.sqlite")};
         },
         "kann Transfer Datei <@/ordner.itf> nicht zum lesen \xC3\xB6"
         "ffnen",
         "(das ist ein Ordner)"},
        {"model file missing",
         [](const TempDir& d) {
             return std::vector<std::string>{"-y", "-m", d.file("fehlt.ili"),
                                             d.write("t.itf", sampleTransfer()),
                                             d.file("z.sqlite")};
         },
         "Kann INTERLIS-Datenmodell Datei <@/fehlt.ili> nicht zum lesen \xC3\xB6"
         "ffnen",
         "existiert nicht"},
        {"model path is a folder",
         [](const TempDir& d) {
             ::mkdir(d.file("modell.ili").c_str(), 0700);
             return std::vector<std::string>{"-y", "-m", d.file("modell.ili"),
                                             d.write("t.itf", sampleTransfer()),
                                             d.file("z.sqlite")};
         },
         "Kann INTERLIS-Datenmodell Datei <@/modell.ili> nicht", "(das ist ein Ordner)"},
        {"protocol file is a folder",
         [](const TempDir& d) {
             d.write("M.ili", sampleModel());
             ::mkdir(d.file("t.log").c_str(), 0700);
             return std::vector<std::string>{"-y", d.write("t.itf", sampleTransfer()),
                                             d.file("z.sqlite")};
         },
         "kann Protokolldatei <@/t.log> nicht zum schreiben oeffnen", "(das ist ein Ordner)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ChildResult run = runChild(KOLVARI_PROGRAM, c.prepare(dir));
        expectClearFailure(run, withFolder(c.message, dir.path()), c.reason);
    }
}

// Someone who may write into the transfer file's folder plants links, pipes or lookalike names
// where the run will write; or the user's own names make a written file one the run reads. The
// run refuses (status 2, naming the file and why), and the file at the other end stays as it
// was: nothing is emptied, written, or waited for.
TEST(UnusablePaths, AWrittenFileIsNeverALinkAPipeOrAFileTheRunReads) {
    const std::string kept = "wertvolle Daten\n";
    struct LinkCase {
        const char* name;
        // Prepares the folder (the victim "opfer" holds `kept`) and returns the arguments.
        std::function<std::vector<std::string>(const TempDir&)> prepare;
        int status;
        std::string message;  // the start of standard error, "@" for the folder
        std::string reason;
        const char* untouched;  // the file that must still hold what it held
    };
    const std::string link = "das ist ein symbolischer Link";
    const std::string noFile = "das ist keine gew\xC3\xB6hnliche Datei";
    const std::string protocol =
        "Kolvari: kann Protokolldatei <@/t.log> nicht zum schreiben oeffnen (";
    auto transfer = [](const TempDir& d, const std::string& name = "t.itf") {
        d.write("M.ili", sampleModel());
        return d.write(name, sampleTransfer());
    };
    const LinkCase cases[] = {
        {"protocol is a link to another file",
         [&](const TempDir& d) {
             ::symlink(d.file("opfer").c_str(), d.file("t.log").c_str());
             return std::vector<std::string>{"-y", transfer(d), d.file("z.sqlite")};
         },
         2, protocol, link, "opfer"},
        {"protocol is a link that leads nowhere yet",
         [&](const TempDir& d) {
             ::symlink(d.file("neu").c_str(), d.file("t.log").c_str());
             return std::vector<std::string>{"-y", transfer(d), d.file("z.sqlite")};
         },
         2, protocol, link, "opfer"},
        {"protocol is a pipe",
         [&](const TempDir& d) {
             ::mkfifo(d.file("t.log").c_str(), 0600);
             return std::vector<std::string>{"-y", transfer(d), d.file("z.sqlite")};
         },
         2, protocol, noFile, "opfer"},
        {"protocol is the transfer file (x.log)",
         [&](const TempDir& d) {
             return std::vector<std::string>{"-y", transfer(d, "t.log"), d.file("z.sqlite")};
         },
         2, protocol, "das ist die Transferdatei selbst", "t.log"},
        {"protocol is a hard link to the transfer file",
         [&](const TempDir& d) {
             ::link(transfer(d).c_str(), d.file("t.log").c_str());
             return std::vector<std::string>{"-y", d.file("t.itf"), d.file("z.sqlite")};
         },
         2, protocol, "das ist die Transferdatei selbst", "t.itf"},
        {"protocol is the model file given",
         [&](const TempDir& d) {
             d.write("t.log", sampleModel());
             return std::vector<std::string>{"-y", "-m", d.file("t.log"), transfer(d),
                                             d.file("z.sqlite")};
         },
         2, protocol, "das ist die Modelldatei selbst", "t.log"},
        {"protocol is the model file the header names",
         [&](const TempDir& d) {
             d.write("t.log", sampleModel());
             std::string t = sampleTransfer();
             t.replace(t.find("MTID M\n"), 7, "MTID t.log\n");
             return std::vector<std::string>{"-y", d.write("t.itf", t), d.file("z.sqlite")};
         },
         2, protocol, "das ist die Modelldatei selbst", "t.log"},
        {"protocol is the target",
         [&](const TempDir& d) {
             return std::vector<std::string>{"-y", transfer(d), d.write("t.log", "eine Datenbank")};
         },
         2, protocol, "das ist die Zieldatenbank selbst", "t.log"},
        {"target is a link to another file",
         [&](const TempDir& d) {
             ::symlink(d.file("opfer").c_str(), d.file("z.sqlite").c_str());
             return std::vector<std::string>{"-y", transfer(d), d.file("z.sqlite")};
         },
         2,
         "Kolvari: Datenbank <@/z.sqlite> kann nicht ge\xC3\xB6"
         "ffnet werden: " +
             link,
         link, "opfer"},
        {"target is a link that leads nowhere yet",
         [&](const TempDir& d) {
             ::symlink(d.file("neu.sqlite").c_str(), d.file("z.sqlite").c_str());
             return std::vector<std::string>{"-y", transfer(d), d.file("z.sqlite")};
         },
         2,
         "Kolvari: Datenbank <@/z.sqlite> kann nicht ge\xC3\xB6"
         "ffnet werden: " +
             link,
         link, "opfer"},
        {"target is a pipe",
         [&](const TempDir& d) {
             ::mkfifo(d.file("z.sqlite").c_str(), 0600);
             return std::vector<std::string>{"-y", transfer(d), d.file("z.sqlite")};
         },
         2,
         "Kolvari: Datenbank <@/z.sqlite> kann nicht ge\xC3\xB6"
         "ffnet werden: " +
             noFile,
         noFile, "opfer"},
        {"trace file is a link to another file",
         [&](const TempDir& d) {
             ::symlink(d.file("opfer").c_str(), d.file("spur.txt").c_str());
             return std::vector<std::string>{"-y", "--trace=" + d.file("spur.txt"), transfer(d),
                                             d.file("z.sqlite")};
         },
         64, "kolvari: kann Ablaufprotokoll <@/spur.txt> nicht anlegen", link, "opfer"},
        // Opening the trace empties its file: never one the run reads or writes otherwise.
        {"trace file is the transfer file",
         [&](const TempDir& d) {
             return std::vector<std::string>{"-y", "--trace=" + d.file("t.itf"), transfer(d),
                                             d.file("z.sqlite")};
         },
         64, "kolvari: kann Ablaufprotokoll <@/t.itf> nicht anlegen",
         "das ist die Transferdatei selbst", "t.itf"},
        {"trace file is the model file",
         [&](const TempDir& d) {
             std::string t = transfer(d);
             return std::vector<std::string>{"-y", "--trace=" + d.file("M.ili"), t,
                                             d.file("z.sqlite")};
         },
         64, "kolvari: kann Ablaufprotokoll <@/M.ili> nicht anlegen",
         "das ist die Modelldatei selbst", "M.ili"},
        {"trace file is the target",
         [&](const TempDir& d) {
             return std::vector<std::string>{"-y", "--trace=" + d.file("z.sqlite"), transfer(d),
                                             d.write("z.sqlite", "eine Datenbank")};
         },
         64, "kolvari: kann Ablaufprotokoll <@/z.sqlite> nicht anlegen",
         "das ist die Zieldatenbank selbst", "z.sqlite"},
        {"trace file is the protocol",
         [&](const TempDir& d) {
             return std::vector<std::string>{"-y", "--trace=" + d.file("t.log"), transfer(d),
                                             d.file("z.sqlite")};
         },
         64, "kolvari: kann Ablaufprotokoll <@/t.log> nicht anlegen",
         "das ist die Protokolldatei selbst", "opfer"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("opfer", kept);
        std::vector<std::string> args = c.prepare(dir);
        const std::string before = readFile(dir.file(c.untouched));
        ChildLimits limits;
        limits.killAfterMs = 30000;  // a run that waits on a pipe has failed
        ChildResult run = runChild(KOLVARI_PROGRAM, args, limits);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err.rfind(withFolder(c.message, dir.path()), 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(readFile(dir.file("opfer")), kept);
        EXPECT_EQ(readFile(dir.file(c.untouched)), before);
        struct stat st;
        EXPECT_NE(::lstat(dir.file("neu").c_str(), &st), 0);
        EXPECT_NE(::lstat(dir.file("neu.sqlite").c_str(), &st), 0);
    }
}

// A write-protected folder: the protocol beside the transfer file, or the target in it.
TEST(UnusablePaths, WriteProtectedFolderIsNamedWithItsReason) {
    TempDir dir;
    ReadOnlyFolder folder(dir.file("nurlesen"));
    const std::string ro = dir.file("nurlesen");
    {
        FILE* f = std::fopen((ro + "/M.ili").c_str(), "wb");
        if (f) {
            std::string m = sampleModel();
            std::fwrite(m.data(), 1, m.size(), f);
            std::fclose(f);
        }
        f = std::fopen((ro + "/t.itf").c_str(), "wb");
        if (f) {
            std::string t = sampleTransfer();
            std::fwrite(t.data(), 1, t.size(), f);
            std::fclose(f);
        }
    }
    folder.seal();
    if (!folder.usable()) GTEST_SKIP() << folder.why();
    const std::string denied = "keine Berechtigung", readOnly = "schreibgesch\xC3\xBCtzt";

    // The protocol file cannot be made beside the transfer file.
    ChildResult protocol = runChild(KOLVARI_PROGRAM, {"-y", ro + "/t.itf", dir.file("z.sqlite")});
    EXPECT_EQ(protocol.status, 2) << protocol.err;
    EXPECT_EQ(
        protocol.err.rfind(
            "Kolvari: kann Protokolldatei <" + ro + "/t.log> nicht zum schreiben oeffnen (", 0),
        0u)
        << protocol.err;
    EXPECT_TRUE(protocol.err.find(denied) != std::string::npos ||
                protocol.err.find(readOnly) != std::string::npos)
        << protocol.err;

    // The target cannot be made in the folder.
    dir.write("M.ili", sampleModel());
    const std::string transfer = dir.write("t.itf", sampleTransfer());
    ChildResult target = runChild(KOLVARI_PROGRAM, {"-y", transfer, ro + "/z.sqlite"});
    EXPECT_EQ(target.status, 2) << target.err;
    EXPECT_EQ(target.err.rfind("Kolvari: Datenbank <" + ro + "/z.sqlite>", 0), 0u) << target.err;
    EXPECT_TRUE(target.err.find(denied) != std::string::npos ||
                target.err.find(readOnly) != std::string::npos)
        << target.err;
}

// Permission bits only stop someone other than root.
TEST(UnusablePaths, UnreadableTransferAndModelAreNamedWithTheirReason) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file whatever its permission bits";
    TempDir dir;
    const std::string model = dir.write("M.ili", sampleModel());
    const std::string transfer = dir.write("t.itf", sampleTransfer());
    ::chmod(transfer.c_str(), 0);
    ChildResult run = runChild(KOLVARI_PROGRAM, {"-y", transfer, dir.file("z.sqlite")});
    expectClearFailure(run,
                       "kann Transfer Datei <" + transfer +
                           "> nicht zum lesen \xC3\xB6"
                           "ffnen",
                       "(keine Berechtigung)");
    ::chmod(transfer.c_str(), 0600);
    ::chmod(model.c_str(), 0);
    run = runChild(KOLVARI_PROGRAM, {"-y", "-m", model, transfer, dir.file("z2.sqlite")});
    expectClearFailure(run, "Kann INTERLIS-Datenmodell Datei <" + model + "> nicht zum lesen",
                       "(keine Berechtigung)");
}

}  // namespace
