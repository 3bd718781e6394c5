/*
 * Composes the About dialog's texts from two strings, by default those the build defines. DoModal
 * fills the public members before it hands the object to the front end, which takes the texts from
 * there.
 */
#include "ui/DlgAbout.h"

#include <utility>

// The build passes both; a build without them shows empty fields, as a missing version
// resource would.
#ifndef KOLVARI_VERSION
#define KOLVARI_VERSION ""
#endif
#ifndef KOLVARI_COPYRIGHT
#define KOLVARI_COPYRIGHT ""
#endif

DlgAbout::DlgAbout() : DlgAbout(KOLVARI_VERSION, KOLVARI_COPYRIGHT) {}

DlgAbout::DlgAbout(std::string productVersion, std::string legalCopyright)
    : productVersion_(std::move(productVersion)), legalCopyright_(std::move(legalCopyright)) {}

void DlgAbout::OnInitDialog() {
    m_caption =
        "Info \xFC"
        "ber " +
        ui::loadString(ui::kAppTitle);
    m_version = productVersion_.empty() ? std::string() : "Version " + productVersion_;
    m_notice = legalCopyright_;
}

void DlgAbout::DoModal(ui::UserInterface& ui) {
    OnInitDialog();
    ui.showAbout(*this);
}

const char* DlgAbout::contactText() {
    return "Kolvari konvertiert INTERLIS-1-Transferdateien\r\n"
           "in OpenGIS-Datenbanken (SQLite).\r\n"
           "Fragen und Fehlermeldungen an die Kolvari-Entwickler.";
}
