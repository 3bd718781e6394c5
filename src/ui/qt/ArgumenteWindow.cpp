/*
 * Builds the main window and carries values between its controls and the Argumente object. Clicks
 * on the pickers, options and help go straight to that object, while toControls and toMembers copy
 * in the two directions. OK takes a longer path: runConversion saves the fields, runs doit on a
 * second thread and serves window events in a local loop until it ends, then showOutcome fills the
 * report. Meanwhile running_ blocks closing, dropping and a second run. The dialog object must
 * outlive the window, whose destructor still calls it.
 */
#include "ui/qt/ArgumenteWindow.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <thread>

#include "basics/bxex.h"
#include "basics/ftools.h"
#include "ui/DlgLogView.h"
#include "ui/qt/AppIcon.h"
#include "ui/qt/qtext.h"

namespace kvqt {
namespace {
// Return on a focused picker opens it, as on any other focused button.
QPushButton* pickerButton(int id, QWidget* parent) {
    auto* button = named(new QPushButton(QStringLiteral("..."), parent), id);
    button->setFixedWidth(36);
    button->setAutoDefault(true);
    return button;
}

// The local files of a drag, or none when any of them is no file.
QStringList droppedFiles(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    QStringList files;
    for (const QUrl& url : data->urls()) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        // One folder, web address or missing file rejects the whole drag, so a mixed selection is
        // never taken in part.
        if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
        files << path;
    }
    return files;
}
}  // namespace

ArgumenteWindow::ArgumenteWindow(Argumente& dialog, QWidget* parent)
    : QDialog(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("argumenteWindow"));
    setWindowTitle(toQ(dialog_.caption()));
    setWindowIcon(appIcon());
    // The program's main window: a window of its own, with a task bar entry, not a dialog.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
    auto* grid = new QGridLayout(this);

    int row = 0;
    auto* transferLabel = new QLabel(QStringLiteral("&INTERLIS-Transferdatei"), this);
    grid->addWidget(transferLabel, row++, 0, 1, 2);
    transferFile_ = named(new QLineEdit(this), 1005);
    transferFile_->setReadOnly(true);
    transferFile_->setMinimumWidth(380);
    transferLabel->setBuddy(transferFile_);
    auto* pickTransfer = pickerButton(1023, this);
    grid->addWidget(transferFile_, row, 0);
    grid->addWidget(pickTransfer, row++, 1);

    auto* targetLabel = new QLabel(QStringLiteral("Open&GIS-Datei"), this);
    grid->addWidget(targetLabel, row++, 0, 1, 2);
    databaseFile_ = named(new QLineEdit(this), 1003);
    // A file dropped on the window is a transfer file, not text for the target.
    databaseFile_->setAcceptDrops(false);
    targetLabel->setBuddy(databaseFile_);
    auto* pickTarget = pickerButton(1004, this);
    grid->addWidget(databaseFile_, row, 0);
    grid->addWidget(pickTarget, row++, 1);

    auto* descriptionLabel = new QLabel(QStringLiteral("&Beschreibung"), this);
    grid->addWidget(descriptionLabel, row++, 0, 1, 2);
    description_ = named(new QPlainTextEdit(this), 1006);
    description_->setReadOnly(true);
    description_->setTabChangesFocus(true);
    description_->setMinimumHeight(90);
    description_->setAcceptDrops(false);
    description_->viewport()->setAcceptDrops(false);
    descriptionLabel->setBuddy(description_);
    grid->addWidget(description_, row, 0, 1, 2);
    grid->setRowStretch(row++, 1);

    model_ = named(new QLabel(this), 1032);
    model_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(model_, row++, 0, 1, 2);

    auto* report = new QHBoxLayout;
    outcome_ = named(new QLabel(this), 1030);
    outcome_->setWordWrap(true);
    outcome_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outcome_->hide();
    protocol_ = named(new QPushButton(QStringLiteral("&Protokoll anzeigen"), this), 1031);
    protocol_->hide();
    report->addWidget(outcome_, 1);
    report->addWidget(protocol_, 0, Qt::AlignTop);
    grid->addLayout(report, row++, 0, 1, 2);

    auto* buttons = new QVBoxLayout;
    auto* ok = named(new QPushButton(QStringLiteral("OK"), this), kIdOk);
    ok->setDefault(true);
    auto* cancel = named(new QPushButton(QStringLiteral("Abbrechen"), this), kIdCancel);
    auto* options = named(new QPushButton(QStringLiteral("&Optionen..."), this), 1011);
    auto* help = named(new QPushButton(QStringLiteral("&Hilfe"), this), kIdHelp);
    for (QPushButton* b : {ok, cancel, options, help}) buttons->addWidget(b);
    buttons->addStretch();
    // By now row is 8, so the button column spans rows 0 to 7 beside the fields. A row added above
    // is counted by itself as long as it advances row.
    grid->addLayout(buttons, 0, 2, row, 1);

    const std::string entry = dialog_.aboutEntry();
    if (!entry.empty()) {
        // The context menu and the small button share this one action, so both reach OnSysCommand
        // by the same route.
        auto* about = new QAction(toQ(entry), this);
        about->setObjectName(idName(Argumente::IDM_ABOUTBOX));
        connect(about, &QAction::triggered, this,
                [this] { dialog_.OnSysCommand(Argumente::IDM_ABOUTBOX); });
        addAction(about);
        setContextMenuPolicy(Qt::ActionsContextMenu);
        auto* aboutButton = named(new QToolButton(this), Argumente::IDM_ABOUTBOX);
        aboutButton->setText(QStringLiteral("I&nfo"));
        aboutButton->setToolTip(toQ(entry).remove(QLatin1Char('&')));
        connect(aboutButton, &QToolButton::clicked, about, &QAction::trigger);
        buttons->addWidget(aboutButton, 0, Qt::AlignRight);
    }

    connect(pickTransfer, &QPushButton::clicked, this, [this] { dialog_.OnTransferFile(); });
    connect(pickTarget, &QPushButton::clicked, this, [this] { dialog_.OnTargetFile(); });
    connect(options, &QPushButton::clicked, this, [this] { dialog_.OnOptionen(); });
    connect(help, &QPushButton::clicked, this, [this] { dialog_.OnHelp(); });
    connect(ok, &QPushButton::clicked, this, [this] { runConversion(); });
    connect(cancel, &QPushButton::clicked, this, &ArgumenteWindow::reject);
    connect(protocol_, &QPushButton::clicked, this, [this] { showProtocol(); });

    // Attach only after the controls exist: toControls and toMembers use the field pointers
    // without checking them, and OnInitDialog may already call back into the view.
    dialog_.attach(this);
    dialog_.OnInitDialog();
    databaseFile_->setFocus();
}

// Replaces the view with null, so the longer-lived dialog object does not keep a pointer to a
// destroyed window.
ArgumenteWindow::~ArgumenteWindow() { dialog_.attach(nullptr); }

void ArgumenteWindow::toControls() {
    databaseFile_->setText(toQ(dialog_.m_databaseFile));
    description_->setPlainText(toQ(dialog_.m_description));
    // Two files a.itf and b.itf appear as "a.itf; b.itf". That text is for display only; toMembers
    // does not split it again.
    if (dialog_.m_transferFiles.size() > 1) {
        QStringList files;
        for (const std::string& file : dialog_.m_transferFiles) files << toQ(file);
        transferFile_->setText(files.join(QStringLiteral("; ")));
    } else {
        transferFile_->setText(toQ(dialog_.m_transferFile));
    }
    // Long paths show their file name end.
    transferFile_->setCursorPosition(transferFile_->text().size());
    databaseFile_->setCursorPosition(databaseFile_->text().size());
    model_->setText(QStringLiteral("INTERLIS-Modell: ") + toQ(dialog_.modelText()));
}

void ArgumenteWindow::toMembers() {
    dialog_.m_databaseFile = fromQ(databaseFile_->text());
    dialog_.m_description = fromQ(description_->toPlainText());
    // Several files are shown joined; the members hold them.
    if (dialog_.m_transferFiles.size() <= 1) dialog_.m_transferFile = fromQ(transferFile_->text());
}

void ArgumenteWindow::runConversion() {
    // The flag keeps a close request or a second OK from reaching the dialog under the run.
    if (running_) return;
    running_ = true;
    // Widgets may be touched only on the window thread, so the fields are read before the second
    // thread starts.
    toMembers();
    ui::UserInterface& ui = dialog_.userInterface();
    ui.setMainWindowEnabled(false);
    outcome_->hide();
    protocol_->hide();

    // The loop keeps delivering events during the run. This is needed for more than redrawing:
    // callOnGuiThread blocks the run until the window thread answers, so waiting in join alone
    // would leave both threads stuck.
    QEventLoop loop;
    std::thread run([this, &loop] {
        try {
            dialog_.doit();
        } catch (...) {
            // doit reports every failure itself; nothing may end the program from here.
        }
        // Queued, so the quit is carried out by the loop's own thread. If doit finishes before
        // exec has started, the call waits in the event queue and ends the loop once it runs,
        // rather than being lost.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The thread has to be joined before run is destroyed, or the program terminates. It also uses
    // loop by reference, so it must be finished before this function returns.
    run.join();

    ui.setMainWindowEnabled(true);
    running_ = false;
    // Only now is the summary read, when the run can no longer be changing it.
    showOutcome();
}

// An empty outcome text hides both the report line and the protocol button. With a text, the
// button still needs a named protocol file that exists on disk, since a run may leave none.
void ArgumenteWindow::showOutcome() {
    const QString text = toQ(dialog_.outcomeText());
    outcome_->setText(text);
    outcome_->setVisible(!text.isEmpty());
    const std::string& protocol = dialog_.summary().protocolFile;
    protocol_->setVisible(!text.isEmpty() && !protocol.empty() && FTfstatus::exists(protocol));
}

void ArgumenteWindow::showProtocol() {
    DlgLogView viewer;
    viewer.m_file = dialog_.summary().protocolFile;
    try {
        viewer.DoModal(dialog_.userInterface());
    } catch (const EXroot& e) {
        dialog_.userInterface().error(e.getMessage());
    }
}

void ArgumenteWindow::reject() {
    if (running_) return;
    QDialog::reject();
}

void ArgumenteWindow::dragEnterEvent(QDragEnterEvent* event) {
    // A drag that is not accepted here never turns into a drop, so the pointer already shows that
    // the files are unsuitable or a run is going on.
    if (!running_ && !droppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void ArgumenteWindow::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedFiles(event->mimeData());
    if (running_ || paths.isEmpty()) return;
    event->acceptProposedAction();
    // After the drag has ended: choosing may ask a question of its own. Several files become
    // datasets of one target, as when several are picked.
    QTimer::singleShot(0, this, [this, paths] {
        // Checked again, because a run may have started between the drop and this call.
        if (running_) return;
        std::vector<std::string> files;
        for (const QString& path : paths) files.push_back(fromQ(path));
        dialog_.chooseTransferFiles(files);
    });
}

}  // namespace kvqt
