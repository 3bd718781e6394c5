// The main window, bound to the logic of Argumente: transfer file 1005 with its picker 1023,
// target 1003 with its picker 1004, description 1006, the model in effect, the report of the
// last run with a button for its protocol, and the buttons OK, Abbrechen, Optionen... and
// Hilfe. The About entry lives in the window's context menu and on a small button. Transfer
// files dropped on the window are chosen as with the picker.
#pragma once

#include <QDialog>

#include "ui/Argumente.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kvqt {

class ArgumenteWindow : public QDialog, public Argumente::View {
public:
    explicit ArgumenteWindow(Argumente& dialog, QWidget* parent = nullptr);
    ~ArgumenteWindow() override;

    void toControls() override;
    void toMembers() override;
    // Abbrechen, Esc and the close box end the dialog, but not in the middle of a run.
    void reject() override;

    bool running() const { return running_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // One run beside the window thread; the window stays drawn and its own windows answer
    // while the run goes on. Returns when the run has ended.
    void runConversion();
    void showOutcome();
    void showProtocol();

    Argumente& dialog_;
    QLineEdit* transferFile_;
    QLineEdit* databaseFile_;
    QPlainTextEdit* description_;
    QLabel* model_;
    QLabel* outcome_;
    QPushButton* protocol_;
    bool running_ = false;
};

}  // namespace kvqt
