/*
 * Shows a finished text in a read-only field that fills the window and grows with it. Everything
 * happens in the constructor, which copies caption and text into widgets and keeps no reference to
 * either.
 */
#include "ui/qt/LogViewWindow.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/qt/qtext.h"

namespace kvqt {

LogViewWindow::LogViewWindow(const std::string& caption, const std::string& text, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("logViewWindow"));
    setWindowTitle(toQ(caption));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* edit = named(new QPlainTextEdit(this), 1025);
    edit->setReadOnly(true);
    // Protocol lines are long; both scroll bars instead of wrapping.
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A fixed-width font keeps columns aligned from line to line.
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edit->setPlainText(toQLines(text));
    layout->addWidget(edit);
    resize(720, 420);
}

}  // namespace kvqt
