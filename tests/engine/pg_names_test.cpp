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
        // libpq reads these, with "?" or "@" in the password, "%70" spelling "p".
        {"postgresql://u:se?cret@host/db", "postgresql://u@host/db"},
        {"postgresql://u:se%40cret@host/db?sslmode=require",
         "postgresql://u@host/db?sslmode=require"},
        {"postgresql://host/db?%70assword=secret&user=u", "postgresql://host/db?user=u"},
        // An "@" in a parameter's value is no user part.
        {"postgresql://u@host:5433/db?application_name=a@b",
         "postgresql://u@host:5433/db?application_name=a@b"},
        // libpq refuses these, or takes part of the password for host, port or database.
        {"postgresql://u:se@cret@host/db", "postgresql://u@host/db"},
        {"postgresql://u:se/cret@host/db", "postgresql://u@host/db"},
        {"postgresql://u:pw%zz@host/db", "postgresql://u@host/db"},
        {"postgresql://u:pw@[::1/db", "postgresql://u@[::1/db"},
        {"POSTGRESQL://u:hunter2@db.example/kv", "POSTGRESQL://u@db.example/kv"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::pg::withoutPassword(c.uri), c.shown) << c.uri;
}

TEST(PgUri, OnlyPostgresSchemesChooseTheBackend) {
    EXPECT_TRUE(engine::pg::isPostgresUri("postgresql://h/d"));
    EXPECT_TRUE(engine::pg::isPostgresUri("POSTGRES://h/d"));
    EXPECT_FALSE(engine::pg::isPostgresUri("postgresq://h/d"));
    EXPECT_FALSE(engine::pg::isPostgresUri("/data/postgresql://x"));
}

// The URI is read by libpq's parser once, into keywords; a URI it refuses, or one where it would
// take part of the password for something else, fails without repeating any of it.
TEST(PgUri, IsReadIntoKeywordsAndAFaultyOneShowsNoSecret) {
    using engine::pg::readUri;
    auto value = [](const engine::pg::ConnectTarget& t, const std::string& keyword) {
        std::string found = "(none)";
        for (size_t i = 0; i < t.keywords.size(); ++i)
            if (t.keywords[i] == keyword) found = found == "(none)" ? t.values[i] : "(twice)";
        return found;
    };
    const engine::pg::ConnectTarget upper = readUri("POSTGRESQL://u:hunter2@db.example:5433/kv");
    EXPECT_EQ(value(upper, "host"), "db.example");
    EXPECT_EQ(value(upper, "port"), "5433");
    EXPECT_EQ(value(upper, "dbname"), "kv");
    EXPECT_EQ(value(upper, "user"), "u");
    EXPECT_EQ(value(upper, "password"), "hunter2");
    EXPECT_TRUE(upper.hasPassword);
    EXPECT_EQ(upper.shown, "POSTGRESQL://u@db.example:5433/kv");

    const engine::pg::ConnectTarget plain = readUri("postgresql://h/d?client_encoding=LATIN1");
    EXPECT_FALSE(plain.hasPassword);
    EXPECT_EQ(value(plain, "client_encoding"), "UTF8");
    EXPECT_EQ(value(plain, "connect_timeout"), "10");
    EXPECT_EQ(value(plain, "keepalives"), "1");
    EXPECT_EQ(value(plain, "fallback_application_name"), "kolvari");
    const engine::pg::ConnectTarget own =
        readUri("postgresql://h/d?connect_timeout=3&keepalives_idle=5&application_name=x");
    EXPECT_EQ(value(own, "connect_timeout"), "3");
    EXPECT_EQ(value(own, "keepalives_idle"), "5");
    EXPECT_EQ(value(own, "fallback_application_name"), "(none)");

    for (const char* faulty :
         {"postgresql://u:geheim%zz@host/db", "postgresql://u:geheim@[::1/db",
          "postgresql://u:geh/eim@host/db", "postgresql://u:geheim@host/db?geheim",
          "postgresql://u:geheim@host/db?nokeyword=geheim"}) {
        try {
            readUri(faulty);
            ADD_FAILURE() << faulty << " was read";
        } catch (const engine::EngineError& e) {
            EXPECT_EQ(e.number(), engine::kCannotOpen);
            EXPECT_EQ(e.description().find("geh"), std::string::npos) << e.description();
            EXPECT_NE(e.description().find("kann nicht verbunden werden: "), std::string::npos)
                << e.description();
        }
    }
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
