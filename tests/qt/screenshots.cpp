// kolvari-screenshots OUTDIR: shows every window of the desktop program in a typical state and
// saves each as a PNG, for looking at the layout (scripts/screenshots.sh runs it under Xvfb).
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "PrivateHome.h"
#include "TempDir.h"
#include "basics/ftools.h"
#include "ui/Argumente.h"
#include "ui/CProgressDlg.h"
#include "ui/DlgAbout.h"
#include "ui/DlgEditLine.h"
#include "ui/DlgLogView.h"
#include "ui/Optionen.h"
#include "ui/qt/AboutWindow.h"
#include "ui/qt/ArgumenteWindow.h"
#include "ui/qt/EditLineWindow.h"
#include "ui/qt/LogViewWindow.h"
#include "ui/qt/OptionenWindow.h"
#include "ui/qt/QtUi.h"
#include "ui/qt/qtext.h"

namespace {

QString outDir;
// Counts pictures that could not be written, and a progress window that was not found; main turns
// a count above zero into exit code 1.
int failures = 0;

// The window as the screen shows it: with the window manager's frame when one runs (the
// script starts openbox), else the window alone.
void save(QWidget* window, const char* name) {
    window->show();
    window->raise();
    window->activateWindow();
    // Time for the window manager to frame and place the window and for the window to draw.
    for (int i = 0; i < 100 && (i < 20 || window->frameGeometry() == window->geometry()); ++i) {
        // No event loop runs here, so events are processed by hand. A round takes about 20 ms: at
        // least 20 rounds (0.4 s), and up to 100 (2 s) while the frame geometry still equals the
        // window's own, as it does when nothing frames the window.
        QApplication::processEvents();
        QThread::msleep(20);
    }
    const QString path = outDir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    const QRect frame = window->frameGeometry();
    // Window id 0 stands for the whole screen, so the frame's rectangle cuts the window out with
    // its title bar. If that gives no picture, the widget draws itself, without a frame.
    QPixmap picture =
        window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (picture.isNull()) picture = window->grab();
    if (!picture.save(path)) {
        std::fprintf(stderr, "kann <%s> nicht schreiben\n", path.toUtf8().constData());
        ++failures;
        return;
    }
    std::printf("%s\n", path.toUtf8().constData());
    window->hide();
}

// Binary mode keeps the bytes as they are, without line-end conversion. Returns the result of
// TempDir::write, which main uses as the path of the copy.
std::string copy(const std::string& from, const TempDir& dir, const std::string& name) {
    std::ifstream in(from, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return dir.write(name, text.str());
}

}  // namespace

int main(int argc, char** argv) {
    // Declared before the application object, so it exists when Qt starts and is destroyed after
    // it.
    PrivateHome home;
    QApplication application(argc, argv);
    kvqt::setUpApplication(application);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outDir);

    TempDir dir;
    const std::string data = KOLVARI_TEST_DATA;
    const std::string itf = copy(data + "/e2e/sample.itf", dir, "bsp.itf");
    copy(data + "/e2e/M.ili", dir, "M.ili");

    kvqt::QtUi ui;
    Argumente dialog(ui);
    // The dialog object is filled by hand, in place of a picker, before the window is built on it.
    dialog.m_transferFile = itf;
    dialog.m_databaseFile = FTfname::base(itf) + ".sqlite";
    ITFfile::readHeader(itf, dialog.m_header);
    dialog.m_description = dialog.m_header.description;
    kvqt::ArgumenteWindow window(dialog);
    ui.setMainWindow(&window);
    save(&window, "1-hauptfenster");
    // save() hid the main window; it is shown again to stand behind the windows that follow.
    window.show();

    {
        Optionen options(ui);
        kvqt::OptionenWindow optionsWindow(options, &window);
        save(&optionsWindow, "2-optionen");
        // The click selects the radio button for a chosen file. The fields are then set by hand,
        // and toControls() must come after them to bring them onto the screen.
        optionsWindow.findChild<QRadioButton*>(kvqt::idName(1012))->click();
        options.m_file = dir.file("M.ili");
        options.m_choice = Optionen::kChosen;
        optionsWindow.toControls();
        save(&optionsWindow, "3-optionen-datei");
    }
    {
        CProgressDlg progress(ui);
        progress.Create();
        progress.SetStatusText("Tabelle Parzelle_Form");
        progress.SetPosition(42);
        // CProgressDlg opens its widget itself, so the widget is looked up among the top-level
        // windows by object name. Finding none counts as a failure instead of passing null to
        // save().
        QWidget* progressWindow = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("progressWindow") && w->isVisible())
                progressWindow = w;
        if (progressWindow)
            save(progressWindow, "4-fortschritt");
        else
            ++failures;
    }
    {
        DlgEditLine edit;
        edit.m_line = "OBJX 21 1.000 1.000 @";
        edit.m_message =
            "Zeile 10: Kennung OBJE, PERI oder ETAB erwartet.\r\n"
            "Tabelle <Zone> im Thema <T>, zuletzt gelesenes Objekt <20>";
        kvqt::EditLineWindow editWindow(edit, ui, &window);
        save(&editWindow, "5-zeile-korrigieren");
    }
    {
        // A protocol as a run leaves it.
        Argumente run(ui);
        run.m_transferFile = itf;
        run.m_databaseFile = dir.file("bsp.sqlite");
        // The run must be over before the viewer reads bsp.log. It has its own Argumente object,
        // which keeps its paths out of the dialog behind the main window.
        run.doit();
        DlgLogView viewer;
        viewer.m_file = dir.file("bsp.log");
        kvqt::LogViewWindow logWindow("Protokoll", viewer.readText(), &window);
        save(&logWindow, "6-protokoll");
    }
    {
        DlgAbout about;
        about.OnInitDialog();
        kvqt::AboutWindow aboutWindow(about, ui, &window);
        save(&aboutWindow, "7-info");
    }
    {
        // The boxes are shown but not executed, so no modal loop waits for an answer.
        auto box = kvqt::newMessageBox(QMessageBox::Warning,
                                       "Daten in dieser Datei erseten? " + dir.file("bsp.sqlite"),
                                       QMessageBox::Ok | QMessageBox::Cancel, &window);
        save(box.get(), "8-ersetzen");
        auto question = kvqt::newMessageBox(QMessageBox::Warning,
                                            "Konvertierungsfehler. M\xF6"
                                            "chten Sie die Protokolldatei <" +
                                                dir.file("bsp.log") + "> ansehen?",
                                            QMessageBox::Yes | QMessageBox::No, &window);
        save(question.get(), "9-protokoll-ansehen");
        auto help = kvqt::newMessageBox(QMessageBox::Information, {}, QMessageBox::Ok, &window);
        help->setText(kvqt::helpText(ui::HelpTopic::Main));
        save(help.get(), "10-hilfe");
    }
    {
        // The main window after a clean run, with its report and the protocol button.
        window.show();
        // A target of its own, since the run above already used bsp.sqlite. toControls() puts it
        // into the field before OK is clicked.
        dialog.m_databaseFile = dir.file("neu.sqlite");
        window.toControls();
        if (auto* ok = window.findChild<QPushButton*>(kvqt::idName(kvqt::kIdOk))) ok->click();
        save(&window, "11-hauptfenster-nach-lauf");
    }
    return failures == 0 ? 0 : 1;
}
