/*
 * Prints messages and questions to one stream and reads the answers from another. Where the
 * options rule out asking, a question gets its answer from them instead of from the input. Texts
 * from the program pass through forTerminal to become UTF-8, and readAnswer turns what was typed
 * back into code page 1252. Ctrl-C merely sets a flag; TerminalProgress passes it to the progress
 * dialog at the next pumpMessages(), so cancelling depends on the run calling that regularly.
 */
#include "ui/terminal/TerminalUi.h"

#include <csignal>
#include <cstring>

#include "basics/textconv.h"
#include "ui/CProgressDlg.h"
#include "ui/DlgEditLine.h"

namespace ui {
namespace {

// A signal handler gets no object and may safely write little more than this type, hence a
// file-wide flag.
volatile std::sig_atomic_t interruptRequested = 0;

void onInterrupt(int) {
    interruptRequested = 1;
    // The default action is restored at once, so a second Ctrl-C ends even a run that no longer
    // reaches pumpMessages().
    std::signal(SIGINT, SIG_DFL);
}

// Message texts may carry CR LF line ends; a terminal wants plain line feeds.
std::string forTerminal(const std::string& text) {
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Drops a CR directly before an LF; a CR standing alone is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        plain.push_back(text[i]);
    }
    return cp1252ToUtf8(plain);
}

class TerminalProgress : public ProgressView {
public:
    TerminalProgress(CProgressDlg& dialog, std::FILE* out, bool visible)
        : dialog_(dialog), out_(out), visible_(visible) {}
    ~TerminalProgress() override {
        // Returns to the start of the line and erases it, so that the next message does not begin
        // behind leftover progress text.
        if (visible_ && drawn_) std::fputs("\r\x1b[K", out_);
    }
    void setCaption(const std::string& caption) override {
        caption_ = forTerminal(caption);
        // Nothing is drawn yet; the flag makes the next draw() write even if the percentage is the
        // same.
        textChanged_ = true;
    }
    void setRange(int lower, int upper) override {
        lower_ = lower;
        upper_ = upper;
    }
    void setPosition(int position) override {
        position_ = position;
        draw();
    }
    void setStatusText(const std::string& text) override {
        status_ = forTerminal(text);
        textChanged_ = true;
        draw();
    }
    void pumpMessages() override {
        if (interruptRequested) {
            // Cleared before the call, so one Ctrl-C leads to one OnCancel().
            interruptRequested = 0;
            dialog_.OnCancel();
        }
    }

private:
    void draw() {
        if (!visible_) return;
        int span = upper_ - lower_;
        int shown = position_ < lower_ ? lower_ : position_ > upper_ ? upper_ : position_;
        // With a range of 0 to 250, position 100 gives 40, and position 300 is first cut to 250
        // and gives 100. An empty range gives 0 instead of dividing by zero.
        int percent = span > 0 ? (shown - lower_) * 100 / span : 0;
        // Positions come every few objects; the line is written again only when it changes.
        if (drawn_ && !textChanged_ && percent == drawnPercent_) return;
        std::fprintf(out_, "\r\x1b[K%s: %3d%%  %s", caption_.c_str(), percent, status_.c_str());
        // The line has no line feed, so without the flush it could stay in the buffer.
        std::fflush(out_);
        drawn_ = true;
        textChanged_ = false;
        drawnPercent_ = percent;
    }

    CProgressDlg& dialog_;
    std::FILE* out_;
    bool visible_;
    bool drawn_ = false;
    bool textChanged_ = false;
    int drawnPercent_ = 0;
    std::string caption_, status_;
    int lower_ = 0, upper_ = 100, position_ = 0;
};

}  // namespace

TerminalUi::TerminalUi(std::FILE* in, std::FILE* out, Options options)
    : in_(in), out_(out), options_(options) {}

void TerminalUi::installInterruptHandler() { std::signal(SIGINT, onInterrupt); }

void TerminalUi::say(const std::string& text) {
    std::fprintf(out_, "%s: %s\n", loadString(kAppTitle).c_str(), forTerminal(text).c_str());
    std::fflush(out_);
}

std::string TerminalUi::readAnswer() {
    std::string answer;
    // An int, so that EOF stays distinct from the byte 0xFF.
    int c;
    while ((c = std::fgetc(in_)) != EOF && c != '\n') answer.push_back(static_cast<char>(c));
    while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
    return utf8ToCp1252(answer);
}

bool TerminalUi::yesNo(const std::string& text, const char* choices) {
    std::fprintf(out_, "%s: %s %s ", loadString(kAppTitle).c_str(), forTerminal(text).c_str(),
                 choices);
    std::fflush(out_);
    std::string answer = readAnswer();
    // The first character decides: "ja" and "Yes" are true, while an empty line or the end of
    // input means no.
    return !answer.empty() && std::strchr("jJyY", answer[0]) != nullptr;
}

void TerminalUi::warning(const std::string& text) { say(text); }
void TerminalUi::error(const std::string& text) { say(text); }

bool TerminalUi::confirm(const std::string& text) {
    // assumeYes comes before interactive, so --yes suppresses the question even at a terminal.
    if (options_.assumeYes) return true;
    if (options_.interactive) return yesNo(text, "[j/N]");
    unasked_ = text;
    say(text);
    say("Keine R\xFC"
        "ckfrage m\xF6glich: die Daten bleiben unver\xE4ndert; --yes ersetzt sie.");
    return false;
}

bool TerminalUi::ask(const std::string& text) {
    if (options_.interactive) return yesNo(text, "[j/N]");
    say(text + " (Nein)");
    return false;
}

bool TerminalUi::offerProtocol(const std::string& question, const std::string& protocolFile) {
    if (options_.interactive) return yesNo(question, "[j/N]");
    say("Konvertierungsfehler, siehe Protokolldatei <" + protocolFile + ">");
    return false;
}

void TerminalUi::showProtocol(const std::string& caption, const std::string& text) {
    std::fprintf(out_, "---- %s ----\n%s", forTerminal(caption).c_str(), forTerminal(text).c_str());
    // Puts the closing dashes on a line of their own when the text lacks a final line end.
    if (!text.empty() && text.back() != '\n') std::fputc('\n', out_);
    std::fputs("----\n", out_);
    std::fflush(out_);
}

std::unique_ptr<ProgressView> TerminalUi::createProgressView(CProgressDlg& dialog) {
    // A view is made even when progress is not shown, because its pumpMessages() is what passes
    // Ctrl-C on.
    return std::make_unique<TerminalProgress>(dialog, out_, options_.showProgress);
}

LineAnswer TerminalUi::showEditLine(DlgEditLine& dialog) {
    switch (options_.wrongLines) {
        case WrongLinePolicy::Skip:
            return LineAnswer::SkipAlways;
        case WrongLinePolicy::Abort:
            say(dialog.m_message);
            return LineAnswer::Abort;
        case WrongLinePolicy::Ask:
            break;
    }
    // Policy Ask with nobody to answer ends like Abort.
    if (!options_.interactive) {
        say(dialog.m_message);
        return LineAnswer::Abort;
    }
    std::fprintf(out_, "\n%s: Zeile aus Transferdatei\n%s\nZeile: %s\n",
                 loadString(kAppTitle).c_str(), forTerminal(dialog.m_message).c_str(),
                 forTerminal(dialog.m_line).c_str());
    for (;;) {
        std::fputs(
            "[k]orrigieren, [\xC3\xBC]berspringen, [i]mmer \xC3\xBC"
            "berspringen, [a]bbrechen? ",
            out_);
        std::fflush(out_);
        std::string answer = readAnswer();
        // At the end of input no further answer can come, and the loop would ask forever. A last
        // answer without a line feed is still used.
        if (std::feof(in_) && answer.empty()) return LineAnswer::Abort;
        char c = answer.empty() ? '\0' : answer[0];
        if (c == 'k' || c == 'K') {
            std::fputs("Neue Zeile: ", out_);
            std::fflush(out_);
            dialog.m_line = readAnswer();
            return LineAnswer::Corrected;
        }
        // readAnswer() has already converted the answer, so the umlauts are the single bytes FC
        // and DC. Any answer not recognised here or below repeats the question.
        if (c == '\xFC' || c == '\xDC' || c == 'u' || c == 'U') return LineAnswer::Skip;
        if (c == 'i' || c == 'I') return LineAnswer::SkipAlways;
        if (c == 'a' || c == 'A') return LineAnswer::Abort;
    }
}

}  // namespace ui
