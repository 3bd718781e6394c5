/*
 * Keeps the path field and browse button in step with the choice between automatic and chosen
 * model file. Each radio handler first reads the controls into the members, then switches the two
 * controls.
 */
#include "ui/Optionen.h"

void Optionen::OnInitDialog() {
    m_choice = m_file.empty() ? kAutomatic : kChosen;
    toControls();
    if (view_) {
        view_->setBrowseEnabled(m_choice == kChosen);
        view_->setFileReadOnly(m_choice != kChosen);
    }
}

void Optionen::OnAutomatic() {
    toMembers();
    // m_choice is fresh from the controls here; if the other radio is selected, nothing changes.
    if (m_choice == kAutomatic && view_) {
        view_->setBrowseEnabled(false);
        view_->setFileReadOnly(true);
    }
}

void Optionen::OnChoose() {
    toMembers();
    if (m_choice == kChosen && view_) {
        view_->setBrowseEnabled(true);
        view_->setFileReadOnly(false);
    }
}

void Optionen::OnBrowse() {
    ui::FilePicker request;
    request.filter = "Interlis (*.ili)|*.ili||";
    request.defaultExtension = ".ili";
    request.mustExist = true;
    request.hideReadOnly = true;
    std::string chosen = ui_.pickFile(request);
    // A cancelled picker leaves the former path in place.
    if (chosen.empty()) return;
    m_file = chosen;
    toControls();
}

void Optionen::OnOK() { toMembers(); }

void Optionen::OnHelp() { ui_.showHelp(ui::HelpTopic::Options); }
