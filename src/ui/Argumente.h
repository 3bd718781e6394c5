// The main window's logic: the three inputs of a conversion run and the run itself. The
// desktop program binds its widgets to these members; the command line fills them directly.
#pragma once

#include <string>
#include <vector>

#include "itf/ItfHeader.h"
#include "ui/UserInterface.h"

class Argumente {
public:
    // How the last run ended, for a front end that reports it (the command line's exit status).
    enum class Outcome {
        None,           // no run yet
        Clean,          // no counted message
        CountedErrors,  // ended normally with counted messages; the protocol was offered
        Failed,         // a failure ended the run
        Declined,       // the user declined replacing data, or no transfer file was given
    };

    explicit Argumente(ui::UserInterface& ui) : ui_(ui) {}
    virtual ~Argumente() = default;

    // One conversion run on the current members. Reports everything itself; never throws the
    // system's failures.
    void doit();
    // The OK button: the run, and the window stays open.
    void OnOK() { doit(); }

    Outcome outcome() const { return outcome_; }
    ui::UserInterface& userInterface() { return ui_; }

    std::string m_modelFile;  // empty: the model is found from the transfer file's header
    ItfHeader m_header;
    std::string m_databaseFile;
    std::string m_description;
    std::string m_transferFile;
    // Further folders searched for a model named by the header (command line only).
    std::vector<std::string> m_modelDirs;

private:
    void reportFailure(const std::string& text);

    ui::UserInterface& ui_;
    Outcome outcome_ = Outcome::None;
};
