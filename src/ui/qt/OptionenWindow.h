// The options dialog's window, bound to the logic of Optionen: the radio group 1013/1012, the
// model file field 1001 and its picker 1002 inside the group "INTERLIS-Datenmodell"; the schema
// field 1014 and the check box 1015 for map layers inside the group "PostgreSQL-Ziel".
#pragma once

#include <QDialog>

#include "ui/Optionen.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kvqt {

class OptionenWindow : public QDialog, public Optionen::View {
public:
    OptionenWindow(Optionen& dialog, QWidget* parent);
    ~OptionenWindow() override;

    void toControls() override;
    void toMembers() override;
    void setBrowseEnabled(bool enabled) override;
    void setFileReadOnly(bool readOnly) override;

private:
    Optionen& dialog_;
    QButtonGroup* choice_;
    QLineEdit* file_;
    QLineEdit* schema_;
    QCheckBox* postgis_;
    QCheckBox* check_;
    QPushButton* browse_;
};

}  // namespace kvqt
