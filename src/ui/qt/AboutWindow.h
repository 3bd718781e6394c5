// The About dialog's window: icon, version line 9010, legal notice 9009, the contact text,
// "OK" and "Hilfe".
#pragma once

#include <QDialog>

#include "ui/UserInterface.h"

class DlgAbout;

namespace kvqt {

class AboutWindow : public QDialog {
public:
    AboutWindow(DlgAbout& dialog, ui::UserInterface& ui, QWidget* parent);
};

}  // namespace kvqt
