#include "ui/qt/ArgumenteWindow.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/qt/AppIcon.h"
#include "ui/qt/qtext.h"

namespace kvqt {
namespace {
QPushButton* pickerButton(int id, QWidget* parent) {
    auto* button = named(new QPushButton(QStringLiteral("..."), parent), id);
    button->setFixedWidth(36);
    button->setAutoDefault(false);
    return button;
}
}  // namespace

ArgumenteWindow::ArgumenteWindow(Argumente& dialog, QWidget* parent)
    : QDialog(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("argumenteWindow"));
    setWindowTitle(toQ(dialog_.caption()));
    setWindowIcon(appIcon());
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    auto* grid = new QGridLayout(this);

    int row = 0;
    auto* transferLabel = new QLabel(QStringLiteral("INTERLIS-Transferdatei"), this);
    grid->addWidget(transferLabel, row++, 0, 1, 2);
    transferFile_ = named(new QLineEdit(this), 1005);
    transferFile_->setReadOnly(true);
    transferFile_->setMinimumWidth(380);
    transferLabel->setBuddy(transferFile_);
    auto* pickTransfer = pickerButton(1023, this);
    grid->addWidget(transferFile_, row, 0);
    grid->addWidget(pickTransfer, row++, 1);

    auto* targetLabel = new QLabel(QStringLiteral("OpenGIS-Datei"), this);
    grid->addWidget(targetLabel, row++, 0, 1, 2);
    databaseFile_ = named(new QLineEdit(this), 1003);
    targetLabel->setBuddy(databaseFile_);
    auto* pickTarget = pickerButton(1004, this);
    grid->addWidget(databaseFile_, row, 0);
    grid->addWidget(pickTarget, row++, 1);

    auto* descriptionLabel = new QLabel(QStringLiteral("Beschreibung"), this);
    grid->addWidget(descriptionLabel, row++, 0, 1, 2);
    description_ = named(new QPlainTextEdit(this), 1006);
    description_->setReadOnly(true);
    description_->setTabChangesFocus(true);
    description_->setMinimumHeight(90);
    descriptionLabel->setBuddy(description_);
    grid->addWidget(description_, row, 0, 1, 2);
    grid->setRowStretch(row, 1);

    auto* buttons = new QVBoxLayout;
    auto* ok = named(new QPushButton(QStringLiteral("OK"), this), kIdOk);
    ok->setDefault(true);
    auto* cancel = named(new QPushButton(QStringLiteral("Abbrechen"), this), kIdCancel);
    auto* options = named(new QPushButton(QStringLiteral("Optionen..."), this), 1011);
    auto* help = named(new QPushButton(QStringLiteral("Hilfe"), this), kIdHelp);
    for (QPushButton* b : {ok, cancel, options, help}) buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, row + 1, 1);

    const std::string entry = dialog_.aboutEntry();
    if (!entry.empty()) {
        auto* about = new QAction(toQ(entry), this);
        about->setObjectName(idName(Argumente::IDM_ABOUTBOX));
        connect(about, &QAction::triggered, this,
                [this] { dialog_.OnSysCommand(Argumente::IDM_ABOUTBOX); });
        addAction(about);
        setContextMenuPolicy(Qt::ActionsContextMenu);
        auto* aboutButton = named(new QToolButton(this), Argumente::IDM_ABOUTBOX);
        aboutButton->setText(QStringLiteral("Info"));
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

    dialog_.attach(this);
    dialog_.OnInitDialog();
    databaseFile_->setFocus();
}

ArgumenteWindow::~ArgumenteWindow() { dialog_.attach(nullptr); }

void ArgumenteWindow::toControls() {
    databaseFile_->setText(toQ(dialog_.m_databaseFile));
    description_->setPlainText(toQ(dialog_.m_description));
    transferFile_->setText(toQ(dialog_.m_transferFile));
    // Long paths show their file name end.
    transferFile_->setCursorPosition(transferFile_->text().size());
    databaseFile_->setCursorPosition(databaseFile_->text().size());
}

void ArgumenteWindow::toMembers() {
    dialog_.m_databaseFile = fromQ(databaseFile_->text());
    dialog_.m_description = fromQ(description_->toPlainText());
    dialog_.m_transferFile = fromQ(transferFile_->text());
}

void ArgumenteWindow::runConversion() {
    // The progress window disables this window during the run; the flag keeps a close
    // request that still gets through from ending the dialog under the run.
    if (running_) return;
    running_ = true;
    dialog_.OnOK();
    running_ = false;
}

void ArgumenteWindow::reject() {
    if (running_) return;
    QDialog::reject();
}

}  // namespace kvqt
