// The About dialog's logic: caption, version line and legal notice. There is no version
// resource on this platform; the build supplies both values.
#pragma once

#include <string>

#include "ui/UserInterface.h"

class DlgAbout {
public:
    // With the values of this build.
    DlgAbout();
    // With given values, as a version resource would yield them; an empty value leaves its
    // field empty.
    DlgAbout(std::string productVersion, std::string legalCopyright);
    virtual ~DlgAbout() = default;

    // Fills the caption and the two fields.
    void OnInitDialog();
    void DoModal(ui::UserInterface& ui);
    void OnHelp(ui::UserInterface& ui) { ui.showHelp(ui::HelpTopic::About); }

    // The text below the two fields, shown unchanged.
    static const char* contactText();

    std::string m_caption;  // "Info über " and the application title
    std::string m_version;  // field 9010: "Version " and the product version
    std::string m_notice;   // field 9009: the legal notice

private:
    std::string productVersion_;
    std::string legalCopyright_;
};
