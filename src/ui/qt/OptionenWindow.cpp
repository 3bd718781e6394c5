/*
 * Builds the options window and binds it to an Optionen object. User clicks go to that object's
 * handlers, which can answer through the view methods at the end. Values move in bulk: toControls
 * writes all members into the controls, toMembers reads them all back. The object is attached last
 * in the constructor and detached in the destructor, so it has to outlive the window.
 */
#include "ui/qt/OptionenWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/qt/qtext.h"

namespace kvqt {

OptionenWindow::OptionenWindow(Optionen& dialog, QWidget* parent)
    : QDialog(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("optionenWindow"));
    setWindowTitle(QStringLiteral("Optionen"));
    auto* layout = new QHBoxLayout(this);

    auto* group = new QGroupBox(QStringLiteral("INTERLIS-Datenmodell"), this);
    auto* inner = new QVBoxLayout(group);
    auto* automatic =
        named(new QRadioButton(QStringLiteral("Datei &automatisch bestimmen"), group), 1013);
    auto* chosen =
        named(new QRadioButton(QString::fromUtf8("Datei aus&w\xC3\xA4hlen"), group), 1012);
    choice_ = new QButtonGroup(this);
    // The group ids are the values of m_choice, so toControls and toMembers need no mapping
    // between button and choice.
    choice_->addButton(automatic, Optionen::kAutomatic);
    choice_->addButton(chosen, Optionen::kChosen);
    inner->addWidget(automatic);
    inner->addWidget(chosen);
    auto* fileRow = new QHBoxLayout;
    file_ = named(new QLineEdit(group), 1001);
    file_->setReadOnly(true);
    file_->setMinimumWidth(340);
    browse_ = named(new QPushButton(QStringLiteral("..."), group), 1002);
    // The picker starts disabled and the file field read-only; the dialog object changes either
    // one through setBrowseEnabled and setFileReadOnly.
    browse_->setEnabled(false);
    browse_->setFixedWidth(36);
    fileRow->addWidget(file_);
    fileRow->addWidget(browse_);
    inner->addLayout(fileRow);
    inner->addStretch();
    auto* groups = new QVBoxLayout;
    groups->addWidget(group);

    // Only a PostgreSQL target (a postgresql:// address in the target field) has a schema.
    auto* server = new QGroupBox(QStringLiteral("PostgreSQL-Ziel"), this);
    auto* serverRows = new QVBoxLayout(server);
    auto* serverRow = new QHBoxLayout;
    auto* schemaLabel = new QLabel(QStringLiteral("&Schema (leer: public)"), server);
    serverRow->addWidget(schemaLabel);
    schema_ = named(new QLineEdit(server), 1014);
    schemaLabel->setBuddy(schema_);
    serverRow->addWidget(schema_);
    serverRows->addLayout(serverRow);
    postgis_ = named(new QCheckBox(QStringLiteral("&Kartenebenen mit PostGIS"), server), 1015);
    serverRows->addWidget(postgis_);
    groups->addWidget(server);
    // Split before "fen" because f and e are hex digits and would otherwise be read into the \xBC
    // escape.
    check_ = named(new QCheckBox(QString::fromUtf8("Werte gegen das Modell &pr\xC3\xBC"
                                                   "fen"),
                                 this),
                   1016);
    groups->addWidget(check_);
    layout->addLayout(groups);

    auto* buttons = new QVBoxLayout;
    auto* ok = named(new QPushButton(QStringLiteral("OK"), this), kIdOk);
    ok->setDefault(true);
    auto* cancel = named(new QPushButton(QStringLiteral("Abbrechen"), this), kIdCancel);
    auto* help = named(new QPushButton(QStringLiteral("&Hilfe"), this), kIdHelp);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    buttons->addStretch();
    layout->addLayout(buttons);

    // The clicked signal comes from the user, not from setChecked, so toControls can set a radio
    // button without triggering these handlers.
    connect(automatic, &QRadioButton::clicked, this, [this] { dialog_.OnAutomatic(); });
    connect(chosen, &QRadioButton::clicked, this, [this] { dialog_.OnChoose(); });
    connect(browse_, &QPushButton::clicked, this, [this] { dialog_.OnBrowse(); });
    connect(ok, &QPushButton::clicked, this, [this] {
        // OnOK runs while the window is still open and its controls hold the entries. Cancel goes
        // directly to reject and never calls it.
        dialog_.OnOK();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { dialog_.OnHelp(); });

    // The controls must exist before this point, since the view methods use their pointers
    // unchecked.
    dialog_.attach(this);
    dialog_.OnInitDialog();
}

OptionenWindow::~OptionenWindow() { dialog_.attach(nullptr); }

void OptionenWindow::toControls() {
    // An id that belongs to no button gives null here, which leads to the branch that clears the
    // selection.
    if (QAbstractButton* button = choice_->button(dialog_.m_choice)) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = choice_->checkedButton()) {
        // No valid choice: no radio button selected.
        choice_->setExclusive(false);
        checked->setChecked(false);
        choice_->setExclusive(true);
    }
    file_->setText(toQ(dialog_.m_file));
    schema_->setText(toQ(dialog_.m_schema));
    postgis_->setChecked(dialog_.m_postgis);
    check_->setChecked(dialog_.m_check);
}

void OptionenWindow::toMembers() {
    // Without a selected radio button checkedId gives -1. Written back by toControls, -1 matches
    // no button and again leaves none selected.
    dialog_.m_choice = choice_->checkedId();
    dialog_.m_file = fromQ(file_->text());
    // Spaces around the name are cut, so " geo " becomes "geo" and a field of blanks counts as
    // empty.
    dialog_.m_schema = fromQ(schema_->text().trimmed());
    dialog_.m_postgis = postgis_->isChecked();
    dialog_.m_check = check_->isChecked();
}

void OptionenWindow::setBrowseEnabled(bool enabled) { browse_->setEnabled(enabled); }

void OptionenWindow::setFileReadOnly(bool readOnly) { file_->setReadOnly(readOnly); }

}  // namespace kvqt
