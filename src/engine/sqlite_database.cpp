#include "engine/sqlite_database.h"

#include <sys/stat.h>

#include "basics/ftools.h"
#include "basics/safefile.h"
#include "basics/textconv.h"
#include "engine/sqlite_connection.h"
#include "engine/sqlite_recordset.h"
#include "engine/sqlite_schema.h"
#include "engine/sqlite_tabledef.h"

namespace engine::sqlite {
namespace {

class SqliteDatabase : public Database {
public:
    SqliteDatabase(std::string path, bool inMemory) : path_(std::move(path)), inMemory_(inMemory) {}
    ~SqliteDatabase() override {
        try {
            close();
        } catch (const EngineError&) {
            // A destructor cannot report; close() has released the file all the same.
        }
    }

    // Any entry of that name, also a link that leads nowhere: the run asks, and open() refuses.
    bool exists() const override {
        struct stat st;
        return !inMemory_ && ::lstat(osPath(path_).c_str(), &st) == 0;
    }

    void create() override {
        requireClosed();
        if (inMemory_) {
            connection_ = std::make_shared<Connection>(path_, Connection::Mode::Memory);
            return;
        }
        refuseLinkOrSpecial("erstellt");
        struct stat st;
        if (::stat(osPath(path_).c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && st.st_size > 0)
            throw EngineError(kCannotOpen, "Datenbank <" + path_ +
                                               "> kann nicht erstellt werden: die Datei gibt es "
                                               "schon");
        connection_ = std::make_shared<Connection>(path_, Connection::Mode::Create);
    }

    void open() override {
        requireClosed();
        if (inMemory_)
            throw EngineError(kCannotOpen, "Datenbank <" + path_ +
                                               "> kann nicht ge\xF6"
                                               "ffnet werden: sie ist nur im Speicher");
        refuseLinkOrSpecial(
            "ge\xF6"
            "ffnet");
        connection_ = std::make_shared<Connection>(path_, Connection::Mode::Open);
    }

    void close() override {
        if (!connection_) return;
        std::shared_ptr<Connection> connection = std::move(connection_);
        connection->close();
    }

    bool isOpen() const override { return connection_ != nullptr; }

    void deleteTable(const std::string& name) override {
        Connection& connection = open_();
        std::optional<std::string> table = findTable(connection, name);
        if (!table) raiseNoTable(connection, name);
        // Its indexes go with it.
        connection.runSchemaChange("DROP TABLE " + quoteIdentifier(*table),
                                   "Tabelle <" + name + "> l\xF6schen");
        connection.tableDropped(cp1252ToUtf8(*table));
    }

    std::unique_ptr<TableDef> openTableDef(const std::string& name) override {
        Connection& connection = open_();
        std::optional<std::string> table = findTable(connection, name);
        if (!table) raiseNoTable(connection, name);
        return std::make_unique<SqliteTableDef>(connection_, *table, true);
    }

    std::unique_ptr<TableDef> createTableDef(const std::string& name) override {
        Connection& connection = open_();
        checkName(connection, name, "Tabelle");
        // The table will be spelt so once it is made; a table of the name that is there already
        // keeps its spelling (and append fails).
        if (!findTable(connection, name)) connection.tableMade(cp1252ToUtf8(name));
        return std::make_unique<SqliteTableDef>(connection_, name, false);
    }

    std::unique_ptr<Recordset> openRecordset(const std::string& name) override {
        Connection& connection = open_();
        std::optional<std::string> table = findTable(connection, name);
        if (!table) raiseNoTable(connection, name);
        return std::make_unique<SqliteRecordset>(connection_, *table);
    }

    std::string displayName() const override { return path_; }

    void beginSchema() override { open_().beginSchema(); }
    void endSchema() override { open_().endSchema(); }
    void abortSchema() noexcept override {
        if (connection_) connection_->abortSchema();
    }

private:
    // Whoever may write into the target's folder must not be able to send the rows elsewhere
    // through a link, or have a device or pipe taken for the database.
    void refuseLinkOrSpecial(const char* action) const {
        const std::string problem = FTsafe::problemOf(path_);
        if (!problem.empty())
            throw EngineError(kCannotOpen, "Datenbank <" + path_ + "> kann nicht " + action +
                                               " werden: " + problem);
    }
    Connection& open_() {
        if (!connection_)
            throw EngineError(kGeneral, "Datenbank <" + path_ +
                                            "> ist nicht ge\xF6"
                                            "ffnet");
        return *connection_;
    }
    void requireClosed() const {
        if (connection_)
            throw EngineError(kGeneral, "Datenbank <" + path_ +
                                            "> ist schon ge\xF6"
                                            "ffnet");
    }

    std::string path_;
    bool inMemory_;
    std::shared_ptr<Connection> connection_;
};

}  // namespace

std::unique_ptr<Database> newSqliteDatabase(const std::string& path) {
    return std::make_unique<SqliteDatabase>(path, false);
}

std::unique_ptr<Database> newSqliteMemoryDatabase() {
    return std::make_unique<SqliteDatabase>(":memory:", true);
}

}  // namespace engine::sqlite
