// Conversion runs started from the main window, with every question answered in its window.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "QtTestSupport.h"
#include "SqliteQuery.h"
#include "ui/qt/QtUi.h"

namespace {
const char* const kHeader = "SCNT\nTest\n////\nMTID M\nMODL M\nTOPI T\n";
const char* const kFooter = "ETOP\nEMOD\nENDE\n";

std::string zones(const std::string& objects) {
    return std::string(kHeader) + "TABL Zone_Flaeche\nETAB\nTABL Zone\n" + objects + "ETAB\n" +
           kFooter;
}

// Splits at CR LF. The line end that closes the file adds no empty entry, so back() is the last
// message; a last line without CR LF is still taken.
std::vector<std::string> protocolLines(const std::string& path) {
    std::string text = readFile(path);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

void answer(QWidget* box, const char* button) { clickButton(box, utf8(button)); }
}  // namespace

TEST_F(MainWindowTest, OkRunsTheConversionWithTheChosenModelAndTypedTarget) {
    // The model lies elsewhere, so only the options' choice finds it.
    std::string itf = dir.write("sample.itf", readFile(dataFile("e2e/sample.itf")));
    std::string model = dir.write("modell.ili", readFile(dataFile("e2e/M.ili")));
    chooseTransfer(itf);
    ModalScript script;
    // Steps are queued before the click that brings up their window, because that click returns
    // only after the modal window has closed.
    script.add([&](QWidget* options) {
        click(options, 1012);
        // The picker takes its answer from this list, so the answer must be there before the
        // button that opens the picker is pressed.
        ui.answers.push_back(model);
        click(options, 1002);
        click(options, 1);
    });
    click(&window, 1011);
    QLineEdit* target = control<QLineEdit>(&window, 1003);
    // Choosing the transfer file has already put a proposed target into this field; without
    // clearing it the typed path would be added to the old one.
    target->clear();
    QTest::keyClicks(target, kvqt::toQ(dir.file("ziel.sqlite")));

    // The script has no step left here, so ModalScript would report a message box as a failure.
    click(&window, 1);  // a clean run ends without any message box
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(acceptsInput(&window));
    std::string db = dir.file("ziel.sqlite");
    EXPECT_EQ(
        queryOne(db, "SELECT group_concat(Name) FROM (SELECT Name FROM T_Strasse ORDER BY Name)"),
        "Hauptstrasse,Nebenstrasse");
    EXPECT_EQ(queryOne(db, "SELECT count(*) FROM T_Parzelle"), "2");
    // The protocol is named after the transfer file, not after the typed target: sample.log beside
    // ziel.sqlite.
    EXPECT_EQ(protocolLines(dir.file("sample.log")).back(), "...INTERLIS Transfer beendet");
    // The main window tells of the clean end and offers the protocol.
    auto* outcome = control<QLabel>(&window, 1030);
    EXPECT_TRUE(outcome->isVisible());
    // 8 objects from 3 tables is what the sample file holds; the text after "in " is left open.
    EXPECT_TRUE(outcome->text().startsWith(
        QStringLiteral("Konvertierung ohne Fehler beendet: 8 Objekte aus 3 Tabellen in ")))
        << outcome->text().toStdString();
    auto* protocol = control<QPushButton>(&window, 1031);
    EXPECT_TRUE(protocol->isVisible());
    script.add([&](QWidget* viewer) {
        EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Protokoll"));
        EXPECT_TRUE(control<QPlainTextEdit>(viewer, 1025)
                        ->toPlainText()
                        .endsWith(QStringLiteral("...INTERLIS Transfer beendet\n")));
        viewer->close();
    });
    click(&window, 1031);

    // The second OK runs again with the same inputs, after the replace question.
    script.add([&](QWidget* box) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(box)->icon(), QMessageBox::Warning);
        EXPECT_EQ(boxText(box), "Daten in dieser Datei erseten? " + db);
        answer(box, "OK");
    });
    click(&window, 1);
    EXPECT_TRUE(script.done());
    // Still 2 and not 4: the second run replaced the rows instead of adding to them.
    EXPECT_EQ(queryOne(db, "SELECT count(*) FROM T_Strasse"), "2");
    EXPECT_EQ(queryOne(db, "PRAGMA integrity_check"), "ok");
}

TEST_F(MainWindowTest, WithoutATransferFileOkWarns) {
    ModalScript script({[&](QWidget* box) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(box)->icon(), QMessageBox::Warning);
        // boxText hands the text back in code page 1252, so umlauts are written as single bytes
        // here.
        EXPECT_EQ(boxText(box), "Sie m\xFCssen eine Interlis-Transferdatei ausw\xE4hlen");
        answer(box, "OK");
    }});
    click(&window, 1);
    EXPECT_TRUE(script.done());
}

TEST_F(MainWindowTest, EachButtonOfTheLineCorrectionActsOnTheRun) {
    // Two lines with the wrong keyword OBJX come before one good line, so a run asks twice unless
    // an answer settles all further errors.
    const std::string body = "OBJX 21 1.0 1.0 @\nOBJX 22 2.0 2.0 @\nOBJE 23 3.0 3.0 @\n";
    // These helpers build a step from a value. The step keeps the bare pointer, which is fine for
    // string literals as they last for the whole program.
    auto correct = [](const char* line) {
        return [line](QWidget* w) {
            control<QLineEdit>(w, 1028)->setText(QString::fromLatin1(line));
            click(w, 1);
        };
    };
    auto press = [](int id) { return [id](QWidget* w) { click(w, id); }; };
    auto error = [](const char* text) {
        return [text](QWidget* box) {
            EXPECT_EQ(qobject_cast<QMessageBox*>(box)->icon(), QMessageBox::Critical);
            EXPECT_EQ(boxText(box), text);
            answer(box, "OK");
        };
    };
    auto declineProtocol = [](QWidget* box) {
        // rfind with position 0 tests for a beginning: it gives 0 if the text starts so and npos
        // otherwise. The path after it is not compared.
        EXPECT_EQ(boxText(box).rfind("Konvertierungsfehler. M\xF6"
                                     "chten Sie die Protokolldatei <",
                                     0),
                  0u);
        // "Nein" keeps the protocol viewer closed; with "Ja" another modal window would come up
        // that no step is left for.
        answer(box, "Nein");
    };
    struct Case {
        const char* name;
        std::vector<ModalScript::Step> steps;
        // The Flaeche_re values expected in the target, sorted and joined with commas. Skipping
        // both wrong lines leaves 3.0, while aborting at the first wrong line leaves no row at
        // all.
        const char* rows;
    } cases[] = {
        {"OK with corrected lines reads them",
         {correct("OBJE 21 1.0 1.0 @"), correct("OBJE 22 2.0 2.0 @")},
         "1.0,2.0,3.0"},
        {"skip leaves out each line", {press(1026), press(1026), declineProtocol}, "3.0"},
        {"skip always asks no more", {press(1027), declineProtocol}, "3.0"},
        {"abort ends the run",
         {press(2), error("Zeile 10: Kennung OBJE, PERI oder ETAB erwartet.")},
         ""},
    };
    dir.write("M.ili", readFile(dataFile("e2e/M.ili")));
    std::string itf = dir.write("t.itf", zones(body));
    chooseTransfer(itf);
    for (Case& c : cases) {
        // A target left by the previous case would bring up the replace question, which the steps
        // do not answer.
        std::remove(dir.file("t.sqlite").c_str());
        ModalScript script(c.steps);
        click(&window, 1);
        EXPECT_TRUE(script.done()) << c.name;
        // group_concat over no rows is NULL, so ifnull turns it into the empty text the abort case
        // expects.
        EXPECT_EQ(queryOne(dir.file("t.sqlite"),
                           "SELECT ifnull(group_concat(Flaeche_re), '') FROM "
                           "(SELECT Flaeche_re FROM T_Zone ORDER BY Flaeche_re)"),
                  c.rows)
            << c.name;
        EXPECT_TRUE(acceptsInput(&window)) << c.name;
    }
}

TEST_F(MainWindowTest, AbbrechenInTheProgressWindowStopsTheRunAndKeepsTheRows) {
    // Enough rows that the press on Abbrechen arrives while the run is still writing; the row
    // count checked at the end depends on it.
    const int objects = 3000;
    std::string body;
    for (int i = 1; i <= objects; ++i)
        body += "OBJE " + std::to_string(i) + " " + std::to_string(i) + ".0 5.0 @\n";
    dir.write("M.ili", readFile(dataFile("e2e/M.ili")));
    chooseTransfer(dir.write("gross.itf", zones(body)));

    // Once the progress window is up: try to close the main window (ignored during a run),
    // then press Abbrechen.
    bool seen = false;
    QTimer clicker;
    // An interval of 0 fires whenever the event loop has nothing else to do, so the progress
    // window is caught soon after it appears.
    clicker.setInterval(0);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        QWidget* progress = topLevel(QStringLiteral("progressWindow"));
        if (!progress || seen) return;
        // Set before the clicks, so that a further tick while they are handled does nothing.
        seen = true;
        EXPECT_FALSE(acceptsInput(&window));
        EXPECT_EQ(progress->parentWidget(), &window);
        window.close();
        click(progress, 2);
    });
    clicker.start();
    std::string message;
    // ModalScript passes over the progress window, so this one step is left for the message box
    // that ends the run.
    ModalScript script({[&](QWidget* box) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(box)->icon(), QMessageBox::Critical);
        message = boxText(box);
        answer(box, "OK");
    }});
    click(&window, 1);
    clicker.stop();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(message.rfind("Konvertierung vom Benutzer abgebrochen", 0), 0u) << message;
    // The user and the protocol must be told the same, so the text from the box is compared with
    // the last protocol line.
    EXPECT_EQ(protocolLines(dir.file("gross.log")).back(), message);

    std::string db = dir.file("gross.sqlite");
    int rows = std::stoi(queryOne(db, "SELECT count(*) FROM T_Zone"));
    // Some rows but not all of them: the run really stopped midway, and what was written before
    // stayed in the target.
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, objects);
    EXPECT_EQ(queryOne(db, "PRAGMA integrity_check"), "ok");
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(acceptsInput(&window));
    EXPECT_EQ(topLevel(QStringLiteral("progressWindow")), nullptr);
}

TEST_F(MainWindowTest, TheProtocolViewerShowsTheProtocolAndResizesItsText) {
    dir.write("M.ili", readFile(dataFile("e2e/M.ili")));
    std::string itf = dir.write("t.itf", zones("OBJE 20 5.0 5.0 999\nOBJX\n"));
    chooseTransfer(itf);
    std::string protocol = dir.file("t.log");
    ModalScript script;
    script.add([&](QWidget* w) { click(w, 1027); });  // the wrong line: skip it
    script.add([&](QWidget* box) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(box)->icon(), QMessageBox::Warning);
        EXPECT_EQ(boxText(box),
                  "Konvertierungsfehler. M\xF6"
                  "chten Sie die Protokolldatei <" +
                      protocol + "> ansehen?");
        // "Ja" opens the viewer, which the next step then serves.
        answer(box, "Ja");
    });
    script.add([&](QWidget* viewer) {
        EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Protokoll"));
        auto* edit = control<QPlainTextEdit>(viewer, 1025);
        EXPECT_TRUE(edit->isReadOnly());
        QStringList lines = edit->toPlainText().split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[1], kvqt::toQ("Interlis-Transferdatei <" + itf + ">"));
        EXPECT_TRUE(lines.contains(QStringLiteral("Tabelle Zone...")));
        // The text fills the window as it grows and shrinks.
        for (QSize size : {QSize(900, 600), QSize(400, 250)}) {
            viewer->resize(size);
            // Resizing takes effect on the child through events, so these are handled before the
            // two sizes are compared.
            QApplication::processEvents();
            EXPECT_EQ(edit->geometry(), viewer->rect()) << size.width();
        }
        viewer->close();
    });
    click(&window, 1);
    EXPECT_TRUE(script.done());
}

// The desktop program under a language that writes numbers with a comma: the numbers of the
// conversion keep their decimal point. The language is made for the test in its own folder.
TEST(DesktopLanguage, NumbersKeepTheirDecimalPoint) {
    TempDir dir;
    const std::string make =
        "localedef -i de_DE -f UTF-8 " + dir.file("de_DE.UTF-8") + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "localedef cannot make de_DE.UTF-8";
    // LOCPATH makes the C library look for locales in the test's folder, so nothing has to be
    // installed on the system.
    setenv("LOCPATH", dir.path().c_str(), 1);
    // setlocale gives null when the locale can't be loaded; the decimal point is looked at only
    // after it succeeded.
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr &&
                       *std::localeconv()->decimal_point == ',';
    if (comma) kvqt::setUpApplication(*qApp);
    // strtod and snprintf both follow the numeric locale. With a comma in force, strtod would stop
    // at the point and give 600000, and snprintf would write 0,50.
    const double read = std::strtod("600000.25", nullptr);
    char written[32];
    std::snprintf(written, sizeof written, "%.2f", 0.5);
    // The locale and the variable belong to the whole process, so they are put back before a skip
    // or a failed check can end the test.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    if (!comma) GTEST_SKIP() << "de_DE.UTF-8 has no decimal comma here";
    EXPECT_EQ(read, 600000.25);
    EXPECT_STREQ(written, "0.50");
}

// The run goes on beside the window thread: whatever phase it is in (replacing tables, reading
// the model, writing rows, building indexes), the windows are drawn and answer meanwhile, and
// its questions are shown on the window thread.
TEST_F(MainWindowTest, TheRunGoesOnBesideTheWindowThread) {
    struct ThreadRecordingUi : PickingUi {
        bool confirm(const std::string& text) override {
            // Notes which thread asks, then lets the real question come up. The flag is read only
            // after the click that started the run has returned.
            askedFromRun = QThread::currentThread() != qApp->thread();
            return PickingUi::confirm(text);
        }
        bool askedFromRun = false;
    } recording;
    // The fixture's window is tied to the fixture's own front end, so the recording one needs a
    // dialog and a main window of its own.
    Argumente run(recording);
    kvqt::ArgumenteWindow main(run);
    recording.setMainWindow(&main);
    main.show();
    const std::string itf = sample();
    recording.answers.push_back(itf);
    click(&main, 1023);
    dir.write("sample.sqlite", "");  // an existing target: the replace question comes

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(1);
    ModalScript script({[&](QWidget* box) {
        // The question was asked on the run's thread, yet its box must belong to the window
        // thread, where Qt wants its widgets.
        EXPECT_EQ(box->thread(), qApp->thread());
        EXPECT_FALSE(acceptsInput(&main));
        const int before = ticks;
        // qWait keeps handling events for 20 ms; with a timer of 1 ms the count must rise unless
        // the window thread is blocked.
        QTest::qWait(20);  // the window thread's own timers go on while the run waits
        EXPECT_GT(ticks, before);
        answer(box, "Abbrechen");
    }});
    click(&main, 1);
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(recording.askedFromRun);
    // Refusing to replace the target counts as declined, an outcome of its own and not an error.
    EXPECT_EQ(run.outcome(), Argumente::Outcome::Declined);
    EXPECT_TRUE(acceptsInput(&main));
}

// Several transfer files chosen at once in the picker become datasets of one target; the
// progress window tells which file of how many it converts.
TEST_F(MainWindowTest, SeveralFilesChosenAtOnceBecomeDatasetsOfOneTarget) {
    struct CaptionRecordingUi : PickingUi {
        // Stands between the run and the real progress view: it notes the captions and passes all
        // calls on, so the window behaves as usual.
        struct View : ui::ProgressView {
            View(std::unique_ptr<ui::ProgressView> real, std::vector<std::string>& captions)
                : real_(std::move(real)), captions_(captions) {}
            void setCaption(const std::string& caption) override {
                captions_.push_back(caption);
                real_->setCaption(caption);
            }
            void setRange(int lower, int upper) override { real_->setRange(lower, upper); }
            void setPosition(int position) override { real_->setPosition(position); }
            void setStatusText(const std::string& text) override { real_->setStatusText(text); }
            void pumpMessages() override { real_->pumpMessages(); }
            std::unique_ptr<ui::ProgressView> real_;
            // Refers to the list in the front end, which therefore has to outlive the view.
            std::vector<std::string>& captions_;
        };
        std::unique_ptr<ui::ProgressView> createProgressView(CProgressDlg& dialog) override {
            return std::make_unique<View>(PickingUi::createProgressView(dialog), captions);
        }
        // Replacing a dataset in the target is answered with yes.
        bool confirm(const std::string& text) override {
            // Answers without opening a box, so this test needs no ModalScript for the replace
            // questions.
            questions.push_back(text);
            return true;
        }
        std::vector<std::string> captions, questions;
    } recording;
    Argumente run(recording);
    kvqt::ArgumenteWindow main(run);
    recording.setMainWindow(&main);
    main.show();
    const std::string faulty = [&] {
        std::string itf = readFile(dataFile("e2e/sample.itf"));
        // 23 is the length of the searched text, so exactly that part is exchanged and the rest of
        // the line stays. The second coordinate value becomes @, which gives this file its counted
        // error.
        itf.replace(itf.find("OBJE 20 5.000 5.000 101"), 23, "OBJE 20 5.000 @ 101");
        return dir.write("west.itf", itf);
    }();
    const std::vector<std::string> files{sample("nord.itf"), sample("ost.itf"), faulty};
    // One answer with line feeds between the paths; pickFiles splits it into three files.
    recording.answers.push_back(files[0] + "\n" + files[1] + "\n" + files[2]);
    click(&main, 1023);
    ASSERT_EQ(recording.requests.size(), 1u);
    EXPECT_TRUE(recording.requests[0].multiple);
    EXPECT_EQ(control<QLineEdit>(&main, 1005)->text().toStdString(),
              files[0] + "; " + files[1] + "; " + files[2]);
    // With several files the proposed target takes the name of their folder, here the last part of
    // the temporary folder's path.
    const std::string folderName = dir.path().substr(dir.path().rfind('/') + 1);
    const std::string db = dir.file(folderName + ".sqlite");
    EXPECT_EQ(control<QLineEdit>(&main, 1003)->text().toStdString(), db);
    EXPECT_TRUE(control<QPlainTextEdit>(&main, 1006)
                    ->toPlainText()
                    .startsWith(QStringLiteral("3 Transferdateien")));

    click(&main, 1);  // counted errors in one file: no question after each file
    EXPECT_EQ(recording.captions,
              std::vector<std::string>({"Konvertierung: Datei 1 von 3 <nord>",
                                        "Konvertierung: Datei 2 von 3 <ost>",
                                        "Konvertierung: Datei 3 von 3 <west>"}));
    EXPECT_EQ(run.outcome(), Argumente::Outcome::CountedErrors);
    auto* outcome = control<QLabel>(&main, 1030);
    // Three times the sample's 8 objects and 3 tables: the object with the faulty value is still
    // counted.
    EXPECT_TRUE(outcome->text().startsWith(
        QStringLiteral("Insgesamt 3 Dateien: 2 ohne Fehler, 1 mit Fehlern im Protokoll; 24 "
                       "Objekte aus 9 Tabellen in ")))
        << outcome->text().toStdString();
    // The report leads to the protocol of the file with errors.
    EXPECT_EQ(run.summary().protocolFile, dir.file("west.log"));
    EXPECT_EQ(queryOne(db,
                       "SELECT group_concat(dataset) FROM (SELECT DISTINCT dataset FROM "
                       "T_Strasse ORDER BY dataset)"),
              "nord,ost,west");
    // Both streets of the sample are there for "ost", so the datasets do not overwrite one another
    // in the shared table.
    EXPECT_EQ(queryOne(db, "SELECT count(*) FROM T_Strasse WHERE dataset = 'ost'"), "2");
    for (const char* log : {"nord.log", "ost.log", "west.log"})
        EXPECT_EQ(protocolLines(dir.file(log)).back(), "...INTERLIS Transfer beendet") << log;
}
