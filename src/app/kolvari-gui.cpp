// kolvari-gui [TRANSFERDATEI [ZIEL]]: the desktop program. Shows the main window, with the
// transfer file (and target) given chosen already, so that a file manager can open a file with
// it; every press of OK is one conversion run, the same as the command line's. The program ends
// when the main window is closed.
#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <string>
#include <vector>

#include "ui/Argumente.h"
#include "ui/qt/ArgumenteWindow.h"
#include "ui/qt/QtUi.h"
#include "ui/qt/qtext.h"

int main(int argc, char** argv) {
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
