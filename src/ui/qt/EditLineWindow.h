// The line-correction dialog's window. Its end code is the pressed button's id: 1 OK (the
// edited line taken into m_line), 1026 skip, 1027 skip always, 2 abort (also Esc and the close
// box).
#pragma once

#include <QDialog>

#include "ui/UserInterface.h"

class DlgEditLine;
class QLineEdit;
class QPlainTextEdit;

namespace kvqt {

class EditLineWindow : public QDialog {
public:
    // The buttons' ids, which are also the window's end codes.
    static constexpr int kOk = 1;
    static constexpr int kSkip = 1026;
    static constexpr int kSkipAlways = 1027;
    static constexpr int kCancel = 2;

    EditLineWindow(DlgEditLine& dialog, ui::UserInterface& ui, QWidget* parent);

    // The answer of an end code; any other code aborts.
    static LineAnswer answerFor(int endCode);

    void toControls();
    void toMembers();
    void reject() override;

private:
    DlgEditLine& dialog_;
    QPlainTextEdit* message_;
    QLineEdit* line_;
};

}  // namespace kvqt
