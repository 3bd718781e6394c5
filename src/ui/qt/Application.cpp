#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "ui/UserInterface.h"
#include "ui/qt/AppIcon.h"
#include "ui/qt/QtUi.h"
#include "ui/qt/qtext.h"

namespace kvqt {

void setUpApplication(QApplication& application) {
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
