// The progress dialog's window: caption, bar 1003, status line 1005 and the "Abbrechen"
// button 2. It belongs to the main window and is modal to it only, so that the window manager
// keeps it above the main window and its own button, Esc and close box reach it; they record
// the wish to stop, which the run acts on.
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
    ProgressWindow(CProgressDlg& dialog, QWidget* parent);

    void reject() override;  // Esc

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class ProgressViewImpl;
    CProgressDlg& dialog_;
    QProgressBar* bar_;
    QLabel* status_;
};

// Draws into a new ProgressWindow over `parent` (may be null), shown at once and handed out in
// `window`; destroying the view closes the window. The view may be used from the conversion's
// thread: it hands its changes to the window thread without waiting for them.
std::unique_ptr<ui::ProgressView> newProgressView(CProgressDlg& dialog, QWidget* parent,
                                                  QWidget*& window);

}  // namespace kvqt
