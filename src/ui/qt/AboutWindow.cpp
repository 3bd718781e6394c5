/*
 * Lays out the About window from texts the dialog object already holds, so its OnInitDialog must
 * have run before. The grid has the icon on the left, the two fields and the contact text in the
 * middle, and the buttons on the right. Widgets are children of the window, which deletes them
 * with itself.
 */
#include "ui/qt/AboutWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/DlgAbout.h"
#include "ui/qt/AppIcon.h"
#include "ui/qt/qtext.h"

namespace kvqt {
namespace {
// A read-only line without border, so that it reads as text but can be selected and copied.
QLineEdit* textLine(const std::string& text, int id, QWidget* parent) {
    auto* line = named(new QLineEdit(toQ(text), parent), id);
    line->setReadOnly(true);
    line->setFrame(false);
    // Tab skips the field, but a click still allows selecting and copying.
    line->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = line->palette();
    // Base is the field's background; the window's colour makes it blend in.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    line->setPalette(palette);
    // Shows a long text from its start rather than its end.
    line->setCursorPosition(0);
    return line;
}
}  // namespace

AboutWindow::AboutWindow(DlgAbout& dialog, ui::UserInterface& ui, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("aboutWindow"));
    setWindowTitle(toQ(dialog.m_caption));
    auto* grid = new QGridLayout(this);

    auto* icon = new QLabel(this);
    icon->setPixmap(appIcon().pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    grid->addWidget(icon, 0, 0, 3, 1);

    auto* version = textLine(dialog.m_version, 9010, this);
    version->setMinimumWidth(320);
    grid->addWidget(version, 0, 1);
    grid->addWidget(textLine(dialog.m_notice, 9009, this), 1, 1);
    auto* contact = new QLabel(toQLines(DlgAbout::contactText()), this);
    contact->setObjectName(QStringLiteral("contact"));
    grid->addWidget(contact, 2, 1);

    auto* buttons = new QVBoxLayout;
    auto* ok = named(new QPushButton(QStringLiteral("OK"), this), kIdOk);
    ok->setDefault(true);
    auto* help = named(new QPushButton(QStringLiteral("&Hilfe"), this), kIdHelp);
    buttons->addWidget(ok);
    buttons->addWidget(help);
    buttons->addStretch();
    // Column 2, spanning all three rows like the icon in column 0.
    grid->addLayout(buttons, 0, 2, 3, 1);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Both are captured by reference and must outlive the window.
    connect(help, &QPushButton::clicked, this, [&dialog, &ui] { dialog.OnHelp(ui); });
    ok->setFocus();
}

}  // namespace kvqt
