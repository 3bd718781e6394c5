// The main window's and the options dialog's handlers, driven through a recording front end and
// fake controls, without any display.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <new>

#include "RecordingUi.h"
#include "TempDir.h"
#include "ui/Argumente.h"
#include "ui/DlgAbout.h"
#include "ui/Optionen.h"

namespace {

// A short header with both values the dialog reads from it: the description "Erste Datei" on the
// line after SCNT and the model name "M" on the MTID line.
const char* const kHeader = "SCNT\nErste Datei\n////\nMTID M\n";

// The handlers' front end: it records what they ask and shows no progress window.
struct WindowlessUi : RecordingUi {
    // failCreate makes the progress dialog's Create fail, so a run started by these tests has to
    // carry on without its window.
    WindowlessUi() { failCreate = true; }
    // Set: the question before replacing data fails as a full memory would.
    bool confirm(const std::string& text) override {
        // The exception starts inside the front end, in the middle of a run, so the handlers meet
        // it without memory really running out.
        if (outOfMemory) throw std::bad_alloc();
        return RecordingUi::confirm(text);
    }
    bool outOfMemory = false;
};

// The main window's three fields.
struct FakeFields : Argumente::View {
    explicit FakeFields(Argumente& d) : dialog(d) {}
    void toControls() override {
        // The counters tell a refresh that shows the same values from no refresh at all, which
        // comparing the texts could not.
        ++shown;
        target = dialog.m_databaseFile;
        description = dialog.m_description;
        transfer = dialog.m_transferFile;
    }
    void toMembers() override {
        ++taken;
        dialog.m_databaseFile = target;
        dialog.m_description = description;
        dialog.m_transferFile = transfer;
    }
    Argumente& dialog;
    std::string target, description, transfer;
    int shown = 0, taken = 0;
};

// The member order matters: the dialog holds the front end and the fields hold the dialog, so each
// is built after what it refers to and destroyed before it.
struct MainDialog : ::testing::Test {
    WindowlessUi ui;
    Argumente dialog{ui};
    FakeFields fields{dialog};
    TempDir dir;
    void SetUp() override { dialog.attach(&fields); }
    std::string chooseTransfer(const std::string& path) {
        // The answer is queued first because the handler opens the picker at once; with an empty
        // queue the picker counts as cancelled.
        ui.answers.push_back(path);
        dialog.OnTransferFile();
        return path;
    }
};

}  // namespace

TEST_F(MainDialog, ChoosingATransferFileProposesTheTargetAndShowsTheDescription) {
    struct Case {
        const char* file;
        const char* target;
    } cases[] = {
        {"bsp.itf", "bsp.sqlite"},
        {"bsp.teil1.itf", "bsp.sqlite"},  // cut at the first "." of the file name
        {"ohne", "ohne.sqlite"},
    };
    // One dialog goes through all cases, so each round also shows that a new choice replaces the
    // target proposed for the one before.
    for (const Case& c : cases) {
        std::string itf = chooseTransfer(dir.write(c.file, kHeader));
        EXPECT_EQ(dialog.m_transferFile, itf);
        EXPECT_EQ(dialog.m_databaseFile, dir.file(c.target)) << c.file;
        EXPECT_EQ(dialog.m_description, "Erste Datei");
        EXPECT_EQ(dialog.m_header.modelName, "M");
        // The fields show it all.
        EXPECT_EQ(fields.transfer, itf);
        EXPECT_EQ(fields.target, dir.file(c.target));
        EXPECT_EQ(fields.description, "Erste Datei");
    }
    const ui::FilePicker& request = ui.requests.back();
    EXPECT_EQ(request.filter, "Interlis-Transferdatei (*.itf)|*.itf||");
    EXPECT_EQ(request.defaultExtension, ".itf");
    // Still empty on the third request: the picker for the transfer file does not start from the
    // file chosen earlier.
    EXPECT_EQ(request.initialFile, "");
    EXPECT_TRUE(request.mustExist);
    EXPECT_TRUE(ui.warnings.empty());
}

TEST_F(MainDialog, ACancelledPickerWithoutAFileChangesNothing) {
    dialog.OnTransferFile();
    // The request is recorded even though it was cancelled, which proves that the picker did open.
    EXPECT_EQ(ui.requests.size(), 1u);
    EXPECT_EQ(dialog.m_databaseFile, "");
    EXPECT_EQ(fields.shown, 0);
}

// A cancelled picker after a choice changes nothing either: the target picked or typed since
// stays (a run would otherwise write where the user never chose), and so do the fields.
TEST_F(MainDialog, ACancelledPickerAfterAChoiceKeepsTheTarget) {
    std::string itf = chooseTransfer(dir.write("a.itf", kHeader));
    dialog.m_databaseFile = "/anders/gewaehlt.sqlite";
    // The same path now holds another description. Had the cancelled picker led to a second read
    // of the header, "Neu beschrieben" would show up in the member.
    dir.write("a.itf", "SCNT\nNeu beschrieben\n////\n");
    const int shown = fields.shown;
    dialog.OnTransferFile();  // cancelled
    EXPECT_EQ(ui.requests.size(), 2u);
    EXPECT_EQ(dialog.m_transferFile, itf);
    EXPECT_EQ(dialog.m_databaseFile, "/anders/gewaehlt.sqlite");
    EXPECT_EQ(dialog.m_description, "Erste Datei");
    EXPECT_EQ(fields.shown, shown);
}

TEST_F(MainDialog, AFileWithoutDescriptionKeepsThePreviousOneBecauseTheHeaderIsReused) {
    chooseTransfer(dir.write("a.itf", kHeader));
    // This file starts at MTID and has no SCNT part, so reading it sets no description and the one
    // from a.itf stays in the reused header.
    std::string second = chooseTransfer(dir.write("b.itf", "MTID N\nENDE\n"));
    EXPECT_EQ(dialog.m_transferFile, second);
    EXPECT_EQ(dialog.m_description, "Erste Datei");
    EXPECT_EQ(fields.description, "Erste Datei");
}

TEST_F(MainDialog, AnUnreadableHeaderKeepsTheChoiceAndWarns) {
    chooseTransfer(dir.write("a.itf", kHeader));
    // file() only joins the path and creates nothing, so opening the header fails.
    std::string gone = dir.file("weg.itf");  // picked, then removed before it was read
    chooseTransfer(gone);
    EXPECT_EQ(dialog.m_transferFile, gone);
    // The target comes from the file name alone, so it is proposed even when the header cannot be
    // read; the description still comes from a.itf.
    EXPECT_EQ(dialog.m_databaseFile, dir.file("weg.sqlite"));
    EXPECT_EQ(dialog.m_description, "Erste Datei");
    EXPECT_EQ(fields.transfer, gone);
    ASSERT_EQ(ui.warnings.size(), 1u);
    EXPECT_EQ(ui.warnings[0], "Die Beschreibung der Transferdatei <" + gone +
                                  "> kann nicht gelesen werden: open <" + gone + "> failed");
}

TEST_F(MainDialog, TheTargetPickerStartsFromTheMemberNotFromTypedText) {
    chooseTransfer(dir.write("a.itf", kHeader));
    // Typed into the field only: the member still holds the proposed a.sqlite, and that is where
    // the picker has to start.
    fields.target = "/getippt/ohne/Austausch.sqlite";
    ui.answers.push_back("/gewaehlt/ziel.sqlite");
    dialog.OnTargetFile();
    const ui::FilePicker& request = ui.requests.back();
    EXPECT_EQ(request.initialFile, dir.file("a.sqlite"));
    // Both kinds of file target, the kind of the target so far first.
    EXPECT_EQ(request.filter,
              "SQLite-Datenbank (*.sqlite)|*.sqlite|GeoPackage mit Kartenebenen (*.gpkg)|*.gpkg||");
    EXPECT_EQ(request.defaultExtension, ".sqlite");
    // A target need not exist yet, unlike a transfer file.
    EXPECT_FALSE(request.mustExist);
    EXPECT_TRUE(request.hideReadOnly);
    // The handler never took the fields over, so the typed path is simply replaced by the picked
    // one.
    EXPECT_EQ(fields.taken, 0);
    EXPECT_EQ(dialog.m_databaseFile, "/gewaehlt/ziel.sqlite");
    EXPECT_EQ(fields.target, "/gewaehlt/ziel.sqlite");

    int shown = fields.shown;
    dialog.OnTargetFile();  // cancelled
    EXPECT_EQ(dialog.m_databaseFile, "/gewaehlt/ziel.sqlite");
    EXPECT_EQ(fields.shown, shown);

    // The upper-case ending checks that the kind of target is recognised whatever its case:
    // GeoPackage now comes first in the filter and gives the default extension.
    dialog.m_databaseFile = "/karte/ziel.GPKG";
    ui.answers.push_back("/karte/neu.gpkg");
    dialog.OnTargetFile();
    EXPECT_EQ(ui.requests.back().filter,
              "GeoPackage mit Kartenebenen (*.gpkg)|*.gpkg|SQLite-Datenbank (*.sqlite)|*.sqlite||");
    EXPECT_EQ(ui.requests.back().defaultExtension, ".gpkg");
    EXPECT_EQ(dialog.m_databaseFile, "/karte/neu.gpkg");
}

TEST_F(MainDialog, OkTakesTheFieldsBeforeTheRun) {
    dialog.m_transferFile = "/vorher/gesetzt.itf";
    // Member and field differ on purpose. OnOK copies the empty field over the member before the
    // run, so the run finds no transfer file and warns; a run on the old member would not give
    // this warning.
    fields.transfer = "";  // what the field holds
    dialog.OnOK();
    EXPECT_EQ(fields.taken, 1);
    ASSERT_EQ(ui.warnings.size(), 1u);
    // The message texts hold one byte for each umlaut: \xFC is ü and \xE4 is ä.
    EXPECT_EQ(ui.warnings[0], "Sie m\xFCssen eine Interlis-Transferdatei ausw\xE4hlen");
}

TEST_F(MainDialog, TheOptionsYieldTheModelFileOnlyOnOkWithAChosenFile) {
    struct Case {
        const char* name;
        bool ok;
        int choice;
        const char* file;
        const char* model;
    } cases[] = {
        {"chosen file, OK", true, 1, "/m/M.ili", "/m/M.ili"},
        {"chosen but empty field, OK: automatic", true, 1, "", ""},
        {"automatic with a file left in the field, OK", true, 0, "/m/M.ili", ""},
        {"Abbrechen keeps the model file", false, 1, "/m/anders.ili", "/vorher.ili"},
    };
    for (const Case& c : cases) {
        // Set anew in each round, so that the result of one case cannot pass for that of the next.
        dialog.m_modelFile = "/vorher.ili";
        // The callback plays the user in the options dialog: it edits the members and returns true
        // for OK or false for Abbrechen.
        ui.options = [&](Optionen& o) {
            EXPECT_EQ(o.m_file, "/vorher.ili") << c.name;  // opens on the model in effect
            o.OnInitDialog();
            // OnInitDialog selects kChosen because the file is not empty; the case then overrides
            // both choice and file.
            EXPECT_EQ(o.m_choice, Optionen::kChosen) << c.name;
            o.m_choice = c.choice;
            o.m_file = c.file;
            return c.ok;
        };
        dialog.OnOptionen();
        // The file counts only with OK and choice 1. With choice 0 the path left in the field is
        // ignored and the model becomes empty, which means automatic.
        EXPECT_EQ(dialog.m_modelFile, c.model) << c.name;
    }
    EXPECT_EQ(ui.optionsShown, 4);
}

TEST_F(MainDialog, TheOptionsShowAndKeepTheServerSchemaAndLayers) {
    dialog.m_schema = "av";
    dialog.m_postgis = true;
    dialog.m_check = true;
    // First round: every value is changed and then cancelled, so the main dialog must still hold
    // "av", true and true afterwards.
    ui.options = [&](Optionen& o) {
        // Unlike the model file, the schema, the layers and the value check are shown again.
        EXPECT_EQ(o.m_schema, "av");
        EXPECT_TRUE(o.m_postgis);
        EXPECT_TRUE(o.m_check);
        o.OnInitDialog();
        o.m_schema = "geo";
        o.m_postgis = false;
        o.m_check = false;
        return false;  // Abbrechen
    };
    dialog.OnOptionen();
    EXPECT_EQ(dialog.m_schema, "av");
    EXPECT_TRUE(dialog.m_postgis);
    EXPECT_TRUE(dialog.m_check);
    // Second round: the same changes, this time confirmed, have to arrive in the main dialog.
    ui.options = [&](Optionen& o) {
        o.OnInitDialog();
        o.m_schema = "geo";
        o.m_postgis = false;
        o.m_check = false;
        return true;
    };
    dialog.OnOptionen();
    EXPECT_EQ(dialog.m_schema, "geo");
    EXPECT_FALSE(dialog.m_postgis);
    EXPECT_FALSE(dialog.m_check);
}

TEST_F(MainDialog, CaptionAboutEntryAndSystemCommands) {
    EXPECT_EQ(dialog.caption(), "Kolvari");
    // The literal is split after \xFC because a hex escape takes in all hex digits that follow,
    // and the "be" of "ber" would be read as part of it.
    EXPECT_EQ(dialog.aboutEntry(),
              "Inf&o \xFC"
              "ber Kolvari...");
    EXPECT_TRUE(dialog.OnSysCommand(Argumente::IDM_ABOUTBOX));
    EXPECT_TRUE(dialog.OnSysCommand(Argumente::IDM_ABOUTBOX | 0x3));  // low bits do not count
    EXPECT_FALSE(dialog.OnSysCommand(0xF060));                        // left to the platform
    // Two entries, one for each of the accepted commands; the refused one opened nothing.
    EXPECT_EQ(ui.about, std::vector<std::string>(2,
                                                 "Info \xFC"
                                                 "ber Kolvari"));
    dialog.OnHelp();
    EXPECT_EQ(ui.help, std::vector<ui::HelpTopic>{ui::HelpTopic::Main});
    dialog.OnInitDialog();
    EXPECT_EQ(fields.shown, 1);
}

namespace {
// Stands in for the options dialog's controls. Tests set `choice` and `file` as a user would, and
// the dialog sees them only once it calls toMembers().
struct FakeOptionsControls : Optionen::View {
    explicit FakeOptionsControls(Optionen& d) : dialog(d) {}
    void toControls() override {
        ++shown;
        choice = dialog.m_choice;
        file = dialog.m_file;
    }
    void toMembers() override {
        dialog.m_choice = choice;
        dialog.m_file = file;
    }
    void setBrowseEnabled(bool e) override { browseEnabled = e; }
    void setFileReadOnly(bool r) override { fileReadOnly = r; }
    Optionen& dialog;
    int choice = -1, shown = 0;
    std::string file;
    // Both start as they should be for the automatic choice, so a test that expects them switched
    // on proves that the dialog did it.
    bool browseEnabled = false, fileReadOnly = true;
};
}  // namespace

TEST(OptionsDialog, StartsOnAutomaticAndSwitchesTheFileControls) {
    WindowlessUi ui;
    Optionen options(ui);
    FakeOptionsControls controls(options);
    options.attach(&controls);
    // Before OnInitDialog no button is selected; with an empty file it then settles on 0, the
    // automatic choice.
    EXPECT_EQ(options.m_choice, -1);
    options.OnInitDialog();
    EXPECT_EQ(controls.choice, 0);
    EXPECT_EQ(controls.file, "");

    controls.choice = 1;  // the user clicks "Datei auswählen"
    // The handler has to take the controls over first: only then does m_choice become 1 and the
    // browse button and the field open up.
    options.OnChoose();
    EXPECT_TRUE(controls.browseEnabled);
    EXPECT_FALSE(controls.fileReadOnly);
    EXPECT_EQ(options.m_choice, 1);

    controls.choice = 0;
    options.OnAutomatic();
    EXPECT_FALSE(controls.browseEnabled);
    EXPECT_TRUE(controls.fileReadOnly);

    // A handler whose button is not the selected one switches nothing.
    options.OnChoose();
    EXPECT_FALSE(controls.browseEnabled);
    EXPECT_TRUE(controls.fileReadOnly);
}

TEST(OptionsDialog, OpensOnAChosenModelWithItsFileControlsOn) {
    WindowlessUi ui;
    Optionen options(ui);
    FakeOptionsControls controls(options);
    options.attach(&controls);
    // Set before OnInitDialog, which derives the choice and the state of the file controls from
    // it.
    options.m_file = "/modelle/M.ili";
    options.OnInitDialog();
    EXPECT_EQ(controls.choice, Optionen::kChosen);
    EXPECT_EQ(controls.file, "/modelle/M.ili");
    EXPECT_TRUE(controls.browseEnabled);
    EXPECT_FALSE(controls.fileReadOnly);
    controls.choice = Optionen::kAutomatic;
    options.OnAutomatic();
    options.OnOK();
    // The path was never cleared from the field; modelFile() is empty because the choice is
    // automatic.
    EXPECT_EQ(options.modelFile(), "");
}

TEST(OptionsDialog, ThePickerFillsTheField) {
    WindowlessUi ui;
    Optionen options(ui);
    FakeOptionsControls controls(options);
    options.attach(&controls);
    options.OnInitDialog();
    controls.choice = 1;
    options.OnChoose();
    // OnBrowse writes the picked path to the member and then to the controls, and the selected
    // button stays on 1.
    ui.answers.push_back("/modelle/M.ili");
    options.OnBrowse();
    const ui::FilePicker& request = ui.requests.back();
    EXPECT_EQ(request.filter, "Interlis (*.ili)|*.ili||");
    EXPECT_EQ(request.defaultExtension, ".ili");
    EXPECT_EQ(request.initialFile, "");
    EXPECT_TRUE(request.mustExist);
    EXPECT_TRUE(request.hideReadOnly);
    EXPECT_EQ(controls.file, "/modelle/M.ili");
    EXPECT_EQ(controls.choice, 1);

    options.OnBrowse();  // cancelled
    EXPECT_EQ(options.m_file, "/modelle/M.ili");

    // Typed after the picking: OnOK takes the controls over once more, so the typed path wins over
    // the picked one.
    controls.file = "/getippt.ili";
    options.OnOK();
    EXPECT_EQ(options.modelFile(), "/getippt.ili");
    options.OnHelp();
    EXPECT_EQ(ui.help, std::vector<ui::HelpTopic>{ui::HelpTopic::Options});
}

TEST(AboutDialog, CaptionVersionAndNotice) {
    struct Case {
        const char* version;
        const char* notice;
        const char* versionField;
    } cases[] = {
        {"1.2.3", "Copyright (C) 2026 X", "Version 1.2.3"},
        {"", "", ""},  // values that cannot be read leave their fields empty
    };
    for (const Case& c : cases) {
        // The prefix "Version " is added only to a version that is not empty, so the second case
        // leaves the field blank instead of showing a bare prefix.
        DlgAbout about(c.version, c.notice);
        about.OnInitDialog();
        EXPECT_EQ(about.m_caption,
                  "Info \xFC"
                  "ber Kolvari");
        EXPECT_EQ(about.m_version, c.versionField);
        EXPECT_EQ(about.m_notice, c.notice);
    }
    // Without arguments the dialog uses the values built into the program. KOLVARI_VERSION must be
    // a string literal, since it is joined to the text before it at compile time.
    DlgAbout built;
    built.OnInitDialog();
    EXPECT_EQ(built.m_version, "Version " KOLVARI_VERSION);
    EXPECT_EQ(built.m_notice, KOLVARI_COPYRIGHT);
}

// The desktop program's arguments, as a file manager's "Open with" passes them.
TEST_F(MainDialog, TheArgumentsChooseTheTransferFileAndTarget) {
    const std::string itf = dir.write("bsp.itf", std::string(kHeader) + "ENDE\n");
    // `taken` is the expected return value. Where it is false, both fields must stay empty: a
    // refused argument list changes nothing, not even when its first entry is a good file.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool taken;
        std::string transfer, target, warning;
    } cases[] = {
        {"none", {}, true, "", "", ""},
        {"a transfer file", {itf}, true, itf, dir.file("bsp.sqlite"), ""},
        {"a transfer file and a target", {itf, "/ziel/x.sqlite"}, true, itf, "/ziel/x.sqlite", ""},
        {"a file that does not exist",
         {dir.file("weg.itf")},
         false,
         "",
         "",
         "Die Transferdatei <" + dir.file("weg.itf") + "> gibt es nicht"},
        {"a folder",
         {dir.path()},
         false,
         "",
         "",
         "Die Transferdatei <" + dir.path() + "> gibt es nicht"},
        {"an option", {"--hilfe"}, false, "", "", "Aufruf: kolvari-gui [TRANSFERDATEI [ZIEL]]"},
        {"three", {itf, "a", "b"}, false, "", "", "Aufruf: kolvari-gui [TRANSFERDATEI [ZIEL]]"},
    };
    for (const Case& c : cases) {
        // Each case gets its own dialog, because files taken in one would still stand in the
        // fields of the next.
        WindowlessUi fresh;
        Argumente main(fresh);
        FakeFields shown(main);
        main.attach(&shown);
        // An empty list is accepted too and shows no warning; a folder is refused with the same
        // text as a missing file.
        EXPECT_EQ(main.takeArguments(c.arguments), c.taken) << c.name;
        EXPECT_EQ(shown.transfer, c.transfer) << c.name;
        EXPECT_EQ(shown.target, c.target) << c.name;
        // An empty `warning` means that no warning at all may appear, not one with an empty text.
        EXPECT_EQ(fresh.warnings, c.warning.empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{c.warning})
            << c.name;
    }
    const std::string arg = itf;
    // Arguments go the same way as a picked file: the header is read and its description reaches
    // the fields.
    EXPECT_TRUE(dialog.takeArguments({arg}));
    EXPECT_EQ(fields.description, "Erste Datei");
}

TEST_F(MainDialog, TheModelInEffectIsShown) {
    EXPECT_EQ(dialog.modelText(), "automatisch aus dem Kopf der Transferdatei");
    ui.options = [&](Optionen& o) {
        o.OnInitDialog();
        o.m_choice = Optionen::kChosen;
        o.m_file = "/m/M.ili";
        return true;
    };
    // Counted from here, so that exactly one refresh after OK is proved, whatever was shown
    // before.
    const int before = fields.shown;
    dialog.OnOptionen();
    EXPECT_EQ(dialog.modelText(), "</m/M.ili>");
    EXPECT_EQ(fields.shown, before + 1);
}

// How a run's end reads in the main window.
TEST_F(MainDialog, TheOutcomeOfARunReadsInOneLine) {
    EXPECT_EQ(dialog.outcomeText(), "");
    dialog.doit();  // no transfer file: warned, nothing to report
    EXPECT_EQ(dialog.outcomeText(), "");

    // The dialog has no model file set, so the run has to find the model named by MTID M; it lies
    // in the folder of the transfer file.
    dir.write("M.ili",
              "TRANSFER T;\nMODEL M\nTOPIC T =\nTABLE A =\nName: TEXT*10;\nNO IDENT\nEND A;\n"
              "END T.\nEND M.\nFORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = DEFAULT, "
              "CONTINUE = DEFAULT;\nTID = ANY;\nEND.\n");
    // `objects` completes the file from the table on. The third case lacks ETAB to ENDE: its two
    // objects still count, and the early end is reported as one error.
    struct Case {
        const char* name;
        std::string objects;
        const char* start;
    } cases[] = {
        {"clean, one object", "OBJE 1 a\nETAB\nETOP\nEMOD\nENDE\n",
         "Konvertierung ohne Fehler beendet: 1 Objekt aus 1 Tabelle in "},
        {"clean, two objects", "OBJE 1 a\nOBJE 2 b\nETAB\nETOP\nEMOD\nENDE\n",
         "Konvertierung ohne Fehler beendet: 2 Objekte aus 1 Tabelle in "},
        {"cut off before its end", "OBJE 1 a\nOBJE 2 b\n",
         "Konvertierung beendet, 1 Fehler im Protokoll: 2 Objekte aus 1 Tabelle in "},
    };
    for (const Case& c : cases) {
        dialog.m_transferFile =
            dir.write("a.itf", "SCNT\n////\nMTID M\nMODL M\nTOPI T\nTABL A\n" + c.objects);
        dialog.m_databaseFile = dir.file("a.sqlite");
        // Removes the target of the round before, so that the run does not meet an existing file
        // and ask about replacing it.
        std::remove(dialog.m_databaseFile.c_str());
        dialog.doit();
        const std::string text = dialog.outcomeText();
        // rfind with position 0 tests whether the text starts this way. The duration differs from
        // run to run, so only what stands before it and the closing " s" are compared.
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << c.name << ": " << text;
        EXPECT_EQ(text.substr(text.size() - 2), " s") << c.name;
        EXPECT_EQ(dialog.summary().protocolFile, dir.file("a.log"));
    }

    // This file was never created. A run that fails to open it reports the error text itself
    // instead of counts and a duration.
    dialog.m_transferFile = dir.file("weg.itf");
    std::remove(dialog.m_databaseFile.c_str());
    dialog.doit();
    EXPECT_EQ(dialog.outcomeText().rfind("kann Transfer Datei <" + dialog.m_transferFile + ">", 0),
              0u)
        << dialog.outcomeText();
}

namespace {

// Memory running out ends the run like any failure, said in German.
TEST_F(MainDialog, OutOfMemoryEndsTheRunWithAGermanMessage) {
    dialog.m_transferFile = dir.write("t.itf", kHeader);
    // The target exists, though empty, so the run asks before replacing it, and that question is
    // where the bad_alloc is thrown.
    dialog.m_databaseFile = dir.write("t.sqlite", "");
    ui.outOfMemory = true;
    dialog.doit();
    // The exception must not leave doit(): the run ends as Failed with a single error message.
    EXPECT_EQ(dialog.outcome(), Argumente::Outcome::Failed);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find("zu wenig Arbeitsspeicher"), std::string::npos) << ui.errors[0];
}

}  // namespace
