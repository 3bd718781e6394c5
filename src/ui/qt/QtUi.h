// The desktop front end of the UI layer: message boxes captioned with the application title,
// Qt file pickers, and the windows of the dialogs' logic. Every interaction may be asked from
// the conversion's thread; it is shown on the window thread while the run waits.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "ui/UserInterface.h"

class QApplication;
class QFileDialog;

namespace kvqt {

class QtUi : public ui::UserInterface {
public:
    // The main window: parent of the dialogs; its controls are off while a run goes on.
    void setMainWindow(QWidget* window) { main_ = window; }

    void warning(const std::string& text) override;
    bool confirm(const std::string& text) override;
    bool ask(const std::string& text) override;
    void error(const std::string& text) override;
    void showProtocol(const std::string& caption, const std::string& text) override;
    std::unique_ptr<ui::ProgressView> createProgressView(CProgressDlg& dialog) override;
    void setMainWindowEnabled(bool enabled) override;
    LineAnswer showEditLine(DlgEditLine& dialog) override;
    std::string pickFile(const ui::FilePicker& request) override;
    std::vector<std::string> pickFiles(const ui::FilePicker& request) override;
    bool showOptions(Optionen& dialog) override;
    void showAbout(DlgAbout& dialog) override;
    void showHelp(ui::HelpTopic topic) override;

    // The window a dialog opens over: the progress window while it is shown, else the main
    // window. Window thread only.
    QWidget* dialogParent() const;

private:
    QPointer<QWidget> main_;
    QPointer<QWidget> progress_;
};

// A message box captioned with the application title, with German button texts.
std::unique_ptr<QMessageBox> newMessageBox(QMessageBox::Icon icon, const std::string& text,
                                           QMessageBox::StandardButtons buttons, QWidget* parent);

// Qt's name filters for a filter of the string table's form.
QStringList nameFilters(const std::string& filter);
// Sets up a file dialog as the request asks.
void configurePicker(QFileDialog& picker, const ui::FilePicker& request);
// The German help text of a dialog.
QString helpText(ui::HelpTopic topic);
// Application name, icon and, when installed, Qt's own German texts (file dialogs).
void setUpApplication(QApplication& application);

}  // namespace kvqt
