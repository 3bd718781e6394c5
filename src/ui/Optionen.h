// The options dialog's logic: whether the model file is found automatically or given by the
// user. A front end binds its controls to the members and calls the handlers; the handlers
// ask the bound view for the data exchange and for the controls' states.
#pragma once

#include <string>

#include "ui/UserInterface.h"

class Optionen {
public:
    // What the handlers need of the controls.
    class View {
    public:
        virtual ~View() = default;
        // m_choice into the radio group, m_file into 1001, m_schema into 1014, m_postgis into
        // the check box 1015, m_check into the check box 1016
        virtual void toControls() = 0;
        virtual void toMembers() = 0;                     // the reverse
        virtual void setBrowseEnabled(bool enabled) = 0;  // button 1002
        virtual void setFileReadOnly(bool readOnly) = 0;  // edit 1001
    };

    static constexpr int kAutomatic = 0;  // "Datei automatisch bestimmen"
    static constexpr int kChosen = 1;     // "Datei auswählen"

    explicit Optionen(ui::UserInterface& ui) : ui_(ui) {}
    virtual ~Optionen() = default;

    void attach(View* view) { view_ = view; }

    // Opens on the model in effect: the caller sets m_file to it first (empty: automatic).
    void OnInitDialog();
    void OnAutomatic();  // radio 1013
    void OnChoose();     // radio 1012
    void OnBrowse();     // button 1002
    void OnOK();         // controls into members; the front end then ends the dialog with OK
    void OnHelp();

    // The model file this dialog yields after OK: empty means automatic.
    std::string modelFile() const { return m_choice == kChosen ? m_file : std::string(); }

    int m_choice = -1;
    std::string m_file;
    // The schema of a PostgreSQL target (edit 1014); empty: "public".
    std::string m_schema;
    // Map layers (PostGIS geometry) in a PostgreSQL target (check box 1015).
    bool m_postgis = false;
    // Every value held against the model while converting (check box 1016).
    bool m_check = false;

private:
    void toControls() {
        if (view_) view_->toControls();
    }
    void toMembers() {
        if (view_) view_->toMembers();
    }

    ui::UserInterface& ui_;
    View* view_ = nullptr;
};
