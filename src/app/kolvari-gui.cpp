// kolvari-gui: the desktop program. Shows the main window; every press of OK is one conversion
// run, the same as the command line's. The program ends when the main window is closed.
// A transfer file given on the command line (as a file manager's "Open with" does) is chosen
// at the start.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "basics/textconv.h"
#include "ui/Argumente.h"
#include "ui/qt/ArgumenteWindow.h"
#include "ui/qt/QtUi.h"

#ifndef KOLVARI_VERSION
#define KOLVARI_VERSION "0"
#endif

namespace {

const char kUsage[] = "Aufruf: kolvari-gui [Optionen] [TRANSFERDATEI]\n";
const char kHelp[] =
    "Zeigt das Fenster von Kolvari zum Konvertieren einer INTERLIS-1-Transferdatei (.itf) in\n"
    "eine OpenGIS-Datenbank; eine angegebene TRANSFERDATEI ist beim Start gew\xC3\xA4hlt.\n"
    "\n"
    "      --version            Version anzeigen\n"
    "      --help               diese Hilfe anzeigen\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so that they need no display.
    std::string transferFile;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kolvari-gui %s\n", KOLVARI_VERSION);
            return 0;
        }
    }
    QApplication application(argc, argv);
    kvqt::setUpApplication(application);
    // Qt has taken its own options out of argv.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 2 || (arguments.size() == 2 && arguments[1].startsWith('-'))) {
        std::fputs(kUsage, stderr);
        return 64;
    }
    if (arguments.size() == 2) transferFile = utf8ToCp1252(arguments[1].toStdString());

    kvqt::QtUi ui;
    Argumente dialog(ui);
    kvqt::ArgumenteWindow window(dialog);
    ui.setMainWindow(&window);
    if (!transferFile.empty()) dialog.chooseTransferFile(transferFile);
    window.exec();
    return 0;
}
