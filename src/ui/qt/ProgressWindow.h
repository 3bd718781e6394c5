// The progress dialog's window: caption, bar 1003, status line 1005 and the "Abbrechen"
// button 2. It is modeless; Abbrechen, Esc and the close box only record the wish to stop.
#pragma once

#include <QDialog>
#include <memory>

#include "ui/UserInterface.h"

class CProgressDlg;
class QLabel;
class QProgressBar;

namespace kvqt {

class ProgressWindow : public QDialog {
public:
    explicit ProgressWindow(CProgressDlg& dialog);

    void reject() override;  // Esc

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class ProgressViewImpl;
    CProgressDlg& dialog_;
    QProgressBar* bar_;
    QLabel* status_;
};

// Draws into a new ProgressWindow, shown at once over `near` (may be null) and handed out in
// `window`; destroying the view closes the window.
std::unique_ptr<ui::ProgressView> newProgressView(CProgressDlg& dialog, QWidget* near,
                                                  QWidget*& window);

}  // namespace kvqt
