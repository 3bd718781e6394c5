// The database transfer in-process, where the front end's side of a run is what matters:
// progress updates, the cancel button, the line-correction answers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "RecordingUi.h"
#include "SqliteQuery.h"
#include "TempDir.h"
#include "basics/bxex.h"
#include "interlis/yyerr.h"
#include "itf/BasicTransfer.h"
#include "opengis/daoTransfer.h"
#include "ui/CProgressDlg.h"
#include "ui/DlgEditLine.h"

namespace {
class DatabaseTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream model(std::string(KOLVARI_TEST_DATA) + "/e2e/M.ili");
        std::stringstream s;
        s << model.rdbuf();
        dir.write("M.ili", s.str());
        yyerr::instance().clear();
    }
    // Runs the transfer of `body` (the objects of table Zone) and returns how it ended.
    std::string run(const std::string& body) {
        std::string itf = dir.write(
            "t.itf", "SCNT\n////\nMTID M\nMODL M\nTOPI T\n" + body + "ETOP\nEMOD\nENDE\n");
        auto database = engine::newDatabase(dir.file("t.sqlite"));
        database->create();
        daoTransferOpt options;
        std::string outcome = "ok";
        try {
            CProgressDlg progress(ui);
            EditLineCorrector lines(ui);
            daoTransfer transfer(*database, itf, options, progress, lines);
            BasicTransfer reader(&transfer.getTransfer());
            transfer.setReader(reader);
            std::ifstream in(itf, std::ios::binary);
            reader.start(in);
        } catch (const EXroot& e) {
            outcome = e.getMessage();
        }
        database->close();
        return outcome;
    }
    static std::string zones(int count) {
        std::string body = "TABL Zone_Flaeche\nETAB\nTABL Zone\n";
        for (int i = 1; i <= count; ++i) body += "OBJE " + std::to_string(i) + " 1.0 2.0 @\n";
        return body + "ETAB\n";
    }

    TempDir dir;
    engine::EngineSession session;
    RecordingUi ui;
};
}  // namespace

TEST_F(DatabaseTransfer, ProgressMovesAtThe11thAndEveryTenthObjectAfter) {
    EXPECT_EQ(run(zones(25)), "ok");
    // The first position is the window's start; then the 11th and the 21st object.
    ASSERT_EQ(ui.positions.size(), 3u);
    EXPECT_EQ(ui.positions[0], 0);
    // One model table, then the indexes.
    EXPECT_EQ(ui.statuses, (std::vector<std::string>{"Tabelle Zone", "Indizes werden erstellt"}));
    EXPECT_TRUE(ui.mainWindowEnabled());
}

TEST_F(DatabaseTransfer, CancelStopsAtTheNextUpdateAndKeepsTheRows) {
    ui.cancelAtPump = 2;
    std::string outcome = run(zones(100));
    EXPECT_EQ(outcome.rfind("Konvertierung vom Benutzer abgebrochen", 0), 0u) << outcome;
    // Stopped at the 21st object: twenty rows were stored before it.
    EXPECT_EQ(queryOne(dir.file("t.sqlite"), "SELECT count(*) FROM T_Zone"), "20");
    EXPECT_EQ(queryOne(dir.file("t.sqlite"), "PRAGMA integrity_check"), "ok");
    EXPECT_TRUE(ui.mainWindowEnabled());
}

TEST_F(DatabaseTransfer, LineCorrectionAnswers) {
    std::string body =
        "TABL Zone_Flaeche\nETAB\nTABL Zone\nOBJX 1 1.0 2.0 @\nOBJX 2 1.0 2.0 @\n"
        "OBJX 3 1.0 2.0 @\nOBJX 4 1.0 2.0 @\nETAB\n";
    // Corrected, then skipped, then skipped always: the fourth line is skipped unasked.
    ui.lineAnswers = {{LineAnswer::Corrected, "OBJE 1 1.0 2.0 @"},
                      {LineAnswer::Skip, ""},
                      {LineAnswer::SkipAlways, ""}};
    EXPECT_EQ(run(body), "ok");
    EXPECT_EQ(ui.messages.size(), 3u);
    EXPECT_EQ(ui.messages[0],
              "Thema <T>, \r\nTabelle <Zone>, \r\nZeile 9: Kennung OBJE, PERI oder ETAB erwartet.");
    EXPECT_EQ(queryOne(dir.file("t.sqlite"), "SELECT count(*) FROM T_Zone"), "1");
    EXPECT_EQ(yyerr::instance().count(), 3);  // every skipped line is reported
}

TEST_F(DatabaseTransfer, AbortingACorrectionEndsTheReadWithThePlainMessage) {
    std::string body = "TABL Zone_Flaeche\nETAB\nTABL Zone\nOBJX 1 1.0 2.0 @\nETAB\n";
    EXPECT_EQ(run(body), "Zeile 9: Kennung OBJE, PERI oder ETAB erwartet.");
}
