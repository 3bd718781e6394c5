#include <gtest/gtest.h>

#include "TempDir.h"
#include "basics/bxex.h"
#include "ui/CProgressDlg.h"
#include "ui/DlgEditLine.h"
#include "ui/DlgLogView.h"

namespace {
// A front end that records what the dialogs ask of it.
struct RecordingUi : ui::UserInterface {
    struct View : ui::ProgressView {
        RecordingUi& owner;
        explicit View(RecordingUi& o) : owner(o) {}
        ~View() override { owner.viewOpen = false; }
        void setCaption(const std::string& c) override { owner.caption = c; }
        void setRange(int lo, int hi) override { owner.range = {lo, hi}; }
        void setPosition(int p) override { owner.position = p; }
        void setStatusText(const std::string& t) override { owner.status = t; }
        void pumpMessages() override { ++owner.pumps; }
    };
    void warning(const std::string&) override {}
    bool confirm(const std::string&) override { return false; }
    bool ask(const std::string&) override { return false; }
    void error(const std::string&) override {}
    void showProtocol(const std::string& c, const std::string& t) override {
        shownCaption = c;
        shownText = t;
    }
    std::unique_ptr<ui::ProgressView> createProgressView(CProgressDlg&) override {
        if (failCreate) return nullptr;
        viewOpen = true;
        return std::make_unique<View>(*this);
    }
    LineAnswer showEditLine(DlgEditLine& d) override {
        d.m_line = editedLine;
        return endCode;
    }

    bool failCreate = false, viewOpen = false;
    std::string caption, status, shownCaption, shownText, editedLine;
    std::pair<int, int> range{-1, -1};
    int position = -1, pumps = 0;
    LineAnswer endCode = LineAnswer::Corrected;
};
}  // namespace

TEST(ProgressDialog, DisablesTheMainWindowWhileItsWindowExists) {
    RecordingUi ui;
    {
        CProgressDlg dialog(ui, 0);
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(ui.caption, "Konvertierung");
        EXPECT_EQ(ui.range, std::make_pair(0, 100));
        EXPECT_EQ(ui.position, 0);
        EXPECT_FALSE(ui.mainWindowEnabled());
        dialog.SetStatusText("Tabelle Haus");
        EXPECT_EQ(ui.status, "Tabelle Haus");
        EXPECT_EQ(dialog.SetPosition(37), 0);
        EXPECT_EQ(dialog.SetPosition(250), 37);  // the bar shows it full
        EXPECT_EQ(ui.pumps, 2);                  // events are served on every position
        dialog.OnCancel();                       // recorded; the window stays
        EXPECT_TRUE(dialog.m_bCancel);
        EXPECT_TRUE(ui.viewOpen);
    }
    // Destroying the dialog with its window open enables the main window again.
    EXPECT_FALSE(ui.viewOpen);
    EXPECT_TRUE(ui.mainWindowEnabled());
}

TEST(ProgressDialog, AFailedCreateEnablesTheOwnerAndLaterCallsAreHarmless) {
    RecordingUi ui;
    ui.failCreate = true;
    CProgressDlg dialog(ui);
    EXPECT_FALSE(dialog.Create());
    EXPECT_TRUE(ui.mainWindowEnabled());
    dialog.SetStatusText("x");
    dialog.SetPosition(5);
    dialog.DestroyWindow();
    EXPECT_TRUE(ui.mainWindowEnabled());
}

TEST(ProgressDialog, AnOwnerDisabledBeforeStaysDisabled) {
    RecordingUi ui;
    ui.setMainWindowEnabled(false);
    CProgressDlg dialog(ui);
    dialog.Create();
    dialog.DestroyWindow();
    EXPECT_FALSE(ui.mainWindowEnabled());
}

TEST(ProtocolViewer, ShowsEveryLineEndAsCrLf) {
    TempDir dir;
    RecordingUi ui;
    DlgLogView viewer;
    viewer.m_file = dir.write("p.log", "eins\r\nzwei\ndrei");
    viewer.DoModal(ui);
    EXPECT_EQ(ui.shownCaption, "Protokoll");
    EXPECT_EQ(ui.shownText, "eins\r\nzwei\r\ndrei");
    viewer.m_file = dir.write("empty.log", "");
    viewer.DoModal(ui);
    EXPECT_EQ(ui.shownText, "");
}

TEST(ProtocolViewer, AMissingFileThrowsNumber4) {
    RecordingUi ui;
    DlgLogView viewer;
    viewer.m_file = "/nonexistent/p.log";
    try {
        viewer.DoModal(ui);
        FAIL();
    } catch (const EXkolvari& e) {
        EXPECT_EQ(e.number, 4);
        EXPECT_EQ(e.getMessage(),
                  "kann Datei </nonexistent/p.log> nicht zum lesen \xF6"
                  "ffnen");
    }
}
