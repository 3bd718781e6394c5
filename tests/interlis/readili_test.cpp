// Loading model files: open and read failures, text-mode line ends, and clean state between
// reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ili_test_util.h"

using ilitest::readText;
using ilitest::thrown;

namespace {

// The error count and the message list must stay untouched: an unopenable file is reported by the
// exception alone, before any parsing that could add a syntax error.
TEST(ReadiliFiles, AMissingFileFailsWithEXili4NamingThePath) {
    ilitest::CollectedMessages messages;
    const int before = yyerr::instance().count();
    const std::string path = "/nonexistent/dir/model.ili";
    EXili e = thrown<EXili>([&] { readili(path, nullptr); });
    EXPECT_EQ(e.number, 4);
    // The text is Latin-1, with \xF6 for the umlaut. The literal is split after it because a hex
    // escape takes every hex digit that follows, so the two letters f would otherwise become part
    // of the escape.
    EXPECT_EQ(e.getMessage(), "Kann INTERLIS-Datenmodell Datei <" + path +
                                  "> nicht zum lesen \xF6"
                                  "ffnen"
                                  " (die Datei oder ein Ordner des Pfads existiert nicht)");
    EXPECT_EQ(e.className, "");
    EXPECT_EQ(e.methodName, "readili");
    EXPECT_EQ(e.file, "parse");
    EXPECT_EQ(yyerr::instance().count(), before);
    EXPECT_TRUE(messages.messages.empty());
}

// A directory serves as the unreadable file: on Linux it can be opened for reading, but the first
// read fails.
TEST(ReadiliFiles, AFileThatOpensButCannotBeReadIsAThrownFailureNotAnExit) {
    const std::string dir = ::testing::TempDir() + "kv_model_dir";
    ::mkdir(dir.c_str(), 0700);
    EXili e = thrown<EXili>([&] { readili(dir, nullptr); });
    EXPECT_EQ(e.number, 4);
    // Position 0 means the message starts with this text. The reason that follows is left open,
    // since it differs from that of a missing file.
    EXPECT_EQ(e.getMessage().find("Kann INTERLIS-Datenmodell Datei <" + dir + ">"), 0u);
    ::rmdir(dir.c_str());
}

TEST(ReadiliFiles, SyntaxErrorOnTheEleventhLine) {
    ilitest::CollectedMessages messages;
    const int before = yyerr::instance().count();
    ilitest::TempModel file(
        "TRANSFER T;\nMODEL M\nTOPIC P =\nTABLE A =\nX: DATE;\nNO IDENT\nEND A;\nEND P.\nEND M.\n"
        "FORMAT FREE;\nCODE BLANK = DEFAULT UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\nTID = "
        "ANY;\nEND.\n");
    EXili e = thrown<EXili>([&] { readili(file.path(), nullptr); });
    EXPECT_EQ(e.number, 5);
    EXPECT_EQ(e.className, "");
    EXPECT_EQ(e.methodName, "readili");
    EXPECT_EQ(yyerr::instance().count(), before + 1);
    EXPECT_EQ(messages.messages, (std::vector<std::string>{"Zeile 11: Syntaxfehler\n"}));
}

// The last END. is followed directly by Ctrl-Z, with no line end. The words after Ctrl-Z would be
// a syntax error if they reached the parser.
TEST(ReadiliFiles, WindowsLineEndsNoFinalNewlineAndCtrlZ) {
    auto td = readText(
        "TRANSFER T;\r\nMODEL M\r\n\tTOPIC P =\r\n  TABLE A = X: TEXT*3; NO IDENT END A;\r\nEND "
        "P.\r\n"
        "END M.\r\nFORMAT FREE;\r\nCODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = "
        "DEFAULT;\r\n"
        "TID = ANY;\r\nEND.\x1A garbage that text mode never delivers");
    EXPECT_TRUE(td->get_datenmodell().get_thema("P").has_tabelle("A"));
}

TEST(ReadiliFiles, CrLfLinesAreCountedOnce) {
    ilitest::CollectedMessages messages;
    ilitest::TempModel file("TRANSFER T;\r\n\r\nMODEL M\r\nTOPIC P = \r\n  oops");
    EXPECT_THROW(readili(file.path(), nullptr), EXili);
    EXPECT_EQ(messages.messages, (std::vector<std::string>{"Zeile 5: Syntaxfehler\n"}));
}

TEST(ReadiliState, ABrokenModelThenACorrectOneThenAnotherBrokenOne) {
    ilitest::CollectedMessages messages;
    EXPECT_THROW(readText("TRANSFER T;\nMODEL M\nTOPIC P =\nTABLE A = X: DATE NO IDENT"), EXili);
    EXPECT_THROW(
        readText(ilitest::inTopic("TABLE A = X: TEXT*3; NO IDENT END A; TABLE A = Y: DATE; "
                                  "NO IDENT END A;")),
        EXassoc);
    auto td = readText(ilitest::kSmallestModel);
    EXPECT_EQ(td->get_datenmodell().get_thema("P").get_tabelle("A").get_attrdef().attribute.size(),
              1u);
    EXPECT_EQ(td->name, "T");
    EXPECT_THROW(readText("TRANSFER T;\nMODEL"), EXili);
    EXPECT_EQ(messages.messages,
              (std::vector<std::string>{"Zeile 4: Syntaxfehler\n", "Zeile 2: Syntaxfehler\n"}));
}

// The question mark and the byte \xE4 each give one line on stderr, yet the parser sees neither of
// them: no syntax error is reported and the table is complete.
TEST(ReadiliState, IllegalCharactersAreReadAsIfAbsent) {
    testing::internal::CaptureStderr();
    ilitest::CollectedMessages messages;
    auto td = readText(ilitest::inTopic("TABLE A = X: TEXT*3 ?; NO IDENT END A; \xE4"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "unzul\xC3\xA4ssige Zeichen\nunzul\xC3\xA4ssige Zeichen\n");
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(td->get_datenmodell().get_thema("P").has_tabelle("A"));
}

}  // namespace
