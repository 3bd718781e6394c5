#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <clocale>

#include "ui/UserInterface.h"
#include "ui/qt/AppIcon.h"
#include "ui/qt/QtUi.h"
#include "ui/qt/qtext.h"

namespace kvqt {

void setUpApplication(QApplication& application) {
    // Qt has taken the desktop's language for the C library too; numbers in transfer files,
    // models and the database are read and written with a decimal point whatever it is.
    std::setlocale(LC_NUMERIC, "C");
    application.setApplicationName(toQ(ui::loadString(ui::kAppTitle)));
    application.setWindowIcon(appIcon());
    // Qt's own dialogs (the file picker) in German, when the translations are installed.
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        application.installTranslator(translator);
    else
        delete translator;
}

}  // namespace kvqt
