// How the PostgreSQL backend names what the user sees: the target without its password, and
// index names that the server keeps whole.
#include <gtest/gtest.h>

#include <set>

#include "basics/textconv.h"
#include "engine/pg_schema.h"
#include "engine/pg_uri.h"

namespace {

TEST(PgUri, ThePasswordNeverShowsAndTheRestStays) {
    const struct {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"postgresql://host/db", "postgresql://host/db"},
        {"postgresql://user@host:5433/db", "postgresql://user@host:5433/db"},
        {"postgresql://user:secret@host:5433/db", "postgresql://user@host:5433/db"},
        {"postgres://user:se@cr/et@host/db", "postgres://user@host/db"},
        {"postgresql://user:secret@h1:5432,h2:5433/db?sslmode=require",
         "postgresql://user@h1:5432,h2:5433/db?sslmode=require"},
        {"postgresql:///db?host=/tmp&password=secret&user=u", "postgresql:///db?host=/tmp&user=u"},
        {"postgresql://host/db?PASSWORD=secret", "postgresql://host/db"},
        {"postgresql://:secret@host/db", "postgresql://@host/db"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::pg::withoutPassword(c.uri), c.shown) << c.uri;
}

TEST(PgUri, OnlyPostgresSchemesChooseTheBackend) {
    EXPECT_TRUE(engine::pg::isPostgresUri("postgresql://h/d"));
    EXPECT_TRUE(engine::pg::isPostgresUri("POSTGRES://h/d"));
    EXPECT_FALSE(engine::pg::isPostgresUri("postgresq://h/d"));
    EXPECT_FALSE(engine::pg::isPostgresUri("/data/postgresql://x"));
}

TEST(PgIndexNames, FitTheServersLimitAndStayDistinct) {
    using engine::pg::indexNameFor;
    EXPECT_EQ(indexNameFor("T_Zone", "idx0"), "T_Zone.idx0");
    const std::string exact(58, 'a');  // 58 + ".idx0" = 63 bytes
    EXPECT_EQ(indexNameFor(exact, "idx0"), exact + ".idx0");

    const std::string base(60, 'b');
    const std::string umlauts(40, '\xE4');  // 40 characters, 80 bytes in UTF-8
    std::set<std::string> names;
    for (const std::string& table : {base + "1", base + "2", base + "12", umlauts, umlauts + "x"}) {
        for (const char* index : {"idx0", "idx1", "gid_pk"}) {
            const std::string name = indexNameFor(table, index);
            EXPECT_LE(cp1252ToUtf8(name).size(), 63u) << name;
            EXPECT_EQ(name, indexNameFor(table, index));  // the same every time
            EXPECT_NE(name.find(std::string(".") + index), std::string::npos) << name;
            names.insert(name);
        }
    }
    EXPECT_EQ(names.size(), 15u);
}

}  // namespace
