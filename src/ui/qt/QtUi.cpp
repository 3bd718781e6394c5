/*
 * Shows messages, questions, file pickers and the dialogs' windows as modal Qt windows. A request
 * may come from another thread: callOnGuiThread runs a lambda that builds the window, executes it
 * and hands back the result, so the caller goes on after the window has closed. dialogParent()
 * chooses the window to open over from two guarded pointers, one set by setMainWindow and one by
 * createProgressView. Texts come in as code page 1252 and become Qt strings here; chosen file
 * names go back the other way.
 */
#include "ui/qt/QtUi.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "ui/CProgressDlg.h"
#include "ui/DlgAbout.h"
#include "ui/DlgEditLine.h"
#include "ui/qt/AboutWindow.h"
#include "ui/qt/EditLineWindow.h"
#include "ui/qt/GuiThread.h"
#include "ui/qt/LogViewWindow.h"
#include "ui/qt/OptionenWindow.h"
#include "ui/qt/ProgressWindow.h"
#include "ui/qt/qtext.h"

namespace kvqt {
namespace {

QMessageBox::StandardButton messageBox(const QtUi& ui, QMessageBox::Icon icon,
                                       const std::string& text,
                                       QMessageBox::StandardButtons buttons) {
    // The parent is looked up inside the lambda because dialogParent() belongs to the window
    // thread. The temporary unique_ptr keeps the box alive until exec() has returned.
    return callOnGuiThread([&] {
        return static_cast<QMessageBox::StandardButton>(
            newMessageBox(icon, text, buttons, ui.dialogParent())->exec());
    });
}

}  // namespace

std::unique_ptr<QMessageBox> newMessageBox(QMessageBox::Icon icon, const std::string& text,
                                           QMessageBox::StandardButtons buttons, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(icon, toQ(ui::loadString(ui::kAppTitle)),
                                             toQLines(text), buttons, parent);
    box->setObjectName(QStringLiteral("messageBox"));
    // German button texts whether or not Qt's translations are installed.
    const std::pair<QMessageBox::StandardButton, const char*> texts[] = {
        {QMessageBox::Ok, "OK"},
        {QMessageBox::Cancel, "Abbrechen"},
        {QMessageBox::Yes, "Ja"},
        {QMessageBox::No, "Nein"}};
    // button() gives null for a button the box does not have, so the table may list more buttons
    // than `buttons` asks for.
    for (const auto& [which, label] : texts)
        if (QAbstractButton* button = box->button(which)) button->setText(QString::fromUtf8(label));
    return box;
}

QWidget* QtUi::dialogParent() const {
    // Nobody resets progress_: the QPointer turns null when the progress window is destroyed, and
    // dialogs then open over the main window again.
    if (progress_) return progress_;
    return main_;
}

void QtUi::warning(const std::string& text) {
    messageBox(*this, QMessageBox::Warning, text, QMessageBox::Ok);
}

bool QtUi::confirm(const std::string& text) {
    // Esc or the close box counts as Cancel, so anything but a click on OK gives false.
    return messageBox(*this, QMessageBox::Warning, text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

bool QtUi::ask(const std::string& text) {
    return messageBox(*this, QMessageBox::Warning, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void QtUi::error(const std::string& text) {
    messageBox(*this, QMessageBox::Critical, text, QMessageBox::Ok);
}

void QtUi::showProtocol(const std::string& caption, const std::string& text) {
    callOnGuiThread([&] {
        // The window is created and destroyed inside the lambda, because widgets may live on the
        // window thread only.
        LogViewWindow viewer(caption, text, dialogParent());
        viewer.exec();
    });
}

std::unique_ptr<ui::ProgressView> QtUi::createProgressView(CProgressDlg& dialog) {
    QWidget* window = nullptr;
    // The main window's pointer is read on the window thread too. It may be null, which
    // newProgressView accepts.
    auto view = newProgressView(dialog, callOnGuiThread([this] { return main_.data(); }), window);
    callOnGuiThread([&] { progress_ = window; });
    return view;
}

// Only the window's controls are switched off: the window itself stays enabled, so that its
// own windows (the progress window, questions) stay usable and the window manager can still
// hand it a close request, which the window refuses during a run.
void QtUi::setMainWindowEnabled(bool enabled) {
    UserInterface::setMainWindowEnabled(enabled);
    callOnGuiThread([&] {
        if (!main_) return;
        // Direct children are enough, since disabling a widget disables all that lies inside it.
        // isWindow() leaves out dialogs that have the main window as parent.
        for (QWidget* child : main_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow()) child->setEnabled(enabled);
        // Actions are not child widgets, so the loop above does not reach them; left enabled,
        // their shortcuts would still work.
        for (QAction* action : main_->actions()) action->setEnabled(enabled);
    });
}

LineAnswer QtUi::showEditLine(DlgEditLine& dialog) {
    return EditLineWindow::answerFor(callOnGuiThread([&] {
        EditLineWindow window(dialog, *this, dialogParent());
        return window.exec();
    }));
}

QStringList nameFilters(const std::string& filter) {
    QStringList parts = toQ(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Descriptions and patterns alternate. "SQLite|*.sqlite;*.db|" splits into three parts and
    // gives the one filter "SQLite (*.sqlite *.db)"; the odd last part is ignored, and an empty
    // description ends the list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString pattern = parts[i + 1];
        if (description.isEmpty()) break;
        // Qt takes the patterns from the parentheses; add them when the description has none.
        if (description.contains(QLatin1Char('(')))
            filters << description;
        else
            filters << description + QStringLiteral(" (") +
                           pattern.split(QLatin1Char(';')).join(QLatin1Char(' ')) +
                           QLatin1Char(')');
    }
    return filters;
}

void configurePicker(QFileDialog& picker, const ui::FilePicker& request) {
    // The literal is split because a hex escape takes in all hex digits that follow, and the "f"
    // after \x96 is one.
    picker.setWindowTitle(
        QString::fromUtf8("\xC3\x96"
                          "ffnen"));
    picker.setAcceptMode(QFileDialog::AcceptOpen);
    // mustExist is tested first: when the file need not exist, `multiple` has no effect.
    picker.setFileMode(!request.mustExist ? QFileDialog::AnyFile
                       : request.multiple ? QFileDialog::ExistingFiles
                                          : QFileDialog::ExistingFile);
    picker.setNameFilters(nameFilters(request.filter));
    QString suffix = toQ(request.defaultExtension);
    if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    picker.setDefaultSuffix(suffix);
    // A name typed without extension gets the one of the kind chosen (.sqlite or .gpkg).
    QObject::connect(&picker, &QFileDialog::filterSelected, &picker, [&picker](const QString& f) {
        // For "GeoPackage (*.gpkg)" dot is 11 and end is 18, so the four characters from 14 on,
        // "gpkg", become the suffix. A filter without "(*." leaves the suffix as it was.
        const qsizetype dot = f.indexOf(QStringLiteral("(*."));
        const qsizetype end = f.indexOf(QLatin1Char(')'), dot);
        if (dot >= 0 && end > dot) picker.setDefaultSuffix(f.mid(dot + 3, end - dot - 3));
    });
    if (!request.initialFile.empty()) {
        QFileInfo initial(toQ(request.initialFile));
        // A folder that does not exist is not set, but the file name is still proposed.
        if (initial.dir().exists()) picker.setDirectory(initial.absolutePath());
        picker.selectFile(initial.fileName());
    }
}

std::vector<std::string> QtUi::pickFiles(const ui::FilePicker& request) {
    return callOnGuiThread([&] {
        QFileDialog picker(dialogParent());
        picker.setObjectName(QStringLiteral("filePicker"));
        configurePicker(picker, request);
        std::vector<std::string> files;
        // Cancelling gives an empty list, which pickFile turns into an empty string.
        if (picker.exec() != QDialog::Accepted) return files;
        for (const QString& file : picker.selectedFiles()) files.push_back(fromQ(file));
        return files;
    });
}

std::string QtUi::pickFile(const ui::FilePicker& request) {
    ui::FilePicker one = request;
    one.multiple = false;
    const std::vector<std::string> files = pickFiles(one);
    return files.empty() ? std::string() : files.front();
}

bool QtUi::showOptions(Optionen& dialog) {
    return callOnGuiThread([&] {
        OptionenWindow window(dialog, dialogParent());
        return window.exec() == QDialog::Accepted;
    });
}

void QtUi::showAbout(DlgAbout& dialog) {
    callOnGuiThread([&] {
        AboutWindow window(dialog, *this, dialogParent());
        window.exec();
    });
}

void QtUi::showHelp(ui::HelpTopic topic) {
    callOnGuiThread([&] {
        // The box starts empty because helpText() already returns a QString, while newMessageBox
        // expects code page 1252.
        auto box = newMessageBox(QMessageBox::Information, {}, QMessageBox::Ok, dialogParent());
        box->setObjectName(QStringLiteral("helpBox"));
        box->setText(helpText(topic));
        box->exec();
    });
}

}  // namespace kvqt
