// The progress dialog of a conversion: which table is being converted and how much of the
// transfer file has been read. It blocks the main window while it exists.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "itf/ConversionFeedback.h"
#include "ui/UserInterface.h"

// The conversion reports its progress to it through ConversionProgress.
class CProgressDlg : public ConversionProgress {
public:
    explicit CProgressDlg(ui::UserInterface& ui, int captionId = 0);
    ~CProgressDlg() override;
    CProgressDlg(const CProgressDlg&) = delete;
    CProgressDlg& operator=(const CProgressDlg&) = delete;

    // Disables the main window if it is enabled and shows the window; false when the window
    // cannot be made (the main window is then enabled again).
    bool Create();
    void SetStatusText(const std::string& text);
    // Serves waiting events, then moves the bar; returns the former position.
    int SetPosition(int pos);
    void PumpMessages();
    // The dialog's "Abbrechen" button, Esc and close box: records the wish; the window stays.
    void OnCancel() { m_bCancel = true; }
    void EnableOwner();
    void DestroyWindow();
    bool hasWindow() const { return view_ != nullptr; }

    void open() override { Create(); }
    void setStatusText(const std::string& text) override { SetStatusText(text); }
    void setPercent(int percent) override { SetPosition(percent); }
    bool cancelRequested() const override { return m_bCancel; }
    void close() override { DestroyWindow(); }

    bool m_bOwnerDisabled = false;
    int m_nCaptionID;
    // After the caption: which file of how many when several are converted.
    std::string m_captionSuffix;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nStep = 10;
    // Set by the window's thread, read by the conversion's.
    std::atomic<bool> m_bCancel = false;

private:
    ui::UserInterface& ui_;
    std::unique_ptr<ui::ProgressView> view_;
    int position_ = 0;
};
