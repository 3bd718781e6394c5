// The line-correction dialog: a transfer-file line the reader did not accept, with the reason.
#pragma once

#include <string>

#include "ui/UserInterface.h"

class DlgEditLine {
public:
    // End codes of the dialog's buttons.
    static constexpr int kOk = 1;
    static constexpr int kSkip = 1026;
    static constexpr int kSkipAlways = 1027;
    static constexpr int kCancel = 2;

    virtual ~DlgEditLine() = default;
    // The caller sets m_line and m_message first. On OK, m_line holds the edited line.
    int DoModal(ui::UserInterface& ui) { return ui.showEditLine(*this); }

    std::string m_line;
    std::string m_message;  // may hold several lines separated by CR LF
};
