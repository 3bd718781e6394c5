/*
 * Checks the progress dialog and the protocol viewer against a recording front end that stands in
 * for the windows. The progress tests follow the main window's enabled state through creation,
 * failure and destruction; the viewer tests show a file and compare the recorded text or the
 * error.
 */
#include <gtest/gtest.h>

#include "RecordingUi.h"
#include "TempDir.h"
#include "basics/bxex.h"
#include "ui/CProgressDlg.h"
#include "ui/DlgEditLine.h"
#include "ui/DlgLogView.h"

namespace {}  // namespace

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
        // SetPosition returns the position before the call: 0 for the first, then 37.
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
    // With no window these calls must leave the main window enabled, DestroyWindow included.
    dialog.SetStatusText("x");
    dialog.SetPosition(5);
    dialog.DestroyWindow();
    EXPECT_TRUE(ui.mainWindowEnabled());
}

TEST(ProgressDialog, AnOwnerDisabledBeforeStaysDisabled) {
    RecordingUi ui;
    ui.setMainWindowEnabled(false);
    CProgressDlg dialog(ui);
    // Create finds the owner already disabled, so DestroyWindow has to restore that state rather
    // than enable it.
    dialog.Create();
    dialog.DestroyWindow();
    EXPECT_FALSE(ui.mainWindowEnabled());
}

TEST(ProtocolViewer, ShowsEveryLineEndAsCrLf) {
    TempDir dir;
    RecordingUi ui;
    DlgLogView viewer;
    // Only the lone \n after "zwei" gains a \r; the existing \r\n is not doubled and the last line
    // gets no end.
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
        // The literal is split because a hex escape takes in all hex digits after it, and the f of
        // "ffnen" is one.
        EXPECT_EQ(e.getMessage(),
                  "kann Datei </nonexistent/p.log> nicht zum lesen \xF6"
                  "ffnen");
    }
}
