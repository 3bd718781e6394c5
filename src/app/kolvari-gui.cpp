// kolvari-gui: the desktop program. Shows the main window; every press of OK is one conversion
// run, the same as the command line's. The program ends when the main window is closed.
#include <QApplication>

#include "ui/Argumente.h"
#include "ui/qt/ArgumenteWindow.h"
#include "ui/qt/QtUi.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    kvqt::setUpApplication(application);

    kvqt::QtUi ui;
    Argumente dialog(ui);
    kvqt::ArgumenteWindow window(dialog);
    ui.setMainWindow(&window);
    window.exec();
    return 0;
}
