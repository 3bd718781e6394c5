#include "ui/qt/ProgressWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>

#include "ui/CProgressDlg.h"
#include "ui/qt/GuiThread.h"
#include "ui/qt/qtext.h"

namespace kvqt {

ProgressWindow::ProgressWindow(CProgressDlg& dialog, QWidget* parent)
    : QDialog(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("progressWindow"));
    setWindowModality(Qt::WindowModal);
    // A close box, which stops the run like Abbrechen; nothing to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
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

// Lives on the window thread; the view below hands it what the run sets.
class ProgressViewImpl {
public:
    ProgressViewImpl(CProgressDlg& dialog, QWidget* parent)
        : window_(std::make_unique<ProgressWindow>(dialog, parent)) {
        window_->adjustSize();
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
    void setCaption(const std::string& caption) { window_->setWindowTitle(toQ(caption)); }
    void setRange(int lower, int upper) { window_->bar_->setRange(lower, upper); }
    void setPosition(int position) {
        // The bar ignores values outside its range; below it shows empty, above it full.
        QProgressBar* bar = window_->bar_;
        bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
    }
    void setStatusText(const std::string& text) { window_->status_->setText(toQ(text)); }
    ProgressWindow* window() const { return window_.get(); }

private:
    std::unique_ptr<ProgressWindow> window_;
};

namespace {

class ThreadedProgressView : public ui::ProgressView {
public:
    ThreadedProgressView(CProgressDlg& dialog, QWidget* parent)
        : impl_(
              callOnGuiThread([&] { return std::make_shared<ProgressViewImpl>(dialog, parent); })) {
    }
    ~ThreadedProgressView() override {
        // Changes handed over before are drawn first; then the window goes.
        callOnGuiThread([this] { impl_.reset(); });
    }
    void setCaption(const std::string& caption) override {
        callOnGuiThread([&] { impl_->setCaption(caption); });
    }
    void setRange(int lower, int upper) override {
        callOnGuiThread([&] { impl_->setRange(lower, upper); });
    }
    void setStatusText(const std::string& text) override {
        callOnGuiThread([&] { impl_->setStatusText(text); });
    }
    // Called every few objects: only the latest position is drawn, and the run never waits.
    void setPosition(int position) override {
        if (onGuiThread()) {
            impl_->setPosition(position);
            return;
        }
        latest_->store(position);
        if (pending_->exchange(true)) return;
        std::weak_ptr<ProgressViewImpl> impl = impl_;
        QMetaObject::invokeMethod(
            qApp,
            [impl, latest = latest_, pending = pending_] {
                pending->store(false);
                if (auto alive = impl.lock()) alive->setPosition(latest->load());
            },
            Qt::QueuedConnection);
    }
    // The window thread serves its events by itself while a run goes on beside it; only a
    // caller on that thread (a test, the screenshots) has to let them through.
    void pumpMessages() override {
        if (onGuiThread()) QCoreApplication::processEvents();
    }

    ProgressWindow* window() const { return impl_->window(); }

private:
    std::shared_ptr<ProgressViewImpl> impl_;
    std::shared_ptr<std::atomic<int>> latest_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> pending_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace

std::unique_ptr<ui::ProgressView> newProgressView(CProgressDlg& dialog, QWidget* parent,
                                                  QWidget*& window) {
    auto view = std::make_unique<ThreadedProgressView>(dialog, parent);
    window = view->window();
    return view;
}

}  // namespace kvqt
