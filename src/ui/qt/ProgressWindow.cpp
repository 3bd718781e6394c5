#include "ui/qt/ProgressWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/CProgressDlg.h"
#include "ui/qt/qtext.h"

namespace kvqt {

ProgressWindow::ProgressWindow(CProgressDlg& dialog) : dialog_(dialog) {
    setObjectName(QStringLiteral("progressWindow"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    status_ = named(new QLabel(this), 1005);
    status_->setMinimumWidth(360);
    layout->addWidget(status_);
    bar_ = named(new QProgressBar(this), 1003);
    layout->addWidget(bar_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = named(new QPushButton(QStringLiteral("Abbrechen"), this), kIdCancel);
    cancel->setDefault(true);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { dialog_.OnCancel(); });
}

void ProgressWindow::reject() { dialog_.OnCancel(); }

void ProgressWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    dialog_.OnCancel();
}

class ProgressViewImpl : public ui::ProgressView {
public:
    ProgressViewImpl(CProgressDlg& dialog, QWidget* near)
        : window_(std::make_unique<ProgressWindow>(dialog)) {
        window_->adjustSize();
        if (near) window_->move(near->frameGeometry().center() - window_->rect().center());
        window_->show();
        window_->raise();
    }
    void setCaption(const std::string& caption) override { window_->setWindowTitle(toQ(caption)); }
    void setRange(int lower, int upper) override { window_->bar_->setRange(lower, upper); }
    void setPosition(int position) override {
        // The bar ignores values outside its range; below it shows empty, above it full.
        QProgressBar* bar = window_->bar_;
        bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
    }
    void setStatusText(const std::string& text) override { window_->status_->setText(toQ(text)); }
    // Repaints and the window's own button are served here; the main window is disabled, so
    // nothing else can start work of its own.
    void pumpMessages() override { QCoreApplication::processEvents(); }

    ProgressWindow* window() const { return window_.get(); }

private:
    std::unique_ptr<ProgressWindow> window_;
};

std::unique_ptr<ui::ProgressView> newProgressView(CProgressDlg& dialog, QWidget* near,
                                                  QWidget*& window) {
    auto view = std::make_unique<ProgressViewImpl>(dialog, near);
    window = view->window();
    return view;
}

}  // namespace kvqt
