/*
 * Writes small transfer files and checks which fields of an ItfHeader reading their beginning
 * fills in. The expected order is a description block from SCNT to "////", then directly a model
 * line, either MTID with a name or MOTR with a text block. `modelSource` tells the two apart: 1
 * for a name, 2 for a text, 0 for none yet. Fields that are not found keep what the caller put in,
 * and an unopenable file raises EXili.
 */
#include <gtest/gtest.h>

#include <string>

#include "MessageLog.h"
#include "TempFile.h"
#include "basics/bxex.h"
#include "itf/ItfHeader.h"

namespace {

// The header is taken by value, so a caller can pass the same prefilled header several times and
// compare with its old values.
ItfHeader readFrom(const std::string& content, ItfHeader header = {}) {
    TempFile file(content);
    ITFfile::readHeader(file.path(), header);
    return header;
}

TEST(ItfHeader, StartsEmpty) {
    ItfHeader h;
    EXPECT_EQ(h.description, "");
    EXPECT_EQ(h.modelName, "");
    EXPECT_EQ(h.modelText, "");
    EXPECT_EQ(h.modelSource, 0);
}

TEST(ItfHeader, DescriptionAndModelName) {
    // The tab belongs to the second line; the block itself is joined without a separator.
    const ItfHeader h = readFrom("SCNT\nerste\n\tzweite\n////\nMTID INTERLIS1\nMODL M\n");
    EXPECT_EQ(h.description, "erste\tzweite");
    EXPECT_EQ(h.modelName, "INTERLIS1");
    EXPECT_EQ(h.modelSource, 1);
    EXPECT_EQ(h.modelText, "");
}

TEST(ItfHeader, ModelTextKeepsItsLines) {
    // Unlike the description, the model text keeps its line breaks, as a single LF even from CR
    // LF, and without one at the end.
    const ItfHeader h =
        readFrom("SCNT\r\nd\r\n////\r\nMOTR\r\nTRANSFER T;\r\nMODEL M !! c\r\n////\r\nMODL M\r\n");
    EXPECT_EQ(h.description, "d");
    EXPECT_EQ(h.modelText, "TRANSFER T;\nMODEL M !! c");
    EXPECT_EQ(h.modelSource, 2);
    EXPECT_EQ(h.modelName, "");
}

TEST(ItfHeader, FieldsNotFoundKeepTheirValues) {
    ItfHeader before;
    before.description = "alt";
    before.modelName = "Alt";
    before.modelSource = 1;
    // In turn: SCNT is not the first line, the block is not closed before the input ends, and the
    // file is empty.
    for (const char* content :
         {"MODL M\nSCNT\nx\n////\nMTID N\n", "SCNT\nnie geschlossen\nMTID N\n", ""}) {
        const ItfHeader h = readFrom(content, before);
        EXPECT_EQ(h.description, "alt") << content;
        EXPECT_EQ(h.modelName, "Alt") << content;
        EXPECT_EQ(h.modelSource, 1) << content;
    }
}

TEST(ItfHeader, DescriptionWithoutModelLineAssignsOnlyTheDescription) {
    // MODL stands where the model line is expected, so the MTID after it no longer counts.
    const ItfHeader h = readFrom("SCNT\nx\n////\nMODL M\nMTID N\n");
    EXPECT_EQ(h.description, "x");
    EXPECT_EQ(h.modelSource, 0);
    EXPECT_EQ(h.modelName, "");
}

TEST(ItfHeader, UnclosedModelTextAssignsNoModel) {
    const ItfHeader h = readFrom("SCNT\nx\n////\nMOTR\nMODEL M\n");
    EXPECT_EQ(h.description, "x");
    EXPECT_EQ(h.modelSource, 0);
}

TEST(ItfHeader, ContinuationMessageMayArrive) {
    MessageLog log;
    // "B" lacks the CONT code. It is joined whole to "MTID A", and one error is counted, but the
    // name is still assigned.
    const ItfHeader h = readFrom("SCNT\nx\n////\nMTID A\\\nB\n");
    EXPECT_EQ(h.modelName, "AB");
    EXPECT_EQ(log.errors(), 1);
}

TEST(ItfHeader, MissingFileThrowsOpenFailed) {
    ItfHeader h;
    h.description = "bleibt";
    const std::string name = "/nonexistent/dir/x.itf";
    try {
        ITFfile::readHeader(name, h);
        FAIL() << "no exception";
    } catch (const EXili& e) {
        EXPECT_EQ(e.number, 2);
        EXPECT_EQ(e.getMessage(), "open <" + name + "> failed");
        EXPECT_EQ(e.className, "ITFfile");
        EXPECT_EQ(e.methodName, "readHeader");
    }
    EXPECT_EQ(h.description, "bleibt");
}

}  // namespace
