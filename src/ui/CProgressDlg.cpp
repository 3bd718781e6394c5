/*
 * Ties the main window's enabled state to the life of one progress view: Create disables the
 * window and makes the view, DestroyWindow undoes both, and the destructor calls it if a view
 * remains.
 */
#include "ui/CProgressDlg.h"

CProgressDlg::CProgressDlg(ui::UserInterface& ui, int captionId)
    : m_nCaptionID(captionId == 0 ? ui::kProgressCaption : captionId), ui_(ui) {}

CProgressDlg::~CProgressDlg() {
    if (view_) DestroyWindow();
}

bool CProgressDlg::Create() {
    // Only a window disabled here is enabled again later; one that was already disabled stays so.
    if (ui_.mainWindowEnabled()) {
        ui_.setMainWindowEnabled(false);
        m_bOwnerDisabled = true;
    }
    view_ = ui_.createProgressView(*this);
    if (!view_) {
        EnableOwner();
        return false;
    }
    // What the window shows at its start.
    view_->setRange(m_nLower, m_nUpper);
    position_ = m_nLower;
    view_->setPosition(position_);
    view_->setCaption(ui::loadString(m_nCaptionID) + m_captionSuffix);
    return true;
}

void CProgressDlg::SetStatusText(const std::string& text) {
    if (view_) view_->setStatusText(text);
}

int CProgressDlg::SetPosition(int pos) {
    // Events come first, so a waiting cancel click can set m_bCancel before the caller tests it.
    PumpMessages();
    int previous = position_;
    position_ = pos;
    if (view_) view_->setPosition(pos);
    return previous;
}

void CProgressDlg::PumpMessages() {
    if (view_) view_->pumpMessages();
}

void CProgressDlg::EnableOwner() {
    if (m_bOwnerDisabled) ui_.setMainWindowEnabled(true);
    m_bOwnerDisabled = false;
}

void CProgressDlg::DestroyWindow() {
    EnableOwner();
    view_.reset();
}
