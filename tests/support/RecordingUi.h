// A front end nobody sits in front of, shared by the tests of the dialogs' logic and of a
// run: it records what it is told and answers as the test set it up. Header only, for test
// programs that link the ui libraries.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/CProgressDlg.h"
#include "ui/DlgAbout.h"
#include "ui/DlgEditLine.h"
#include "ui/Optionen.h"
#include "ui/UserInterface.h"

struct RecordingUi : ui::UserInterface {
    // The progress window: what it shows now and what it showed in turn.
    struct View : ui::ProgressView {
        RecordingUi& owner;
        CProgressDlg& dialog;
        View(RecordingUi& o, CProgressDlg& d) : owner(o), dialog(d) {}
        ~View() override { owner.viewOpen = false; }
        void setCaption(const std::string& c) override { owner.caption = c; }
        void setRange(int lo, int hi) override { owner.range = {lo, hi}; }
        void setPosition(int p) override {
            owner.position = p;
            owner.positions.push_back(p);
        }
        void setStatusText(const std::string& t) override {
            owner.status = t;
            owner.statuses.push_back(t);
        }
        void pumpMessages() override {
            ++owner.pumps;
            if (owner.cancelAtPump > 0 && --owner.cancelAtPump == 0) dialog.OnCancel();
        }
    };

    void warning(const std::string& t) override { warnings.push_back(t); }
    bool confirm(const std::string&) override { return confirmAnswer; }
    bool ask(const std::string&) override { return false; }
    void error(const std::string& t) override { errors.push_back(t); }
    void showProtocol(const std::string& c, const std::string& t) override {
        shownCaption = c;
        shownText = t;
    }
    std::unique_ptr<ui::ProgressView> createProgressView(CProgressDlg& dialog) override {
        if (failCreate) return nullptr;
        viewOpen = true;
        return std::make_unique<View>(*this, dialog);
    }
    // The answers in turn, with the line typed for a correction; none left: abort.
    LineAnswer showEditLine(DlgEditLine& d) override {
        messages.push_back(d.m_message);
        if (lineAnswers.empty()) return LineAnswer::Abort;
        auto [answer, line] = lineAnswers.front();
        lineAnswers.pop_front();
        if (answer == LineAnswer::Corrected) d.m_line = line;
        return answer;
    }
    // The picker's answers in turn; none left: cancelled.
    std::string pickFile(const ui::FilePicker& request) override {
        requests.push_back(request);
        if (answers.empty()) return {};
        std::string a = answers.front();
        answers.pop_front();
        return a;
    }
    bool showOptions(Optionen& dialog) override {
        ++optionsShown;
        return options ? options(dialog) : false;
    }
    void showAbout(DlgAbout& dialog) override { about.push_back(dialog.m_caption); }
    void showHelp(ui::HelpTopic topic) override { help.push_back(topic); }

    // Answers.
    bool confirmAnswer = false;
    bool failCreate = false;
    int cancelAtPump = 0;  // the n-th serving of events presses the progress window's cancel
    std::deque<std::pair<LineAnswer, std::string>> lineAnswers;
    std::deque<std::string> answers;
    std::function<bool(Optionen&)> options;

    // What was shown.
    bool viewOpen = false;
    std::string caption, status, shownCaption, shownText;
    std::pair<int, int> range{-1, -1};
    int position = -1, pumps = 0, optionsShown = 0;
    std::vector<int> positions;
    std::vector<std::string> statuses, messages, warnings, errors, about;
    std::vector<ui::FilePicker> requests;
    std::vector<ui::HelpTopic> help;
};
