// Files the run cannot use: a target that is a folder, no database, or under a file or a
// write-protected folder; a transfer file or model that cannot be read; a protocol that cannot
// be written. Each ends the run with status 2 and one German message that names the file and
// says why, and nothing crashes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
