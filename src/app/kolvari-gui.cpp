// kolvari-gui [TRANSFERDATEI [ZIEL]]: the desktop program. Shows the main window, with the
// transfer file (and target) given chosen already, so that a file manager can open a file with
// it; every press of OK is one conversion run, the same as the command line's. The program ends
// when the main window is closed.
#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ui/Argumente.h"
#include "ui/qt/ArgumenteWindow.h"
#include "ui/qt/QtUi.h"
#include "ui/qt/qtext.h"

#ifndef KOLVARI_VERSION
#define KOLVARI_VERSION "0"
#endif

namespace {

const char kHelp[] =
    "Aufruf: kolvari-gui [Optionen] [TRANSFERDATEI [ZIEL]]\n"
    "Zeigt das Fenster von Kolvari zum Konvertieren einer INTERLIS-1-Transferdatei (.itf) in\n"
    "eine OpenGIS-Datenbank; eine angegebene TRANSFERDATEI (und ZIEL) ist beim Start "
    "gew\xC3\xA4hlt.\n"
    "\n"
    "      --version            Version anzeigen\n"
    "      --help               diese Hilfe anzeigen\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so that they need no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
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

    kvqt::QtUi ui;
    Argumente dialog(ui);
    kvqt::ArgumenteWindow window(dialog);
    ui.setMainWindow(&window);
    window.show();

    // Qt has taken its own options out of the list already. A file manager may pass a URL.
    std::vector<std::string> arguments;
    const QStringList given = application.arguments();
    for (qsizetype i = 1; i < given.size(); ++i) {
        const QUrl url(given[i]);
        arguments.push_back(kvqt::fromQ(url.isLocalFile() ? url.toLocalFile() : given[i]));
    }
    // Once the window is up, so that a warning opens over it.
    QTimer::singleShot(0, &window, [&] { dialog.takeArguments(arguments); });
    return application.exec();
}
