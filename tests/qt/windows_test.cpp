// The windows one by one: their texts, ids and states, and what their buttons do.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>

#include "QtTestSupport.h"
#include "ui/CProgressDlg.h"
#include "ui/DlgEditLine.h"
#include "ui/Optionen.h"
#include "ui/qt/EditLineWindow.h"
#include "ui/qt/OptionenWindow.h"

namespace {
// A text as shown: without the "&" that marks its Alt key.
QString shown(QString text) { return text.remove(QLatin1Char('&')); }

// The search is recursive, so labels inside group boxes and other nested widgets are found too.
// Texts come back without their Alt marks, so callers compare plain words.
QStringList labels(QWidget* window) {
    QStringList texts;
    for (QLabel* label : window->findChildren<QLabel*>()) texts << shown(label->text());
    return texts;
}

// An expected button: the id under which control() finds it and its text without the Alt mark.
struct ButtonText {
    int id;
    const char* text;  // UTF-8
};

// Compares texts without their "&", so a changed Alt key does not fail here. A button that is not
// found is skipped before its text is read; a text that differs is reported with the button's id.
void expectButtons(QWidget* window, std::initializer_list<ButtonText> buttons) {
    for (const ButtonText& b : buttons) {
        auto* button = control<QAbstractButton>(window, b.id);
        if (button) {
            EXPECT_EQ(shown(button->text()), utf8(b.text)) << b.id;
        }
    }
}

// False as well when the window has no push button with this id, so a missing button fails an
// EXPECT_TRUE instead of crashing the test.
bool isDefault(QWidget* window, int id) {
    auto* button = control<QPushButton>(window, id);
    return button && button->isDefault();
}
}  // namespace

TEST_F(MainWindowTest, ShowsItsLabelsFieldsAndButtons) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kolvari"));
    QStringList texts = labels(&window);
    for (const char* label : {"INTERLIS-Transferdatei", "OpenGIS-Datei", "Beschreibung"})
        EXPECT_TRUE(texts.contains(utf8(label))) << label;
    expectButtons(&window, {{1023, "..."},
                            {1004, "..."},
                            {1, "OK"},
                            {2, "Abbrechen"},
                            {1011, "Optionen..."},
                            {9, "Hilfe"}});
    EXPECT_TRUE(isDefault(&window, 1));
    // The transfer file comes in through the picker or a drop, so its field 1005 takes no typing.
    // The target in 1003 may be typed.
    EXPECT_TRUE(control<QLineEdit>(&window, 1005)->isReadOnly());
    EXPECT_FALSE(control<QLineEdit>(&window, 1003)->isReadOnly());
    EXPECT_TRUE(control<QPlainTextEdit>(&window, 1006)->isReadOnly());
    for (int id : {1005, 1003, 1006}) EXPECT_EQ(text(id), QString()) << id;

    // The About entry: in the window's context menu and on a small button.
    EXPECT_EQ(window.contextMenuPolicy(), Qt::ActionsContextMenu);
    // An assertion rather than an expectation, because the next line reads the first action and
    // must not run on an empty list.
    ASSERT_EQ(window.actions().size(), 1);
    // The literal is cut after \xBC because the following b is a hex digit and would otherwise be
    // read into the escape.
    EXPECT_EQ(window.actions()[0]->text(), utf8("Inf&o \xC3\xBC"
                                                "ber Kolvari..."));
    EXPECT_NE(control<QToolButton>(&window, Argumente::IDM_ABOUTBOX), nullptr);
}

TEST_F(MainWindowTest, ChoosingATransferFileFillsTheFields) {
    std::string itf = sample("bsp.teil1.itf");
    chooseTransfer(itf);
    EXPECT_EQ(text(1005), kvqt::toQ(itf));
    // The proposed target drops everything from the first dot of the file name: bsp.teil1.itf
    // gives bsp.sqlite, not bsp.teil1.sqlite. It lies in the folder of the transfer file.
    EXPECT_EQ(text(1003), kvqt::toQ(dir.file("bsp.sqlite")));
    EXPECT_EQ(text(1006), utf8("Testdaten f\xC3\xBCr Kolvarizweite Zeile"));

    // The same file chosen again reads its header again.
    dir.write("bsp.teil1.itf", "SCNT\nNeue Beschreibung\n////\nMTID M\n");
    chooseTransfer(itf);
    EXPECT_EQ(text(1005), kvqt::toQ(itf));
    EXPECT_EQ(text(1006), QStringLiteral("Neue Beschreibung"));

    // A file without description block leaves the previous description: the header is reused.
    std::string bare = dir.write("ohne.itf", "MTID M\nMODL M\n");
    chooseTransfer(bare);
    EXPECT_EQ(text(1005), kvqt::toQ(bare));
    EXPECT_EQ(text(1003), kvqt::toQ(dir.file("ohne.sqlite")));
    EXPECT_EQ(text(1006), QStringLiteral("Neue Beschreibung"));
}

TEST_F(MainWindowTest, AnUnreadableTransferFileWarnsAndStaysChosen) {
    std::string gone = dir.file("weg.itf");
    // The script has to exist before the file is chosen: the box is modal, and the call that opens
    // it returns once the handler has clicked it away.
    ModalScript script({[&](QWidget* box) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(box)->icon(), QMessageBox::Warning);
        EXPECT_NE(boxText(box).find("<" + gone + ">"), std::string::npos);
        clickButton(box, QStringLiteral("OK"));
    }});
    chooseTransfer(gone);
    EXPECT_TRUE(script.done());
    // The warning does not undo the choice: the path stays in the field and the target is still
    // derived from it, weg.itf giving weg.sqlite.
    EXPECT_EQ(text(1005), kvqt::toQ(gone));
    EXPECT_EQ(text(1003), kvqt::toQ(dir.file("weg.sqlite")));
    EXPECT_TRUE(window.isEnabled());
}

TEST_F(MainWindowTest, TheTargetPickerStartsFromTheLastExchangeAndShowsItsChoice) {
    chooseTransfer(sample());
    QLineEdit* target = control<QLineEdit>(&window, 1003);
    target->clear();
    // Typed after the transfer file was chosen, so the field now differs from the name the dialog
    // last put there. The picker is expected to start from sample.sqlite, not from this text.
    QTest::keyClicks(target, QStringLiteral("getippt.sqlite"));
    // The picker's answer carries ä as the single byte E4. The field must show the same letter,
    // which the expectation below writes in UTF-8 as C3 A4.
    ui.answers.push_back("/gew\xE4hlt/ziel.sqlite");
    click(&window, 1004);
    const ui::FilePicker& request = ui.requests.back();
    EXPECT_EQ(request.initialFile, dir.file("sample.sqlite"));
    // The filter is a row of label|pattern pairs closed by "||"; here two kinds of target are
    // offered, SQLite first.
    EXPECT_EQ(request.filter,
              "SQLite-Datenbank (*.sqlite)|*.sqlite|GeoPackage mit Kartenebenen (*.gpkg)|*.gpkg||");
    EXPECT_EQ(text(1003), utf8("/gew\xC3\xA4hlt/ziel.sqlite"));
}

// A cancelled picker changes nothing: a target typed into the field stays, whichever picker
// was cancelled.
TEST_F(MainWindowTest, ACancelledPickerKeepsATypedTarget) {
    chooseTransfer(sample());
    QLineEdit* target = control<QLineEdit>(&window, 1003);
    const std::string typed = dir.file("getippt.sqlite");
    for (int picker : {1004, 1023}) {
        SCOPED_TRACE(picker);
        // keyClicks adds to what is in the field, so the text left by the choice or by the
        // previous round has to go first.
        target->clear();
        QTest::keyClicks(target, kvqt::toQ(typed));
        // An empty path is how a picker reports that it was cancelled. The field must then not be
        // refilled from the name the dialog last derived.
        ui.answers.push_back("");  // cancelled
        click(&window, picker);
        EXPECT_EQ(text(1003), kvqt::toQ(typed));
    }
}

// The request's filter string becomes Qt name filters. "Modelle|*.ili;*.ILI" turns into "Modelle
// (*.ili *.ILI)", while a label that already ends in its pattern is not given it twice. The
// default suffix loses its dot. The fourth member decides the mode: true asks for an existing
// file, false lets a new name through.
TEST(FilePicker, FollowsTheRequest) {
    struct Case {
        ui::FilePicker request;
        QStringList filters;
        const char* suffix;
        QFileDialog::FileMode mode;
    } cases[] = {
        {{"SQLite-Datenbank (*.sqlite)|*.sqlite||", ".sqlite", "", false, true},
         {QStringLiteral("SQLite-Datenbank (*.sqlite)")},
         "sqlite",
         QFileDialog::AnyFile},
        {{"Interlis-Transferdatei (*.itf)|*.itf||", ".itf", "", true, false},
         {QStringLiteral("Interlis-Transferdatei (*.itf)")},
         "itf",
         QFileDialog::ExistingFile},
        {{"Modelle|*.ili;*.ILI|Alle|*||", ".ili", "", true, true},
         {QStringLiteral("Modelle (*.ili *.ILI)"), QStringLiteral("Alle (*)")},
         "ili",
         QFileDialog::ExistingFile},
    };
    for (const Case& c : cases) {
        // A fresh dialog for each case, so that no filter or mode is left over from the case
        // before.
        QFileDialog picker;
        kvqt::configurePicker(picker, c.request);
        EXPECT_EQ(picker.nameFilters(), c.filters) << c.request.filter;
        EXPECT_EQ(picker.defaultSuffix(), QString::fromLatin1(c.suffix));
        EXPECT_EQ(picker.fileMode(), c.mode);
        // The target picker is an open dialog too; its AnyFile mode is what lets it accept a name
        // that does not exist yet.
        EXPECT_EQ(picker.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(picker.windowTitle(), utf8("\xC3\x96"
                                             "ffnen"));
    }
}

TEST(FilePicker, ANameTypedWithoutExtensionGetsTheOneOfTheKindChosen) {
    QFileDialog picker;
    kvqt::configurePicker(picker, {"SQLite-Datenbank (*.sqlite)|*.sqlite|GeoPackage mit "
                                   "Kartenebenen (*.gpkg)|*.gpkg||",
                                   ".sqlite", "", false, true});
    EXPECT_EQ(picker.defaultSuffix(), QStringLiteral("sqlite"));
    // Emitting the signal by hand stands for the user picking another kind in the list. The suffix
    // must follow it in both directions, so that "neu" would become neu.gpkg and, after switching
    // back, neu.sqlite.
    emit picker.filterSelected(QStringLiteral("GeoPackage mit Kartenebenen (*.gpkg)"));
    EXPECT_EQ(picker.defaultSuffix(), QStringLiteral("gpkg"));
    emit picker.filterSelected(QStringLiteral("SQLite-Datenbank (*.sqlite)"));
    EXPECT_EQ(picker.defaultSuffix(), QStringLiteral("sqlite"));
}

TEST(FilePicker, ARealPickerAddsTheDefaultExtensionOrIsCancelled) {
    TempDir dir;
    kvqt::QtUi ui;
    ui::FilePicker request{"SQLite-Datenbank (*.sqlite)|*.sqlite||", ".sqlite",
                           dir.file("vorschlag.sqlite"), false, true};
    // One handler for each of the two pickFile calls below, in that order: the first types a name
    // and accepts, the second cancels.
    ModalScript script(
        {[&](QWidget* modal) {
             auto* picker = qobject_cast<QFileDialog*>(modal);
             ASSERT_NE(picker, nullptr);
             // The initial file is taken apart: its folder becomes the picker's directory and its
             // last part the proposed name.
             EXPECT_EQ(picker->directory().absolutePath(), QString::fromStdString(dir.path()));
             // "fileNameEdit" is the object name inside Qt's own file dialog, so this step needs
             // that dialog and not the desktop's native one.
             auto* name = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
             ASSERT_NE(name, nullptr);
             EXPECT_EQ(name->text(), QStringLiteral("vorschlag.sqlite"));
             name->clear();
             // Typed without an extension; the default suffix makes it neu.sqlite in the folder of
             // the proposed file. That file need not exist.
             QTest::keyClicks(name, QStringLiteral("neu"));
             QTest::keyClick(name, Qt::Key_Return);
         },
         [&](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); }});
    EXPECT_EQ(ui.pickFile(request), dir.file("neu.sqlite"));
    EXPECT_EQ(ui.pickFile(request), "");
    // The picker keeps its history in the tests' own home, not in the user's.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_TRUE(config.startsWith(QDir::homePath())) << config.toStdString();
    EXPECT_TRUE(QDir::homePath().contains(QStringLiteral("kolvari-test-")))
        << QDir::homePath().toStdString();
}

TEST(FilePicker, ARealPickerForTransferFilesTakesSeveralAtOnce) {
    TempDir dir;
    // Both files must be there before the picker opens, because its mode accepts existing files
    // and refuses other names. Their content plays no part.
    const std::string a = dir.write("a.itf", ""), b = dir.write("b.itf", "");
    kvqt::QtUi ui;
    ui::FilePicker request;
    request.filter = "Interlis-Transferdatei (*.itf)|*.itf||";
    request.defaultExtension = ".itf";
    request.initialFile = a;
    request.multiple = true;
    ModalScript script({[&](QWidget* modal) {
        auto* picker = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->fileMode(), QFileDialog::ExistingFiles);
        auto* name = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->clear();
        // Qt's file dialog reads several names from one field when each is in quotes and a space
        // stands between them. The result has full paths in the order typed.
        QTest::keyClicks(name, QStringLiteral("\"a.itf\" \"b.itf\""));
        QTest::keyClick(name, Qt::Key_Return);
    }});
    EXPECT_EQ(ui.pickFiles(request), std::vector<std::string>({a, b}));
    EXPECT_TRUE(script.done());
}

// Opens the options twice. The first time OK carries the schema and both check boxes into the
// dialog; the second time they are changed back and dropped with Abbrechen, so the values from the
// first round must survive.
TEST_F(MainWindowTest, TheOptionsTakeTheSchemaAndLayersOfAServerTarget) {
    // Starts empty; a handler is added just before the click that opens its window.
    ModalScript script;
    script.add([&](QWidget* options) {
        EXPECT_EQ(control<QLineEdit>(options, 1014)->text(), QString());
        EXPECT_FALSE(control<QCheckBox>(options, 1015)->isChecked());
        EXPECT_FALSE(control<QCheckBox>(options, 1016)->isChecked());
        QTest::keyClicks(control<QLineEdit>(options, 1014), QStringLiteral("av"));
        click(options, 1015);
        click(options, 1016);
        click(options, 1);
    });
    click(&window, 1011);
    EXPECT_EQ(dialog.m_schema, "av");
    EXPECT_TRUE(dialog.m_postgis);
    EXPECT_TRUE(dialog.m_check);
    script.add([&](QWidget* options) {
        EXPECT_EQ(control<QLineEdit>(options, 1014)->text(), QStringLiteral("av"));
        EXPECT_TRUE(control<QCheckBox>(options, 1015)->isChecked());
        EXPECT_TRUE(control<QCheckBox>(options, 1016)->isChecked());
        // Both boxes are ticked at this point, so these clicks clear them. The expectations after
        // the window closes show that Abbrechen threw this away.
        click(options, 1015);
        click(options, 1016);
        click(options, 2);
    });
    click(&window, 1011);
    EXPECT_EQ(dialog.m_schema, "av");
    EXPECT_TRUE(dialog.m_postgis);
    EXPECT_TRUE(dialog.m_check);
}

// Six openings of the options window follow one another, each starting from the model the previous
// one left: automatic, picked, kept twice, typed, and automatic again. The order of the steps
// therefore matters.
TEST_F(MainWindowTest, TheOptionsOpenOnTheModelInEffect) {
    // An empty file is enough, since the test follows the model's name and not its content.
    std::string model = dir.write("M.ili", "");
    // With the automatic choice the file field is empty and read-only and its picker button
    // disabled; expectChosen checks the opposite state with the file's name.
    auto expectAutomatic = [](QWidget* options) {
        EXPECT_EQ(options->windowTitle(), QStringLiteral("Optionen"));
        EXPECT_TRUE(control<QRadioButton>(options, 1013)->isChecked());
        EXPECT_FALSE(control<QRadioButton>(options, 1012)->isChecked());
        EXPECT_TRUE(control<QLineEdit>(options, 1001)->isReadOnly());
        EXPECT_EQ(control<QLineEdit>(options, 1001)->text(), QString());
        EXPECT_FALSE(control<QWidget>(options, 1002)->isEnabled());
    };
    auto expectChosen = [](QWidget* options, const std::string& file) {
        EXPECT_FALSE(control<QRadioButton>(options, 1013)->isChecked());
        EXPECT_TRUE(control<QRadioButton>(options, 1012)->isChecked());
        EXPECT_FALSE(control<QLineEdit>(options, 1001)->isReadOnly());
        EXPECT_EQ(control<QLineEdit>(options, 1001)->text(), kvqt::toQ(file));
        EXPECT_TRUE(control<QWidget>(options, 1002)->isEnabled());
    };
    // Reads the label anew on every call, so it can be used before and after a change.
    auto modelShown = [&] { return control<QLabel>(&window, 1032)->text(); };
    EXPECT_EQ(modelShown(), utf8("INTERLIS-Modell: automatisch aus dem Kopf der Transferdatei"));
    ModalScript script;
    // Choose a model file with the picker.
    script.add([&](QWidget* options) {
        expectAutomatic(options);
        auto* group = options->findChild<QGroupBox*>();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title(), QStringLiteral("INTERLIS-Datenmodell"));
        expectButtons(options, {{1013, "Datei automatisch bestimmen"},
                                {1012, "Datei ausw\xC3\xA4hlen"},
                                {1002, "..."},
                                {1, "OK"},
                                {2, "Abbrechen"},
                                {9, "Hilfe"}});
        EXPECT_TRUE(isDefault(options, 1));
        // Switching to a chosen file and back shows that the radio buttons alone lock and unlock
        // the field and its picker, before any file is named.
        click(options, 1012);
        EXPECT_TRUE(control<QWidget>(options, 1002)->isEnabled());
        EXPECT_FALSE(control<QLineEdit>(options, 1001)->isReadOnly());
        click(options, 1013);
        EXPECT_FALSE(control<QWidget>(options, 1002)->isEnabled());
        EXPECT_TRUE(control<QLineEdit>(options, 1001)->isReadOnly());
        click(options, 1012);
        // The answer has to be queued before the click, because the click asks for it at once.
        ui.answers.push_back(model);
        click(options, 1002);
        EXPECT_EQ(control<QLineEdit>(options, 1001)->text(), kvqt::toQ(model));
        EXPECT_EQ(ui.requests.back().filter, "Interlis (*.ili)|*.ili||");
        click(options, 1);
    });
    click(&window, 1011);
    EXPECT_EQ(dialog.m_modelFile, model);
    EXPECT_EQ(modelShown(), kvqt::toQ("INTERLIS-Modell: <" + model + ">"));

    // Opened again it shows the chosen file; Abbrechen (or Esc) keeps it.
    script.add([&](QWidget* options) {
        expectChosen(options, model);
        click(options, 2);
    });
    click(&window, 1011);
    // Esc has to act like Abbrechen: it closes the window, and the model file stays.
    script.add([&](QWidget* options) { QTest::keyClick(options, Qt::Key_Escape); });
    click(&window, 1011);
    EXPECT_EQ(dialog.m_modelFile, model);

    // A typed name counts as chosen.
    script.add([&](QWidget* options) {
        // The button is already selected from the earlier choice; clicking it again must leave the
        // field open for typing.
        click(options, 1012);
        control<QLineEdit>(options, 1001)->clear();
        QTest::keyClicks(control<QLineEdit>(options, 1001), QStringLiteral("/getippt/N.ili"));
        click(options, 1);
    });
    click(&window, 1011);
    EXPECT_EQ(dialog.m_modelFile, "/getippt/N.ili");

    // Switched back to automatic, OK resets it.
    script.add([&](QWidget* options) {
        expectChosen(options, "/getippt/N.ili");
        // The typed name is still in the field when the choice changes. OK must then store an
        // empty model file, which stands for the automatic choice, and not the leftover text.
        click(options, 1013);
        click(options, 1);
    });
    click(&window, 1011);
    EXPECT_EQ(dialog.m_modelFile, "");
    EXPECT_EQ(modelShown(), utf8("INTERLIS-Modell: automatisch aus dem Kopf der Transferdatei"));
    script.add([&](QWidget* options) {
        expectAutomatic(options);
        click(options, 2);
    });
    click(&window, 1011);
    // Six handlers for six openings: if a window had not appeared, its handler would be left over
    // and this would fail.
    EXPECT_TRUE(script.done());
}

TEST_F(MainWindowTest, TheAboutWindowShowsVersionAndNotice) {
    // Shared by both ways of opening the window, the context menu and the small button, which must
    // lead to the same content.
    auto checkAbout = [&](QWidget* about) {
        EXPECT_EQ(about->windowTitle(), utf8("Info \xC3\xBC"
                                             "ber Kolvari"));
        auto* version = control<QLineEdit>(about, 9010);
        auto* notice = control<QLineEdit>(about, 9009);
        EXPECT_EQ(version->text(), QStringLiteral("Version " KOLVARI_VERSION));
        EXPECT_EQ(notice->text(), QStringLiteral(KOLVARI_COPYRIGHT));
        EXPECT_TRUE(version->isReadOnly());
        EXPECT_TRUE(notice->isReadOnly());
        // Without a frame the read-only field looks like a plain label, yet its text can still be
        // selected and copied.
        EXPECT_FALSE(version->hasFrame());
        expectButtons(about, {{1, "OK"}, {9, "Hilfe"}});
        EXPECT_TRUE(isDefault(about, 1));
    };
    ModalScript script;
    // Three handlers serve one opening: the first clicks Hilfe, the second closes the help box
    // that opens over the window, and the third closes the window itself. Without the third,
    // trigger() would not return.
    script.add([&](QWidget* about) {
        checkAbout(about);
        click(about, 9);  // its help opens over it
    });
    script.add([&](QWidget* help) {
        EXPECT_NE(boxText(help).find("Version"), std::string::npos);
        clickButton(help, QStringLiteral("OK"));
    });
    script.add([&](QWidget* about) { click(about, 1); });
    window.actions()[0]->trigger();  // the context-menu entry

    script.add([&](QWidget* about) {
        checkAbout(about);
        click(about, 1);
    });
    click(&window, Argumente::IDM_ABOUTBOX);  // the small button
    EXPECT_TRUE(script.done());
}

TEST_F(MainWindowTest, HelpButtonsShowAGermanText) {
    ModalScript script;
    script.add([&](QWidget* help) {
        EXPECT_NE(boxText(help).find("Transferdatei"), std::string::npos);
        clickButton(help, QStringLiteral("OK"));
    });
    click(&window, 9);
    // The options window appears in two steps, before and after its help box. The handlers must be
    // added in this order and before the single click that opens the window.
    script.add([&](QWidget* options) { click(options, 9); });
    script.add([&](QWidget* help) {
        EXPECT_NE(boxText(help).find("Datei automatisch bestimmen"), std::string::npos);
        clickButton(help, QStringLiteral("OK"));
    });
    script.add([&](QWidget* options) { click(options, 2); });
    click(&window, 1011);
    EXPECT_TRUE(script.done());
}

TEST_F(MainWindowTest, ReturnOnAFocusedPickerOpensIt) {
    const std::string itf = sample();
    // The transfer picker comes first because choosing a transfer file also fills in the target.
    // The other way round, ziel.sqlite would be replaced by the name derived from the sample.
    for (int id : {1023, 1004}) {
        auto* picker = control<QPushButton>(&window, id);
        picker->setFocus();
        ui.answers.push_back(id == 1023 ? itf : dir.file("ziel.sqlite"));
        // Not the default button's run, which would warn about the missing transfer file.
        ModalScript none;
        QTest::keyClick(picker, Qt::Key_Return);
        // An answer that has been used up proves that the picker opened. Had Return gone to the OK
        // button, the answer would still be queued.
        EXPECT_TRUE(ui.answers.empty()) << id;
    }
    EXPECT_EQ(ui.requests.size(), 2u);
    EXPECT_EQ(text(1005), kvqt::toQ(itf));
    EXPECT_EQ(text(1003), kvqt::toQ(dir.file("ziel.sqlite")));
}

// Every label and button of a window that has a text can be reached with Alt and a letter of
// its own; OK and Abbrechen have Return and Esc.
TEST_F(MainWindowTest, LabelsAndButtonsHaveAltKeysOfTheirOwn) {
    Optionen options(ui);
    kvqt::OptionenWindow optionsWindow(options, &window);
    DlgEditLine edit;
    kvqt::EditLineWindow editWindow(edit, ui, &window);
    // The other two windows are children of the main window, so a recursive search from it also
    // finds their widgets. The comparisons with window() below keep each window's texts apart.
    const std::vector<QWidget*> windows = {&window, &optionsWindow, &editWindow};
    for (QWidget* w : windows) {
        QStringList texts;
        for (QLabel* label : w->findChildren<QLabel*>())
            if (label->buddy() && label->window() == w) texts << label->text();
        for (QAbstractButton* button : w->findChildren<QAbstractButton*>()) {
            if (button->window() != w) continue;
            const QString name = button->objectName();
            // OK and Abbrechen are recognised by id. The "..." buttons have no word to take a
            // letter from, so they are left out too.
            if (name == kvqt::idName(kvqt::kIdOk) || name == kvqt::idName(kvqt::kIdCancel) ||
                button->text() == QStringLiteral("..."))
                continue;
            texts << button->text();
        }
        // A new set for each window, as a letter need be unique only within the window that has
        // the focus.
        QSet<QChar> keys;
        for (const QString& t : texts) {
            // The key is the character after the "&": in "Inf&o" the mark is at index 3 and the
            // key is o. A text without a mark, or with the mark at its end, stops the test before
            // the next line reads past it.
            const qsizetype at = t.indexOf(QLatin1Char('&'));
            ASSERT_TRUE(at >= 0 && at + 1 < t.size())
                << w->objectName().toStdString() << ": " << t.toStdString();
            // Alt keys ignore case, so "&A" and "&a" would clash and must count as the same key.
            const QChar key = t[at + 1].toLower();
            EXPECT_FALSE(keys.contains(key))
                << w->objectName().toStdString() << ": " << t.toStdString();
            keys.insert(key);
        }
    }
}

TEST_F(MainWindowTest, AFileDroppedOnTheWindowIsChosen) {
    const std::string itf = sample("fallen.itf");
    // Plays a drag as Qt delivers it: the enter event first, and the drop only if the window
    // accepted that. Returns whether it was accepted, which says nothing about whether the files
    // were then taken.
    auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&window, &enter);
        const bool accepted = enter.isAccepted();
        if (accepted) {
            QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(&window, &dropped);
            // Lets work that the drop has queued run before the caller looks at the fields.
            QApplication::processEvents();
        }
        return accepted;
    };
    // A folder or a remote file is not taken, nor a file among them.
    EXPECT_FALSE(drop({QUrl::fromLocalFile(kvqt::toQ(dir.path()))}));
    EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.org/a.itf"))}));
    // One unsuitable entry turns the whole drag away; the good file beside it is not taken on its
    // own.
    EXPECT_FALSE(
        drop({QUrl::fromLocalFile(kvqt::toQ(itf)), QUrl::fromLocalFile(kvqt::toQ(dir.path()))}));
    EXPECT_EQ(text(1005), QString());
    // One file twice would be one dataset twice: refused with a warning.
    {
        ModalScript script({[&](QWidget* box) {
            // The dataset is named after the file without its extension, so fallen.itf twice gives
            // <fallen> twice. The box's text has ä as the byte E4, and the literal is cut there
            // because b is a hex digit.
            EXPECT_EQ(boxText(box), "Die Transferdateien <" + itf + "> und <" + itf +
                                        "> erg\xE4"
                                        "ben denselben Datensatz <fallen>");
            clickButton(box, QStringLiteral("OK"));
        }});
        // The drag is accepted, as both entries are local files; the clash is found after the
        // drop. Hence the result is true although the field stays empty.
        EXPECT_TRUE(
            drop({QUrl::fromLocalFile(kvqt::toQ(itf)), QUrl::fromLocalFile(kvqt::toQ(itf))}));
        EXPECT_TRUE(script.done());
        EXPECT_EQ(text(1005), QString());
    }
    // Two files become two datasets of one target.
    const std::string other = sample("gefallen.itf");
    EXPECT_TRUE(drop({QUrl::fromLocalFile(kvqt::toQ(itf)), QUrl::fromLocalFile(kvqt::toQ(other))}));
    // Several files are shown in one field, joined by "; " in the order they were dropped.
    EXPECT_EQ(text(1005), kvqt::toQ(itf + "; " + other));

    EXPECT_TRUE(drop({QUrl::fromLocalFile(kvqt::toQ(itf))}));
    EXPECT_EQ(text(1005), kvqt::toQ(itf));
    // A single file replaces the earlier pair, and the list used for several files has to be empty
    // again, so that the next run does not convert the old pair.
    EXPECT_TRUE(dialog.m_transferFiles.empty());
    EXPECT_EQ(text(1003), kvqt::toQ(dir.file("fallen.sqlite")));
    EXPECT_EQ(text(1006), utf8("Testdaten f\xC3\xBCr Kolvarizweite Zeile"));
    // Dropped on the target field it is the transfer file all the same.
    EXPECT_FALSE(control<QLineEdit>(&window, 1003)->acceptDrops());
}

TEST_F(MainWindowTest, AbbrechenClosesTheMainWindow) {
    click(&window, 2);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST(ProgressWindow, ShowsTheRunAndOnlyRecordsAbbrechen) {
    QWidget main;
    // Owned by main through Qt's parent link, so it needs no delete.
    new QLineEdit(&main);
    main.show();
    kvqt::QtUi ui;
    ui.setMainWindow(&main);
    {
        // The inner block ends the dialog's life while its window is open; the checks after the
        // block look at what the destructor leaves behind.
        CProgressDlg progress(ui);
        ASSERT_TRUE(progress.Create());
        QWidget* window = topLevel(QStringLiteral("progressWindow"));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Konvertierung"));
        // It belongs to the main window, so that the window manager keeps it above it, and
        // blocks the main window only.
        EXPECT_EQ(window->parentWidget(), &main);
        EXPECT_EQ(window->windowModality(), Qt::WindowModal);
        EXPECT_FALSE(acceptsInput(&main));
        EXPECT_TRUE(window->isEnabled());  // its own button stays usable
        expectButtons(window, {{2, "Abbrechen"}});
        EXPECT_TRUE(isDefault(window, 2));
        // Ids are counted per window: 1003 and 1005 are the bar and the status line here, but the
        // target and transfer fields in the main window.
        auto* bar = control<QProgressBar>(window, 1003);
        auto* status = control<QLabel>(window, 1005);
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 100);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_EQ(status->text(), QString());

        progress.SetStatusText(
            "Tabelle Stra\xDF"
            "e");
        EXPECT_EQ(status->text(), utf8("Tabelle Stra\xC3\x9F"
                                       "e"));
        // Positions outside 0 to 100 are clipped on the bar but remembered as given. After 250 the
        // bar shows 100, yet the next call returns 250; after -5 it shows 0 and the next call
        // returns -5. Each step relies on the one before it.
        struct Step {
            int position, previous, shown;
        } steps[] = {{37, 0, 37}, {250, 37, 100}, {-5, 250, 0}, {100, -5, 100}};
        for (const Step& s : steps) {
            EXPECT_EQ(progress.SetPosition(s.position), s.previous);
            EXPECT_EQ(bar->value(), s.shown) << s.position;
        }

        // Abbrechen, the close box and Esc record the wish; the window stays.
        click(window, 2);
        EXPECT_TRUE(progress.m_bCancel);
        // Reset between the three ways of cancelling, so that each has to set the flag by itself.
        progress.m_bCancel = false;
        window->close();
        EXPECT_TRUE(progress.m_bCancel);
        progress.m_bCancel = false;
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(progress.m_bCancel);
        // Closing is left to the code that runs the conversion: until DestroyWindow the window
        // stays, even after its close box was used.
        EXPECT_TRUE(window->isVisible());

        progress.DestroyWindow();
        EXPECT_EQ(topLevel(QStringLiteral("progressWindow")), nullptr);
        EXPECT_TRUE(acceptsInput(&main));

        // Destroying the dialog with its window open enables the main window too.
        ASSERT_TRUE(progress.Create());
        EXPECT_FALSE(acceptsInput(&main));
    }
    EXPECT_EQ(topLevel(QStringLiteral("progressWindow")), nullptr);
    EXPECT_TRUE(acceptsInput(&main));
}

TEST(EditLineWindow, EachButtonGivesItsEndCodeAndOnlyOkTakesTheEdit) {
    struct Case {
        const char* name;
        // Run inside the modal window after the line has been edited; it must close the window, or
        // DoModal would not return.
        std::function<void(QWidget*)> press;
        LineAnswer code;
        const char* line;
    } cases[] = {
        {"OK", [](QWidget* w) { click(w, 1); }, LineAnswer::Corrected, "OBJE 1 korrigiert"},
        {"Enter", [](QWidget* w) { QTest::keyClick(control(w, 1028), Qt::Key_Return); },
         LineAnswer::Corrected, "OBJE 1 korrigiert"},
        {"\xC3\x9C"
         "berspringen",
         [](QWidget* w) { click(w, 1026); }, LineAnswer::Skip, "OBJX 1 \xE4"},
        {"Immer \xC3\xBC"
         "berspringen",
         [](QWidget* w) { click(w, 1027); }, LineAnswer::SkipAlways, "OBJX 1 \xE4"},
        {"Abbrechen", [](QWidget* w) { click(w, 2); }, LineAnswer::Abort, "OBJX 1 \xE4"},
        {"Esc", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, LineAnswer::Abort,
         "OBJX 1 \xE4"},
        {"close box", [](QWidget* w) { w->close(); }, LineAnswer::Abort, "OBJX 1 \xE4"},
    };
    kvqt::QtUi ui;
    for (const Case& c : cases) {
        DlgEditLine dialog;
        dialog.m_line = "OBJX 1 \xE4";
        dialog.m_message = "Zeile 8: Kennung OBJE erwartet.\r\nZeile 7: TABL Zone";
        ModalScript script({[&](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Zeile aus Transferdatei"));
            EXPECT_TRUE(labels(w).contains(QStringLiteral("Zeile")));
            expectButtons(w, {{1, "OK"},
                              {1026,
                               "\xC3\x9C"
                               "berspringen"},
                              {1027,
                               "Immer \xC3\xBC"
                               "berspringen"},
                              {2, "Abbrechen"},
                              {9, "Hilfe"}});
            EXPECT_TRUE(isDefault(w, 1));
            auto* message = control<QPlainTextEdit>(w, 1029);
            EXPECT_TRUE(message->isReadOnly());
            // The "\r\n" in the message must count as one line break. Two blocks show that the
            // carriage return has not made an extra empty line.
            EXPECT_EQ(message->document()->blockCount(), 2);
            EXPECT_EQ(message->toPlainText(),
                      QStringLiteral("Zeile 8: Kennung OBJE erwartet.\nZeile 7: TABL Zone"));
            auto* line = control<QLineEdit>(w, 1028);
            EXPECT_FALSE(line->isReadOnly());
            EXPECT_EQ(line->text(), utf8("OBJX 1 \xC3\xA4"));
            // Every case edits the line before it presses its button. For the skip and abort cases
            // the old text "OBJX 1 ä" must come back, which shows that the edit was dropped and
            // not merely absent.
            line->setText(QStringLiteral("OBJE 1 korrigiert"));
            c.press(w);
        }});
        EXPECT_EQ(dialog.DoModal(ui), c.code) << c.name;
        EXPECT_EQ(dialog.m_line, c.line) << c.name;
        // The window shows the message with plain "\n", but the dialog's own text keeps its
        // "\r\n".
        EXPECT_EQ(dialog.m_message, "Zeile 8: Kennung OBJE erwartet.\r\nZeile 7: TABL Zone");
        EXPECT_TRUE(script.done()) << c.name;
    }
}

// A line holding a NUL comes back whole when it is taken unchanged.
TEST(EditLineWindow, ALineWithANulComesBackWhole) {
    kvqt::QtUi ui;
    DlgEditLine dialog;
    // The length is given because a plain C string would end at the NUL after 8 characters. The 12
    // are "OBJE 1 a", the NUL, b, a space and the byte E4.
    const std::string line("OBJE 1 a\0b \xE4", 12);
    dialog.m_line = line;
    ModalScript script({[&](QWidget* w) { click(w, 1); }});
    EXPECT_EQ(dialog.DoModal(ui), LineAnswer::Corrected);
    // Compares the full length, so a line cut at the NUL or with another character in its place
    // would fail.
    EXPECT_EQ(dialog.m_line, line);
    EXPECT_TRUE(script.done());
}
