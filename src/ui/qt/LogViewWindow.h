// The protocol viewer's window: the text in field 1025, which fills the whole resizable window.
#pragma once

#include <QDialog>
#include <string>

namespace kvqt {

class LogViewWindow : public QDialog {
public:
    LogViewWindow(const std::string& caption, const std::string& text, QWidget* parent);
};

}  // namespace kvqt
