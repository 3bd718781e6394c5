// The line-correction dialog: a transfer-file line the reader did not accept, with the reason.
#pragma once

#include <string>

#include "itf/ConversionFeedback.h"
#include "ui/UserInterface.h"

class DlgEditLine {
public:
    virtual ~DlgEditLine() = default;
    // The caller sets m_line and m_message first. On LineAnswer::Corrected (OK), m_line holds
    // the edited line.
    LineAnswer DoModal(ui::UserInterface& ui) { return ui.showEditLine(*this); }

    std::string m_line;
    std::string m_message;  // may hold several lines separated by CR LF
};

// The conversion asks for line corrections through it; each wrong line opens the dialog, and
// its answer goes to the reader as it is.
class EditLineCorrector : public LineCorrector {
public:
    explicit EditLineCorrector(ui::UserInterface& ui) : ui_(ui) {}
    LineAnswer correct(const std::string& message, std::string& line) override;

private:
    ui::UserInterface& ui_;
};
