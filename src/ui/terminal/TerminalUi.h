// The terminal front end: messages on standard error in UTF-8, questions answered on the
// terminal, or by the command line's options where no one can be asked.
#pragma once

#include <cstdio>
#include <string>

#include "ui/UserInterface.h"

namespace ui {

enum class WrongLinePolicy { Ask, Skip, Abort };

class TerminalUi : public UserInterface {
public:
    struct Options {
        bool interactive = false;  // a person answers on `in`
        bool assumeYes = false;    // replacing data needs no question
        WrongLinePolicy wrongLines = WrongLinePolicy::Abort;
        bool showProgress = false;
    };
    TerminalUi(std::FILE* in, std::FILE* out, Options options);

    void warning(const std::string& text) override;
    bool confirm(const std::string& text) override;
    bool ask(const std::string& text) override;
    void error(const std::string& text) override;
    void showProtocol(const std::string& caption, const std::string& text) override;
    bool offerProtocol(const std::string& question, const std::string& protocolFile) override;
    std::unique_ptr<ProgressView> createProgressView(CProgressDlg& dialog) override;
    LineAnswer showEditLine(DlgEditLine& dialog) override;

    // The replace question that could not be asked (no terminal, no --yes); empty when none.
    const std::string& unaskedQuestion() const { return unasked_; }

    // Ctrl-C during a run asks the progress dialog to cancel, once; a second one ends the
    // process as usual.
    static void installInterruptHandler();

private:
    void say(const std::string& text);
    std::string readAnswer();
    bool yesNo(const std::string& text, const char* choices);

    std::FILE* in_;
    std::FILE* out_;
    Options options_;
    std::string unasked_;
};

}  // namespace ui
