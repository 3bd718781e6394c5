// The main window, bound to the logic of Argumente: transfer file 1005 with its picker 1023,
// target 1003 with its picker 1004, description 1006, and the buttons OK, Abbrechen,
// Optionen... and Hilfe. The About entry lives in the window's context menu and on a small
// button.
#pragma once

#include <QDialog>

#include "ui/Argumente.h"

class QLineEdit;
class QPlainTextEdit;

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

private:
    void runConversion();

    Argumente& dialog_;
    QLineEdit* transferFile_;
    QLineEdit* databaseFile_;
    QPlainTextEdit* description_;
    bool running_ = false;
};

}  // namespace kvqt
