/*
 * Drives the terminal front end through temporary files in place of keyboard and screen. Each test
 * types its input in advance, calls the front end and then checks the answer or the text written.
 * The options decide whether typed input counts at all: without `interactive` nobody is asked, and
 * a fixed answer is given.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ui/DlgEditLine.h"
#include "ui/terminal/TerminalUi.h"

namespace {
// A terminal whose keyboard is a text and whose screen is a string.
struct FakeTerminal {
    std::FILE* in;
    std::FILE* out;
    explicit FakeTerminal(const std::string& typed) {
        in = std::tmpfile();
        std::fputs(typed.c_str(), in);
        // Back to the start, so that the front end reads what was just written.
        std::rewind(in);
        out = std::tmpfile();
    }
    ~FakeTerminal() {
        std::fclose(in);
        std::fclose(out);
    }
    std::string screen() {
        // Reading from the start to the end leaves the position at the end, so the front end can
        // write on and a later call returns the whole screen again.
        std::rewind(out);
        std::string s;
        int c;
        while ((c = std::fgetc(out)) != EOF) s.push_back(static_cast<char>(c));
        return s;
    }
};

ui::TerminalUi::Options interactive(ui::WrongLinePolicy policy = ui::WrongLinePolicy::Ask) {
    ui::TerminalUi::Options o;
    o.interactive = true;
    o.wrongLines = policy;
    return o;
}
}  // namespace

TEST(Terminal, MessagesCarryTheCaptionAndAreUtf8) {
    FakeTerminal t("");
    ui::TerminalUi term(t.in, t.out, {});
    term.error("H\xF6he falsch\r\nzweite Zeile");
    // The one byte \xF6 becomes the UTF-8 pair C3 B6, and \r\n becomes \n.
    EXPECT_EQ(t.screen(), "Kolvari: H\xC3\xB6he falsch\nzweite Zeile\n");
}

TEST(Terminal, QuestionsWithoutAPersonAreDeclined) {
    // The "j" would mean yes from a person; here it must be ignored because the options are not
    // interactive.
    FakeTerminal t("j\n");
    ui::TerminalUi term(t.in, t.out, {});
    EXPECT_FALSE(term.confirm("Daten in dieser Datei erseten? x.sqlite"));
    EXPECT_NE(t.screen().find("--yes"), std::string::npos);
    EXPECT_FALSE(term.offerProtocol("Frage?", "x.log"));
    EXPECT_NE(t.screen().find("<x.log>"), std::string::npos);
}

TEST(Terminal, YesAnswersTheReplaceQuestion) {
    FakeTerminal t("");
    ui::TerminalUi::Options o;
    // Enough without `interactive`: the question is answered although nothing was typed.
    o.assumeYes = true;
    ui::TerminalUi term(t.in, t.out, o);
    EXPECT_TRUE(term.confirm("Daten in dieser Datei erseten? x.sqlite"));
}

TEST(Terminal, APersonAnswersQuestions) {
    // One line for each question, in order: "j" is yes, "nein" is no and the last is empty.
    FakeTerminal t("j\nnein\n\n");
    ui::TerminalUi term(t.in, t.out, interactive());
    EXPECT_TRUE(term.confirm("ersetzen?"));
    EXPECT_FALSE(term.ask("ansehen?"));
    EXPECT_FALSE(term.ask("nochmals?"));  // an empty answer is no
}

TEST(Terminal, WrongLineChoices) {
    // The key k takes the next typed line as the new text, ü (C3 BC in UTF-8) skips once, i skips
    // always and a aborts. Apart from k, the line must come back unchanged.
    struct Case {
        const char* typed;
        ui::TerminalUi::Options options;
        LineAnswer endCode;
        const char* line;
    } cases[] = {
        {"k\nOBJE 1 neu\n", interactive(), LineAnswer::Corrected, "OBJE 1 neu"},
        {"\xC3\xBC\n", interactive(), LineAnswer::Skip, "OBJX 1"},
        {"i\n", interactive(), LineAnswer::SkipAlways, "OBJX 1"},
        {"a\n", interactive(), LineAnswer::Abort, "OBJX 1"},
        {"x\na\n", interactive(), LineAnswer::Abort, "OBJX 1"},  // asked again
        {"", interactive(), LineAnswer::Abort, "OBJX 1"},        // end of input aborts
        {"", interactive(ui::WrongLinePolicy::Skip), LineAnswer::SkipAlways, "OBJX 1"},
        {"", interactive(ui::WrongLinePolicy::Abort), LineAnswer::Abort, "OBJX 1"},
        {"k\nx\n", {}, LineAnswer::Abort, "OBJX 1"},  // nobody to ask: abort
    };
    for (const auto& c : cases) {
        FakeTerminal t(c.typed);
        ui::TerminalUi term(t.in, t.out, c.options);
        DlgEditLine dialog;
        dialog.m_line = "OBJX 1";
        dialog.m_message = "Zeile 7: Kennung OBJE, PERI oder ETAB erwartet.";
        // With the policies Skip and Abort the answer comes without any input.
        EXPECT_EQ(dialog.DoModal(term), c.endCode) << c.typed;
        EXPECT_EQ(dialog.m_line, c.line) << c.typed;
    }
}
