/*
 * Shows one rejected line of the transfer file with the reason, and lets the user correct it, skip
 * it or stop. Each button except help closes the window through done with its own id, and
 * answerFor turns that end code into a LineAnswer. Only OK calls toMembers first, so an edit
 * reaches the dialog object on no other path.
 */
#include "ui/qt/EditLineWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/DlgEditLine.h"
#include "ui/qt/qtext.h"

namespace kvqt {

EditLineWindow::EditLineWindow(DlgEditLine& dialog, ui::UserInterface& ui, QWidget* parent)
    : QDialog(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("editLineWindow"));
    setWindowTitle(QStringLiteral("Zeile aus Transferdatei"));
    auto* layout = new QVBoxLayout(this);

    message_ = named(new QPlainTextEdit(this), 1029);
    message_->setReadOnly(true);
    message_->setFrameShape(QFrame::NoFrame);
    message_->setFocusPolicy(Qt::NoFocus);
    // Without a border it reads as text of the dialog, not as a field.
    QPalette palette = message_->palette();
    // Base is the background colour of text fields; setting it to the window colour makes the
    // field blend in.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    message_->setPalette(palette);
    // Room for a reason of a few lines; a longer one scrolls.
    message_->setMinimumWidth(520);
    // Four text lines plus the document margin above and below and 4 spare pixels: with a line
    // spacing of 17 and a margin of 4 this gives 68 + 8 + 4 = 80.
    message_->setFixedHeight(message_->fontMetrics().lineSpacing() * 4 +
                             2 * static_cast<int>(message_->document()->documentMargin()) + 4);
    layout->addWidget(message_);

    auto* label = new QLabel(QStringLiteral("&Zeile"), this);
    layout->addWidget(label);
    line_ = named(new QLineEdit(this), 1028);
    label->setBuddy(line_);
    layout->addWidget(line_);

    auto* buttons = new QHBoxLayout;
    struct Button {
        int id;
        const char* text;  // UTF-8
    };
    // The literals are split after the umlaut because a hex escape takes in every hex digit that
    // follows. Unsplit, the "be" of "berspringen" would become part of \x9C.
    const Button list[] = {{kOk, "OK"},
                           {kSkip,
                            "&\xC3\x9C"
                            "berspringen"},
                           {kSkipAlways,
                            "&Immer \xC3\xBC"
                            "berspringen"},
                           {kCancel, "Abbrechen"},
                           {kIdHelp, "&Hilfe"}};
    for (const Button& b : list) {
        auto* button = named(new QPushButton(QString::fromUtf8(b.text), this), b.id);
        buttons->addWidget(button);
        // Copied so that the handler holds the number itself; b and list are gone by the time a
        // button is clicked.
        const int id = b.id;
        if (id == kOk) {
            button->setDefault(true);
            connect(button, &QPushButton::clicked, this, [this] {
                toMembers();
                done(kOk);
            });
        } else if (id == kIdHelp) {
            // Holds ui by reference, so it must live as long as the window.
            connect(button, &QPushButton::clicked, this,
                    [&ui] { ui.showHelp(ui::HelpTopic::EditLine); });
        } else {
            // The other end codes leave the members as they were.
            connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
        }
    }
    layout->addLayout(buttons);
    toControls();
    line_->setFocus();
}

void EditLineWindow::toControls() {
    message_->setPlainText(toQLines(dialog_.m_message));
    line_->setText(toQ(dialog_.m_line));
    line_->setCursorPosition(0);
}

// The message field is read-only, so only the line comes back; the message keeps its CR LF.
void EditLineWindow::toMembers() { dialog_.m_line = fromQ(line_->text()); }

// Ends with code 2 like the cancel button, where QDialog's own reject would give 0.
void EditLineWindow::reject() { done(kCancel); }

LineAnswer EditLineWindow::answerFor(int endCode) {
    switch (endCode) {
        case kOk:
            return LineAnswer::Corrected;
        case kSkip:
            return LineAnswer::Skip;
        case kSkipAlways:
            return LineAnswer::SkipAlways;
        default:
            return LineAnswer::Abort;
    }
}

}  // namespace kvqt
