/*
 * Edits a copy of the rejected line, so the caller's line changes only on Corrected.
 */
#include "ui/DlgEditLine.h"

LineAnswer EditLineCorrector::correct(const std::string& message, std::string& line) {
    DlgEditLine dialog;
    dialog.m_line = line;
    dialog.m_message = message;
    const LineAnswer answer = dialog.DoModal(ui_);
    if (answer == LineAnswer::Corrected) line = dialog.m_line;
    return answer;
}
