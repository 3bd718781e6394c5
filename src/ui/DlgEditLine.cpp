#include "ui/DlgEditLine.h"

LineAnswer EditLineCorrector::correct(const std::string& message, std::string& line) {
    DlgEditLine dialog;
    dialog.m_line = line;
    dialog.m_message = message;
    switch (dialog.DoModal(ui_)) {
        case DlgEditLine::kOk:
            line = dialog.m_line;
            return LineAnswer::Corrected;
        case DlgEditLine::kSkip:
            return LineAnswer::Skip;
        case DlgEditLine::kSkipAlways:
            return LineAnswer::SkipAlways;
        default:
            return LineAnswer::Abort;
    }
}
