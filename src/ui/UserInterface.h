// The user-interface layer: what a conversion run needs of the person in front of it. The
// dialogs' logic (progress, line correction, protocol viewer, main window) is written once
// against this layer; the terminal and the desktop program each implement it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "itf/ConversionFeedback.h"

class CProgressDlg;
class DlgAbout;
class DlgEditLine;
class Optionen;

namespace ui {

// The window of a progress dialog as a front end draws it.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    virtual void setCaption(const std::string& caption) = 0;
    virtual void setRange(int lower, int upper) = 0;
    virtual void setPosition(int position) = 0;
    virtual void setStatusText(const std::string& text) = 0;
    // Serves waiting window events (repaints, the dialog's own buttons).
    virtual void pumpMessages() {}
};

// What a file picker is asked for. The filter has the form of the string table,
// "Beschreibung (*.ext)|*.ext||": pairs of description and pattern, each part ended by "|".
struct FilePicker {
    std::string filter;
    std::string defaultExtension;  // with its dot, added to a name typed without one
    std::string initialFile;       // empty: no name proposed
    bool mustExist = true;         // false lets the user type a new name
    bool hideReadOnly = false;     // no "open read-only" choice offered
    bool multiple = false;         // several existing files may be chosen at once
};

// The dialogs whose "Hilfe" button asks the front end for help.
enum class HelpTopic { Main, Options, EditLine, About };

// Every text passed in and out is code page 1252.
class UserInterface {
public:
    virtual ~UserInterface() = default;

    // The five interactions of a run. Each is modal and carries the application title.
    virtual void warning(const std::string& text) = 0;  // OK
    virtual bool confirm(const std::string& text) = 0;  // OK / Cancel: true only on OK
    virtual bool ask(const std::string& text) = 0;      // Yes / No: true only on Yes
    virtual void error(const std::string& text) = 0;    // OK
    virtual void showProtocol(const std::string& caption, const std::string& text) = 0;

    // Offers the protocol after a run with counted errors; true when the user wants to see it.
    // A front end that cannot ask says where the protocol is instead.
    virtual bool offerProtocol(const std::string& question, const std::string& /*protocolFile*/) {
        return ask(question);
    }

    // Shows the progress dialog's window; nullptr when it cannot be made.
    virtual std::unique_ptr<ProgressView> createProgressView(CProgressDlg& dialog) = 0;
    // The main window's enabled state, switched while a run shows its progress.
    virtual bool mainWindowEnabled() const { return mainEnabled_; }
    virtual void setMainWindowEnabled(bool enabled) { mainEnabled_ = enabled; }

    // Shows the line-correction dialog modally and returns the answer (on Corrected the
    // dialog's line is updated).
    virtual LineAnswer showEditLine(DlgEditLine& dialog) = 0;

    // The main window's dialogs. A front end without them keeps these defaults: no file is
    // picked, the options are cancelled, nothing is shown.
    // Returns the chosen path, or empty when the user cancelled.
    virtual std::string pickFile(const FilePicker& /*request*/) { return {}; }
    // A picker that may return several files (request.multiple); empty when cancelled. A front
    // end without it picks one.
    virtual std::vector<std::string> pickFiles(const FilePicker& request) {
        std::string one = pickFile(request);
        if (one.empty()) return {};
        return {one};
    }
    // Shows the options dialog modally; true when it was closed with OK.
    virtual bool showOptions(Optionen& /*dialog*/) { return false; }
    virtual void showAbout(DlgAbout& /*dialog*/) {}
    virtual void showHelp(HelpTopic /*topic*/) {}

private:
    bool mainEnabled_ = true;
};

// The string table of the application.
std::string loadString(int id);
constexpr int kAppTitle = 57344;
constexpr int kAboutMenuEntry = 101;
constexpr int kProgressCaption = 108;

}  // namespace ui
