// The main window's logic: the three inputs of a conversion run and the run itself. The
// desktop program binds its widgets to these members; the command line fills them directly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basics/safefile.h"
#include "itf/ItfHeader.h"
#include "ui/UserInterface.h"

class daoLogfile;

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

    // What the handlers need of the window's controls (1003, 1006, 1005).
    class View {
    public:
        virtual ~View() = default;
        virtual void toControls() = 0;  // members into the controls
        virtual void toMembers() = 0;   // controls into the members
    };

    // The command of the "Inf&o über Kolvari..." entry.
    static constexpr unsigned IDM_ABOUTBOX = 0x10;

    explicit Argumente(ui::UserInterface& ui) : ui_(ui) {}
    virtual ~Argumente() = default;

    void attach(View* view) { view_ = view; }

    // One conversion run on the current members. Reports everything itself; never throws the
    // system's failures.
    void doit();
    // The OK button: controls into members, the run, and the window stays open.
    void OnOK();

    // The window's start: members into the controls. The front end shows caption() as its
    // title and, when aboutEntry() is not empty, an entry with that text that sends
    // IDM_ABOUTBOX to OnSysCommand.
    void OnInitDialog();
    std::string caption() const;
    std::string aboutEntry() const;
    // True when the command was the About entry (its low four bits do not count).
    bool OnSysCommand(unsigned command);
    void OnAbout();
    void OnTransferFile();  // button 1023
    void OnTargetFile();    // button 1004
    void OnOptionen();      // button 1011
    void OnHelp();

    Outcome outcome() const { return outcome_; }

    // The target proposed for a transfer file: its path without extension plus ".sqlite".
    static std::string proposedTarget(const std::string& transferFile);
    // Whether a target names a PostgreSQL database (postgresql://... or postgres://...).
    static bool isServerTarget(const std::string& target);
    // Reads the header of a transfer file, assigning only the fields it finds; throws EXroot
    // when the file cannot be read.
    static void readHeader(const std::string& transferFile, ItfHeader& header);
    ui::UserInterface& userInterface() { return ui_; }

    std::string m_modelFile;  // empty: the model is found from the transfer file's header
    ItfHeader m_header;
    std::string m_databaseFile;
    std::string m_description;
    std::string m_transferFile;
    // Further folders searched for a model named by the header (command line only).
    std::vector<std::string> m_modelDirs;
    // The schema of a PostgreSQL target; empty: the engine's default ("public").
    std::string m_schema;
    // Map layers with PostGIS in a PostgreSQL target.
    bool m_postgis = false;

private:
    void reportFailure(const std::string& text);
    // The files the run reads or fills, which the protocol must never be.
    std::vector<FileRole> filesTheProtocolIsNot() const;
    // Closes the protocol; one that could not be written whole is a failure of the run,
    // reported on the user interface. False then.
    bool closeProtocol(std::unique_ptr<daoLogfile>& protocol, const std::string& name);
    void toControls() {
        if (view_) view_->toControls();
    }

    ui::UserInterface& ui_;
    View* view_ = nullptr;
    Outcome outcome_ = Outcome::None;
};
