// What the desktop program's tests share: a front end whose file pickers answer from a list,
// a driver that answers the modal windows as they come up, and lookups of controls by id.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/qt/QtUi.h"
#include "ui/qt/qtext.h"

// The QtUi with the file pickers answered by the test: each pick takes the next answer (an
// empty answer is a cancelled picker; several files are one answer of lines) and records what
// was asked.
class PickingUi : public kvqt::QtUi {
public:
    std::string pickFile(const ui::FilePicker& request) override {
        requests.push_back(request);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected file picker";
            return {};
        }
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // The files of one answer are separated by line feeds.
    std::vector<std::string> pickFiles(const ui::FilePicker& request) override {
        const std::string answer = pickFile(request);
        std::vector<std::string> files;
        for (size_t start = 0; start < answer.size();) {
            size_t end = answer.find('\n', start);
            if (end == std::string::npos) end = answer.size();
            files.push_back(answer.substr(start, end - start));
            start = end + 1;
        }
        return files;
    }
    std::deque<std::string> answers;
    std::vector<ui::FilePicker> requests;
};

// Answers the modal windows in the order they come up, one step each. A modal window that no
// step is left for is a test failure; it is closed, so the test does not hang.
class ModalScript {
public:
    using Step = std::function<void(QWidget*)>;
    explicit ModalScript(std::vector<Step> steps = {});
    ~ModalScript();
    void add(Step step) { steps_.push_back(std::move(step)); }
    // Whether every step has run.
    bool done() const { return steps_.empty() && running_ == 0; }
    size_t left() const { return steps_.size(); }

private:
    void poll();
    QTimer timer_;
    std::deque<Step> steps_;
    QPointer<QWidget> last_;
    int running_ = 0;
};

// The control of `window` with the given dialog id, or a test failure.
template <typename W = QWidget>
W* control(QWidget* window, int id) {
    W* found = window ? window->findChild<W*>(kvqt::idName(id)) : nullptr;
    if (!found)
        ADD_FAILURE() << "no control id" << id << " in "
                      << (window ? window->objectName().toStdString() : "null");
    return found;
}

void click(QWidget* window, int id);
// Clicks the button of a message box with the given text.
void clickButton(QWidget* box, const QString& text);
// The message box's text, caption and icon, checked in one place.
std::string boxText(QWidget* box);
QString utf8(const char* text);
// The visible top-level window of that object name, or null.
QWidget* topLevel(const QString& objectName);
// Whether the user can work in the window: its controls are on and no other window is modal.
bool acceptsInput(QWidget* window);

#include <QLineEdit>
#include <QPlainTextEdit>

#include "TempDir.h"
#include "ui/Argumente.h"
#include "ui/qt/ArgumenteWindow.h"

inline std::string dataFile(const std::string& relative) {
    return std::string(KOLVARI_TEST_DATA) + "/" + relative;
}

// The main window on a folder of its own, shown as the program shows it.
struct MainWindowTest : ::testing::Test {
    TempDir dir;
    PickingUi ui;
    Argumente dialog{ui};
    kvqt::ArgumenteWindow window{dialog};

    void SetUp() override {
        ui.setMainWindow(&window);
        window.show();
    }
    // Chooses a transfer file with the picker 1023.
    void chooseTransfer(const std::string& path) {
        ui.answers.push_back(path);
        click(&window, 1023);
    }
    QString text(int id) {
        if (auto* line = window.findChild<QLineEdit*>(kvqt::idName(id))) return line->text();
        if (auto* edit = control<QPlainTextEdit>(&window, id)) return edit->toPlainText();
        return {};
    }
    // The sample transfer file and its model in the test's folder.
    std::string sample(const std::string& name = "sample.itf") {
        dir.write("M.ili", readFile(dataFile("e2e/M.ili")));
        return dir.write(name, readFile(dataFile("e2e/sample.itf")));
    }
};
