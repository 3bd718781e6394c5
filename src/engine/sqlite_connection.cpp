#include "engine/sqlite_connection.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "basics/ftools.h"
#include "basics/textconv.h"

namespace engine::sqlite {
namespace {

// How long a statement waits when another program holds a lock on the file.
constexpr int kBusyTimeoutMs = 10000;
// How long a run that shares the file with other runs of a batch waits for its turn: they
// hold it for the copy of whole datasets, one after the other.
constexpr int kSharedBusyTimeoutMs = 600000;
constexpr int kSwitchWaitMs = 10;

std::string reasonOfErrno(int error) {
    switch (error) {
        case EISDIR:
            return "das ist ein Ordner";
        case ENOENT:
            return "der Ordner existiert nicht";
        case EACCES:
        case EPERM:
            return "keine Berechtigung";
        case EROFS:
            return "das Dateisystem ist schreibgesch\xFCtzt";
        case ENOTDIR:
            return "ein Teil des Pfads ist kein Ordner";
        case 0:
            return {};
        default:
            return FTerror::reason(error);
    }
}

// SQLite describes its failures in English; the user reads German. The system's own errno
// tells a full disk from a file-size limit or a broken medium, which SQLite's text does not.
std::string reasonOf(sqlite3* db, int rc) {
    // SQLite keeps the errno only of some failures; the C library's errno still holds that of
    // the system call that failed last, which is the one SQLite reports.
    const int lastErrno = errno;
    int error = db ? sqlite3_system_errno(db) : 0;
    if (error == 0) error = lastErrno;
    switch (rc & 0xFF) {
        case SQLITE_FULL:
            return "die Datenbank oder der Datentr\xE4ger ist voll";
        case SQLITE_IOERR:
            switch (error) {
                // A full disk or quota, a file at its size limit, no right to write: the
                // reason alone says it.
                case ENOSPC:
                case EFBIG:
                case EDQUOT:
                case EROFS:
                case EACCES:
                case EPERM:
                    return FTerror::reason(error);
                case 0:
                    return rc == SQLITE_IOERR_WRITE
                               ? "Schreibfehler beim Zugriff auf die Datei"
                               : "Ein-/Ausgabefehler beim Zugriff auf die Datei";
                default:
                    return "Ein-/Ausgabefehler beim Zugriff auf die Datei (" +
                           FTerror::reason(error) + ")";
            }
        case SQLITE_NOTADB:
            return "die Datei ist keine SQLite-Datenbank";
        case SQLITE_CORRUPT:
            return "die Datenbankdatei ist besch\xE4"
                   "digt";
        case SQLITE_READONLY:
            return "die Datenbank ist schreibgesch\xFCtzt";
        case SQLITE_CANTOPEN: {
            std::string reason = reasonOfErrno(error);
            return reason.empty() ? "die Datei kann nicht ge\xF6"
                                    "ffnet werden"
                                  : reason;
        }
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "die Datenbank ist von einem anderen Programm gesperrt";
        case SQLITE_NOMEM:
            return "zu wenig Arbeitsspeicher";
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return "keine Berechtigung";
        case SQLITE_TOOBIG:
            return "der Wert ist zu gro\xDF";
        case SQLITE_CONSTRAINT:
            // SQLite's text names the table and columns, which the user needs to see.
            return "Bedingung verletzt (" +
                   utf8ToCp1252(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + ")";
        default:
            // The rest are faults of the statement or of SQLite itself: SQLite's words stay as
            // the detail.
            return "Datenbankfehler (" +
                   utf8ToCp1252(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + ")";
    }
}

// While the write-ahead log is copied into the database file, the pages it writes are handed to
// the disk as they come, every few milliseconds, instead of all at once by the sync that ends the
// copy: the disk writes while the copy is still going on. Only a start of writing, never a sync:
// the order of writes SQLite's syncs establish, and with it what a power loss may cost, stays the
// same. Does nothing where the system has no such call or the file cannot be opened.
class WriteBackDuringCopy {
public:
    explicit WriteBackDuringCopy(sqlite3* db) {
#ifdef SYNC_FILE_RANGE_WRITE
        const char* database = sqlite3_db_filename(db, "main");
        if (!database || !*database) return;
        descriptor_ = ::open(database, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor_ < 0) return;
        try {
            helper_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to spare: the sync that ends the copy writes everything, as it would.
        }
#else
        (void)db;
#endif
    }
    ~WriteBackDuringCopy() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        if (helper_.joinable()) helper_.join();
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    WriteBackDuringCopy(const WriteBackDuringCopy&) = delete;
    WriteBackDuringCopy& operator=(const WriteBackDuringCopy&) = delete;

private:
    void run() {
#ifdef SYNC_FILE_RANGE_WRITE
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_) {
            lock.unlock();
            ::sync_file_range(descriptor_, 0, 0, SYNC_FILE_RANGE_WRITE);  // 0, 0: the whole file
            lock.lock();
            wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; });
        }
#endif
    }

    int descriptor_ = -1;
    std::thread helper_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
};

int numberOf(int rc) {
    switch (rc & 0xFF) {
        case SQLITE_NOTADB:
            return kNotADatabase;
        case SQLITE_CANTOPEN:
            return kCannotOpen;
        case SQLITE_CONSTRAINT:
            return rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY
                       ? kDuplicateKey
                       : kGeneral;
        default:
            return kGeneral;
    }
}

}  // namespace

void checkName(Connection& connection, const std::string& name, const char* what) {
    std::string problem = nameProblem(name, what);
    if (!problem.empty()) connection.raise(kGeneral, problem);
}

const char* declaredTypeName(ColumnType type) { return sqlTypeName(type); }

ColumnType columnTypeOfDeclared(const std::string& declared) {
    std::string upper;
    for (char c : declared) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    if (upper == "SMALLINT") return ColumnType::Integer;
    if (upper == "INTEGER" || upper == "INT") return ColumnType::Long;
    if (upper == "DOUBLE" || upper == "REAL" || upper == "FLOAT" || upper == "DOUBLE PRECISION")
        return ColumnType::Double;
    if (upper == "DATE") return ColumnType::Date;
    return ColumnType::Text;
}

Connection::Connection(const std::string& path, Mode mode, const std::string& turnFile,
                       int pageSize)
    : path_(path), pageSize_(pageSize), shared_(!turnFile.empty()) {
    // One thread only: every row is written where it comes.
    if (const char* threads = std::getenv("KOLVARI_THREADS"))
        behindOff_ = std::strtoul(threads, nullptr, 10) == 1;
    std::string file = osPath(path);
    // One connection is used by one thread at a time, so SQLite's own mutexes are not needed.
    // Never through a symbolic link (the database layer refuses one first, with its reason).
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (mode != Mode::Open) flags |= SQLITE_OPEN_CREATE;
    const std::string action = mode != Mode::Open ? "erstellt"
                                                  : "ge\xF6"
                                                    "ffnet";
    // SQLite takes an empty name for a temporary database that is gone when it closes: the
    // rows would be lost while the run reports success.
    if (file.empty())
        throw EngineError(
            kCannotOpen, "Datenbank <> kann nicht " + action + " werden: kein Dateiname angegeben");
    // Names of the form "file:..." and ":memory:" must stay file names: SQLite would read the
    // one as a URI and keep the other in memory only. Only the memory mode asks for that.
    if (mode == Mode::Memory)
        file = ":memory:";
    else if (file.rfind("file:", 0) == 0 || file == ":memory:")
        file = "./" + file;

    int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string reason = db_ ? reasonOfErrno(sqlite3_system_errno(db_)) : std::string();
        if (reason.empty()) reason = reasonOf(db_, rc);
        // A new file that cannot be made in a folder that exists: the folder refuses it (write
        // protection, permissions), whatever SQLite's last system call said.
        if (mode == Mode::Create) {
            const std::string::size_type slash = file.find_last_of('/');
            const std::string folder = slash == std::string::npos ? "."
                                       : slash == 0               ? "/"
                                                                  : file.substr(0, slash);
            struct stat st;
            if (::stat(file.c_str(), &st) != 0 && ::stat(folder.c_str(), &st) == 0 &&
                S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK) != 0)
                reason = reasonOfErrno(errno);
        }
        closeHandle();
        throw EngineError(kCannotOpen,
                          "Datenbank <" + path_ + "> kann nicht " + action + " werden: " + reason);
    }
    // SQLite falls back to reading only when the file is write-protected; we must write.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        closeHandle();
        throw EngineError(kCannotOpen, "Datenbank <" + path_ + "> kann nicht zum Schreiben " +
                                           action + " werden: die Datei ist schreibgesch\xFCtzt");
    }
    try {
        if (shared_) {
            turnDescriptor_ = ::open(osPath(turnFile).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
            if (turnDescriptor_ < 0)
                throw EngineError(kCannotOpen, "Datenbank <" + path_ + "> kann nicht " + action +
                                                   " werden: die Sperrdatei <" + turnFile +
                                                   "> fehlt (" + reasonOfErrno(errno) + ")");
        }
        configure(mode);
    } catch (...) {
        closeHandle();
        throw;
    }
}

Connection::~Connection() {
    try {
        close();
    } catch (const EngineError&) {
        // A destructor cannot report; the handle is closed all the same.
    }
}

void Connection::configure(Mode mode) {
    sqlite3_extended_result_codes(db_, 1);
    // A rolled-back transaction may have taken tables made in it, or given back older ones.
    sqlite3_rollback_hook(
        db_,
        [](void* self) {
            auto* connection = static_cast<Connection*>(self);
            connection->madeColumns_.clear();
            connection->schemaChanges_.fetch_add(1, std::memory_order_relaxed);
        },
        this);
    sqlite3_busy_timeout(db_, shared_ ? kSharedBusyTimeoutMs : kBusyTimeoutMs);
    // Opening is lazy: the first read of the schema tells whether the file is a database at all,
    // and rolls back what a killed writer left behind.
    execute("SELECT count(*) FROM sqlite_master", "Datenbank <" + path_ + "> lesen");

    // Settings for a bulk load that a killed process cannot damage, with a constant number of
    // disk syncs however many groups, tables and indexes a conversion commits:
    // - During the run the file has a write-ahead log. A commit appends the group's pages to the
    //   log and marks them committed; a process killed at any point leaves the log beside the
    //   file, and the next open reads every committed group from it and ignores the rest.
    // - synchronous=NORMAL syncs only when the log is copied into the file (a checkpoint), not
    //   at each commit: a power loss may lose the last groups, but the checksums of the log keep
    //   a half-written group from counting, so the file is never damaged.
    // - No automatic checkpoints: each would sync twice, so their number would grow with the
    //   size of the file. The log is copied once, when the database is closed (finish()).
    // - A page cache of 16 MiB keeps the right edges of all tables being filled in memory; it
    //   also bounds the sorter of an index build, so a conversion's memory stays small however
    //   large the file is.
    // synchronous comes first: the switch to the log is itself a commit, and it would sync the
    // rollback journal twice under the default FULL. The page size of a new file comes before
    // both: that first commit fixes it.
    if (pageSize_ > 0)
        execute(("PRAGMA page_size=" + std::to_string(pageSize_)).c_str(),
                "Datenbank <" + path_ + "> einrichten");
    execute("PRAGMA synchronous=NORMAL", "Datenbank <" + path_ + "> einrichten");
    switchToLog();
    execute("PRAGMA wal_autocheckpoint=0", "Datenbank <" + path_ + "> einrichten");
    // A new file's log is new as well. SQLite syncs a log's header when it writes the log's
    // first frame, so that frames of an earlier use of the log cannot count once it starts over;
    // a new log has none, and with no copy into the file before the end it never starts over
    // during the run. Until then the log is written without syncs at all, which with the log
    // differs from NORMAL only in that one sync; the copies into the file sync as set above
    // (settleSync() before each).
    if (mode == Mode::Create && !shared_) {
        execute("PRAGMA synchronous=OFF", "Datenbank <" + path_ + "> einrichten");
        freshLog_ = true;
    }
    execute("PRAGMA cache_size=-16384", "Datenbank <" + path_ + "> einrichten");
    // The gathered rows of a municipality stay in memory; larger loads spill into a
    // temporary file.
    if (shared_) execute("PRAGMA temp.cache_size=-32768", "Datenbank <" + path_ + "> einrichten");
}

// SQLite does not wait for other connections that read a file in its rollback mode before it
// switches it to the log: runs beside others wait themselves (the first of them switches it).
void Connection::switchToLog() {
    const std::string what = "Datenbank <" + path_ + "> einrichten";
    for (int waited = 0;; waited += kSwitchWaitMs) {
        const int rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return;
        if (!shared_ || (rc & 0xFF) != SQLITE_BUSY || waited >= kSharedBusyTimeoutMs)
            raiseSqlite(rc, what);
        sqlite3_sleep(kSwitchWaitMs);
    }
}

// The closed database is one plain file again: the log is copied into it and removed, and the
// journal mode goes back to the rollback journal, so that no side file is left and no other
// program inherits a persistent write-ahead mode (older readers cannot open a file in it).
// While another program still has the file open, SQLite keeps the log: it is then that
// program's last close that copies it, and the file stays sound either way. The copied pages go
// to the disk while the copy runs (WriteBackDuringCopy).
void Connection::finish() {
    if (shared_) return;
    settleSync();
    int rc;
    {
        WriteBackDuringCopy writeBack(db_);
        rc = sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK || (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) return;
    raiseSqlite(rc, "Datenbank <" + path_ +
                        "> abschlie\xDF"
                        "en");
}

// Back to the syncs of NORMAL, before anything copies the log into the file.
void Connection::settleSync() {
    if (!freshLog_ || !db_) return;
    execute("PRAGMA synchronous=NORMAL", "Datenbank <" + path_ + "> einrichten");
    freshLog_ = false;
}

void Connection::closeHandle() noexcept {
    // The writer ends first: it may still hold rows handed over after a failure reported.
    writer_.reset();
    behindHanded_ = false;
    reused_.clear();
    parked_.forget();  // the close rolls an open transaction back
    if (db_ && freshLog_) {
        // Closed after a failure: the log is copied into the file by this close only with the
        // syncs of NORMAL, which cannot be set inside a transaction (the close rolls it back in
        // any case); otherwise it stays beside the file for the next open, like after a kill.
        if (sqlite3_get_autocommit(db_) == 0)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK)
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        freshLog_ = false;
    }
    if (db_) sqlite3_close_v2(db_);  // statements still held by record sets finish it later
    db_ = nullptr;
    if (logDescriptor_ >= 0) ::close(logDescriptor_);
    if (turnDescriptor_ >= 0) ::close(turnDescriptor_);  // ends a turn still held
    turnDescriptor_ = -1;
    turnHeld_ = false;
    logDescriptor_ = -1;
    logStarted_ = 0;
    inGroup_ = false;
}

void Connection::close() {
    settle();
    if (!db_) return;
    if (whole_ || holding_) {
        // The load did not end as a whole: its rows go, the ones before stay. A shared file's
        // schema changes were not followed by their load: they go too.
        whole_ = false;
        holding_ = false;
        if (sqlite3_get_autocommit(db_) == 0)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        inGroup_ = false;
        spoilEnvelopeLogs();
    }
    try {
        commit();
        finish();
    } catch (...) {
        closeHandle();
        throw;
    }
    closeHandle();
}

void Connection::settle() const {
    if (!writer_ || writer_->onWriterThread() || !behindHanded_) return;
    behindHanded_ = false;
    try {
        writer_->wait();
    } catch (...) {
        behindOff_ = true;
        throw;
    }
}

bool Connection::handBehind(RowTarget& target, std::vector<Cell>& cells) {
    if (behindOff_ || !db_ || shared_ || inSchema_ || holding_ || parked_.any()) return false;
    if (!writer_) {
        try {
            writer_ = std::make_unique<RowWriter>();
        } catch (const std::system_error&) {
            behindOff_ = true;  // no thread to spare
            return false;
        }
    }
    behindHanded_ = true;
    try {
        writer_->hand(target, cells);
    } catch (...) {
        behindHanded_ = false;
        behindOff_ = true;
        throw;
    }
    return true;
}

namespace {

// The words of a table's SQL outside quoted names, upper case.
std::vector<std::string> sqlWords(const std::string& sql) {
    std::vector<std::string> words;
    std::string word;
    char quote = 0;
    for (char c : sql) {
        if (quote) {
            if (c == quote) quote = 0;  // a doubled quote ends and begins again
            continue;
        }
        if (c == '"' || c == '`' || c == '\'' || c == '[') {
            quote = c == '[' ? ']' : c;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   c == '_' || static_cast<unsigned char>(c) >= 0x80) {
            word.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
            continue;
        }
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

}  // namespace

// Only what is certain counts: any object on the table besides the table itself, any word of
// a constraint in its SQL, any NOT NULL or hidden column, any key but one INTEGER PRIMARY KEY
// makes its rows be written where they come. The answer needs no transaction; a failure to
// read it only says no.
bool Connection::rowsCannotBeRefused(const std::string& table, std::string& rowId) {
    rowId.clear();
    if (behindOff_ || !db_ || shared_ || inSchema_ || holding_ || parked_.any()) return false;
    settle();
    const std::string name = cp1252ToUtf8(table);
    auto prepared = [&](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return Statement();
        }
        sqlite3_bind_text(statement, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        return Statement(statement);
    };
    Statement objects =
        prepared("SELECT type, sql FROM main.sqlite_master WHERE tbl_name = ?1 COLLATE NOCASE");
    if (!objects) return false;
    int rc;
    int tables = 0;
    bool primary = false;
    while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW) {
        const unsigned char* type = sqlite3_column_text(objects.get(), 0);
        const unsigned char* sql = sqlite3_column_text(objects.get(), 1);
        if (!type || !sql || std::strcmp(reinterpret_cast<const char*>(type), "table") != 0)
            return false;
        const std::vector<std::string> words = sqlWords(reinterpret_cast<const char*>(sql));
        if (words.size() < 2 || words[0] != "CREATE" || words[1] != "TABLE") return false;
        for (size_t i = 2; i < words.size(); ++i) {
            const std::string& w = words[i];
            if (w == "CHECK" || w == "UNIQUE" || w == "REFERENCES" || w == "FOREIGN" ||
                w == "NOT" || w == "STRICT" || w == "GENERATED" || w == "AS" || w == "CONSTRAINT" ||
                w == "CONFLICT" || w == "WITHOUT" || w == "DESC" || w == "ASC" || w == "COLLATE")
                return false;
            if (w == "PRIMARY") {
                if (primary || words[i - 1] != "INTEGER" || i + 1 >= words.size() ||
                    words[i + 1] != "KEY")
                    return false;
                primary = true;
            }
        }
        ++tables;
    }
    if (rc != SQLITE_DONE || tables != 1) return false;
    Statement columns = prepared(
        "SELECT name, \"notnull\", pk, hidden, upper(type) FROM pragma_table_xinfo(?1, 'main')");
    if (!columns) return false;
    int keys = 0;
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
        if (sqlite3_column_int(columns.get(), 1) != 0 || sqlite3_column_int(columns.get(), 3) != 0)
            return false;
        if (sqlite3_column_int(columns.get(), 2) == 0) continue;
        const unsigned char* type = sqlite3_column_text(columns.get(), 4);
        if (++keys > 1 || !type || std::strcmp(reinterpret_cast<const char*>(type), "INTEGER"))
            return false;
        const unsigned char* column = sqlite3_column_text(columns.get(), 0);
        rowId = column ? utf8ToCp1252(reinterpret_cast<const char*>(column)) : std::string();
    }
    if (rc != SQLITE_DONE || keys != (primary ? 1 : 0)) return false;
    return true;
}

void Connection::requireOpen() const {
    settle();
    if (!db_) throw EngineError(kGeneral, "Datenbank <" + path_ + "> ist geschlossen");
}

void Connection::fail(int number, std::string description) {
    throw EngineError(number, std::move(description));
}

void Connection::raise(int number, std::string description) {
    settle();
    // A table looked for and not found, or an index refused for the rows, changes nothing:
    // inside a schema batch the caller goes on with it (replacing a table only where there is
    // one), which stays one transaction. Any other failure there undoes the whole batch:
    // committing what it did so far would leave tables dropped and not made again.
    const bool goesOn =
        number == kNotFound || number == kDuplicateKey || number == kForeignKeyRefused;
    if (inSchema_ && !goesOn) {
        abortSchema();
        description += "; keine \xC4nderung am Schema ist geblieben";
    }
    // In a whole load nothing is committed half: the caller goes on after a refused value,
    // and any other failure ends the run, whose close rolls the load back.
    if (db_ && !(inSchema_ && goesOn) && !whole_ && !holding_) {
        // After some failures SQLite has already rolled the transaction back.
        const bool hadGroup = inGroup_;
        inGroup_ = sqlite3_get_autocommit(db_) == 0;
        if (hadGroup && !inGroup_) spoilEnvelopeLogs();
        if (inGroup_) {
            parked_.restore();  // or else the commit hook refuses the commit
            if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
                inGroup_ = false;
            } else {
                description +=
                    "; zudem konnten die zuletzt gespeicherten Zeilen nicht "
                    "festgeschrieben werden: " +
                    reasonOf(db_, sqlite3_extended_errcode(db_));
                inGroup_ = sqlite3_get_autocommit(db_) == 0;
                if (!inGroup_) spoilEnvelopeLogs();
            }
        }
    } else if (db_ && whole_ && inGroup_ && sqlite3_get_autocommit(db_) != 0) {
        spoilEnvelopeLogs();
    }
    endTurn();
    fail(number, std::move(description));
}

void Connection::raiseSqlite(int rc, const std::string& what) {
    // SQLite's message is read before a commit attempt replaces it.
    raise(numberOf(rc), failureOf(rc, what));
}

std::string Connection::failureOf(int rc, const std::string& what) const {
    std::string reason = reasonOf(db_, rc);
    // Every failure names the file, also where the step itself names only a table.
    const std::string file = "Datenbank <" + path_ + ">";
    return (what.find(file) == std::string::npos ? file + ": " + what : what) + ": " + reason;
}

void Connection::execute(const char* sql, const std::string& what) {
    unpark(what);
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) raiseSqlite(rc, what);
}

void Connection::unpark(const std::string& what) {
    if (!parked_.any()) return;
    const int rc = parked_.restore();
    if (rc != SQLITE_OK) raiseSqlite(rc, what);
}

Statement Connection::prepare(const std::string& sql, const std::string& what) {
    settle();
    requireOpen();
    unpark(what);
    return prepareUnparked(sql, what);
}

Statement Connection::prepareUnparked(const std::string& sql, const std::string& what) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        raiseSqlite(rc, what);
    }
    return Statement(statement);
}

ReusedStatement Connection::reuse(const std::string& sql, const std::string& what) {
    settle();
    requireOpen();
    unpark(what);
    Statement& statement = reused_[sql];
    if (!statement) {
        try {
            statement = prepare(sql, what);
        } catch (...) {
            reused_.erase(sql);
            throw;
        }
    }
    return ReusedStatement(statement.get());
}

void Connection::beginSchema() {
    settle();
    requireOpen();
    commit();  // rows stored before belong to their own group
    if (shared_ && !holding_ && !whole_) {
        beforeRow();
        holding_ = true;
    }
    inSchema_ = true;
}

void Connection::endSchema() {
    settle();
    inSchema_ = false;
    commit();
}

void Connection::abortSchema() noexcept {
    if (!inSchema_) return;
    inSchema_ = false;
    schemaChanges_.fetch_add(1, std::memory_order_relaxed);
    if (db_ && sqlite3_get_autocommit(db_) == 0)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    inGroup_ = db_ && sqlite3_get_autocommit(db_) == 0;
    spoilEnvelopeLogs();
    if (!inGroup_) holding_ = false;
    endTurn();
}

void Connection::runSchemaChange(const std::string& sql, const std::string& what) {
    settle();
    requireOpen();
    if (inSchema_)
        beforeRow();  // the batch's one transaction
    else
        commit();
    // A file shared with other runs is changed in a turn.
    const bool turn = shared_ && !inSchema_;
    if (turn) beforeRow();
    // A new table or index only adds its row to the schema table; any other change (a table
    // dropped, a column added) reads and changes the rows of objects made before.
    const bool adds = sql.rfind("CREATE TABLE ", 0) == 0 || sql.rfind("CREATE INDEX ", 0) == 0 ||
                      sql.rfind("CREATE UNIQUE INDEX ", 0) == 0;
    if (!adds) unpark(what);
    int rc = parked_.beforeChange();
    if (rc != SQLITE_OK) raiseSqlite(rc, what);
    schemaChanges_.fetch_add(1, std::memory_order_relaxed);
    Statement statement = prepareUnparked(sql, what);
    rc = sqlite3_step(statement.get());
    if (rc != SQLITE_DONE) {
        if (!parked_.any()) raiseSqlite(rc, what);
        // The failure is reported with the table whole again (or, failing that, the commit
        // hook undoes the transaction), in SQLite's words read before.
        std::string description = failureOf(rc, what);
        statement.reset();
        if (parked_.beforeChange() == SQLITE_OK) parked_.restore();
        raise(numberOf(rc), std::move(description));
    }
    statement.reset();
    if (adds) parked_.afterChange();
    if (turn) commit();
}

void Connection::beforeRow() {
    settle();
    if (inGroup_) return;
    // A staging load writes only its own tables: it leaves the file to the other runs.
    if (shared_ && !whole_) {
        takeTurn();
        execute("BEGIN IMMEDIATE", "Datenbank <" + path_ + ">: Transaktion beginnen");
    } else {
        execute("BEGIN", "Datenbank <" + path_ + ">: Transaktion beginnen");
    }
    inGroup_ = true;
    group_.begin();
}

void Connection::afterRow() {
    settle();
    if (group_.counted()) commit();
}

std::uint32_t Connection::rowsUntilGroupCheck() const {
    const std::uint32_t rows = group_.rows();
    return std::min(RowGroup::kAgeCheckRows - rows % RowGroup::kAgeCheckRows,
                    RowGroup::kRows - std::min(rows, RowGroup::kRows));
}

void Connection::afterRows(std::uint32_t rows) {
    settle();
    // Only the last of them can make the group due (see rowsUntilGroupCheck()).
    bool due = false;
    for (; rows > 0; --rows) due = group_.counted();
    if (due) commit();
}

void Connection::beginWhole() {
    settle();
    requireOpen();
    holding_ = false;  // the schema changes are committed with the rows before
    commit();
    whole_ = true;
}

void Connection::commitWhole(const std::function<void()>& finishing) {
    settle();
    if (!whole_) return;
    if (shared_) {
        copyStaged(finishing);
        return;
    }
    finishing();
    whole_ = false;
    commit();
}

void Connection::takeTurn() {
    if (turnDescriptor_ < 0 || turnHeld_) return;
    // Without the lock (a file system without them) SQLite's own waiting keeps the order.
    while (::flock(turnDescriptor_, LOCK_EX) != 0 && errno == EINTR) {
    }
    turnHeld_ = true;
}

void Connection::endTurn() noexcept {
    if (!turnHeld_ || (db_ && sqlite3_get_autocommit(db_) == 0)) return;
    ::flock(turnDescriptor_, LOCK_UN);
    turnHeld_ = false;
}

namespace {

std::string textOf(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? utf8ToCp1252(reinterpret_cast<const char*>(text)) : std::string();
}

}  // namespace

// Names are kept in code page 1252, like every name of the layer, and bound as UTF-8.
void Connection::stage(const std::string& table) {
    settle();
    if (!staging() || stagedKeys_.count(asciiLower(table))) return;
    const std::string what = "Tabelle <" + table + "> f\xFCr den Datensatz vorbereiten";
    const std::string name = cp1252ToUtf8(table);
    auto bindName = [&](sqlite3_stmt* statement, const std::string& utf8) {
        const int rc = sqlite3_bind_text(statement, 1, utf8.data(), static_cast<int>(utf8.size()),
                                         SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) raiseSqlite(rc, what);
    };
    std::string sql;
    {
        Statement statement =
            prepare("SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ?1", what);
        bindName(statement.get(), name);
        const int rc = sqlite3_step(statement.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) raiseSqlite(rc, what);
        if (rc == SQLITE_ROW && sqlite3_column_text(statement.get(), 0))
            sql = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    }
    // SQLite keeps the statement that made the table with its first words spelt so.
    const std::string head = "CREATE TABLE ";
    if (sql.compare(0, head.size(), head) != 0)
        raise(kGeneral, what + ": die Tabelle ist keine gew\xF6hnliche Tabelle");
    std::vector<std::string> made{"CREATE TEMP TABLE " + sql.substr(head.size())};
    {
        Statement indexes = prepare(
            "SELECT name FROM pragma_index_list(?1, 'main') WHERE \"unique\" AND origin = 'c'",
            what);
        bindName(indexes.get(), name);
        int rc;
        while ((rc = sqlite3_step(indexes.get())) == SQLITE_ROW) {
            Statement columns =
                prepare("SELECT name FROM pragma_index_info(?1, 'main') ORDER BY seqno", what);
            bindName(columns.get(),
                     reinterpret_cast<const char*>(sqlite3_column_text(indexes.get(), 0)));
            std::vector<std::string> list;
            bool plain = true;
            int columnRc;
            while ((columnRc = sqlite3_step(columns.get())) == SQLITE_ROW) {
                // An expression is none of the system's keys.
                if (!sqlite3_column_text(columns.get(), 0)) plain = false;
                list.push_back(textOf(columns.get(), 0));
            }
            if (columnRc != SQLITE_DONE) raiseSqlite(columnRc, what);
            if (plain && !list.empty())
                made.push_back(
                    "CREATE UNIQUE INDEX temp." +
                    quoteIdentifier("kolvari_stage_" + std::to_string(++stagedIndexes_)) + " ON " +
                    quoteIdentifier(table) + " (" + quotedNames(list) + ")");
        }
        if (rc != SQLITE_DONE) raiseSqlite(rc, what);
    }
    beforeRow();
    schemaChanges_.fetch_add(1, std::memory_order_relaxed);
    for (const std::string& statement : made) execute(statement.c_str(), what);
    stagedKeys_.insert(asciiLower(table));
    staged_.push_back(table);
}

void Connection::deleteWhenCopying(const std::string& table, const std::string& column,
                                   const std::string& value) {
    deletions_.push_back({table, column, cp1252ToUtf8(value)});
}

// whole_ stays set until the copy is committed: a failure on the way commits nothing, and the
// close that follows rolls the copy back.
void Connection::copyStaged(const std::function<void()>& finishing) {
    const std::string what = "Datenbank <" + path_ +
                             ">: Zeilen des Datensatzes \xFC"
                             "bernehmen";
    // The gathered rows stay in their tables; the copy begins with a fresh view of the file.
    if (inGroup_) {
        execute("COMMIT", what);
        inGroup_ = false;
    }
    takeTurn();
    execute("BEGIN IMMEDIATE", what);
    inGroup_ = true;
    for (const Deletion& d : deletions_) {
        Statement statement = prepare("DELETE FROM main." + quoteIdentifier(d.table) + " WHERE " +
                                          quoteIdentifier(d.column) + " = ?1",
                                      what);
        sqlite3_bind_text(statement.get(), 1, d.value.data(), static_cast<int>(d.value.size()),
                          SQLITE_STATIC);
        const int rc = sqlite3_step(statement.get());
        if (rc != SQLITE_DONE) raiseSqlite(rc, what);
    }
    for (const std::string& table : staged_) {
        // All columns but a row id of the table's own: the file numbers the copied rows anew.
        std::vector<std::string> columns;
        std::string rowId;
        int keyColumns = 0;
        {
            Statement info = prepare(
                "SELECT name, pk, upper(type) = 'INTEGER' FROM pragma_table_info(?1, 'main') "
                "ORDER BY cid",
                what);
            const std::string name = cp1252ToUtf8(table);
            sqlite3_bind_text(info.get(), 1, name.data(), static_cast<int>(name.size()),
                              SQLITE_STATIC);
            int rc;
            while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
                columns.push_back(textOf(info.get(), 0));
                if (sqlite3_column_int(info.get(), 1) == 0) continue;
                ++keyColumns;
                if (sqlite3_column_int(info.get(), 2) != 0) rowId = columns.back();
            }
            if (rc != SQLITE_DONE) raiseSqlite(rc, what);
        }
        if (keyColumns == 1 && !rowId.empty())
            columns.erase(std::find(columns.begin(), columns.end(), rowId));
        const std::string list = quotedNames(columns);
        const std::string copy = "INSERT INTO main." + quoteIdentifier(table) + " (" + list +
                                 ") SELECT " + list + " FROM temp." + quoteIdentifier(table);
        execute(copy.c_str(), what);
    }
    deletions_.clear();
    finishing();
    const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) raiseSqlite(rc, what);  // the close rolls it back
    whole_ = false;
    inGroup_ = false;
    endTurn();
    startWriteBack();
    // After the turn: the shadows go, and the file's tables are the ones named again.
    schemaChanges_.fetch_add(1, std::memory_order_relaxed);
    for (const std::string& table : staged_) {
        const std::string drop = "DROP TABLE temp." + quoteIdentifier(table);
        execute(drop.c_str(), what);
    }
    staged_.clear();
    stagedKeys_.clear();
}

void Connection::commit() {
    settle();
    if (!db_ || !inGroup_ || whole_ || holding_) return;
    unpark("Datenbank <" + path_ + ">: Zeilen festschreiben");
    int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        inGroup_ = false;
        endTurn();
        startWriteBack();
        return;
    }
    // The group stays open when SQLite kept it (a busy file): a later commit may still succeed.
    inGroup_ = sqlite3_get_autocommit(db_) == 0;
    if (!inGroup_) spoilEnvelopeLogs();
    std::string reason = reasonOf(db_, rc);
    fail(numberOf(rc), "Datenbank <" + path_ + ">: Zeilen festschreiben: " + reason);
}

// The committed groups in the log are handed to the disk as the run goes, each megabyte once,
// without waiting for them: the one sync of the log before it is copied into the file (finish())
// then finds little left to write instead of the whole log, which on a large conversion was as
// much as the file itself. Only a start of writing, not a sync: what a power loss may lose stays
// the same. SQLite locks the database and its index of the log, never the log, so a descriptor
// of our own on the log changes no lock.
void Connection::startWriteBack() noexcept {
#ifdef SYNC_FILE_RANGE_WRITE
    constexpr std::int64_t kStep = std::int64_t{1} << 20;
    if (logDescriptor_ < 0) {
        const char* database = sqlite3_db_filename(db_, "main");
        const char* log = database && *database ? sqlite3_filename_wal(database) : nullptr;
        if (!log || !*log) return;
        logDescriptor_ = ::open(log, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (logDescriptor_ < 0) return;  // no log (yet): the next commit looks again
    }
    struct stat st;
    if (::fstat(logDescriptor_, &st) != 0 || st.st_size - logStarted_ < kStep) return;
    ::sync_file_range(logDescriptor_, logStarted_, st.st_size - logStarted_, SYNC_FILE_RANGE_WRITE);
    logStarted_ = st.st_size;
#endif
}

std::optional<std::string> Connection::knownSpelling(const std::string& utf8Name) {
    settle();
    const std::string key = asciiLower(utf8Name);
    auto found = spellings_.find(key);
    if (found != spellings_.end()) return found->second;
    if (spellingsRead_) return std::nullopt;
    spellingsRead_ = true;
    Statement statement = prepare("SELECT name FROM sqlite_master WHERE type = 'table'",
                                  "Datenbank <" + path_ + ">: Tabellen lesen");
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement.get(), 0);
        if (!text) continue;
        const std::string name(reinterpret_cast<const char*>(text));
        spellings_.emplace(asciiLower(name), name);
    }
    if (rc != SQLITE_DONE) raiseSqlite(rc, "Datenbank <" + path_ + ">: Tabellen lesen");
    found = spellings_.find(key);
    if (found != spellings_.end()) return found->second;
    return std::nullopt;
}

void Connection::tableMade(const std::string& utf8Name) {
    spellings_[asciiLower(utf8Name)] = utf8Name;
}

void Connection::tableDropped(const std::string& utf8Name) {
    settle();
    spellings_.erase(asciiLower(utf8Name));
    madeColumns_.erase(asciiLower(utf8Name));
}

void Connection::columnsMade(const std::string& table, DeclaredColumns columns) {
    settle();
    if (!shared_) madeColumns_[asciiLower(cp1252ToUtf8(table))] = std::move(columns);
}

const Connection::DeclaredColumns* Connection::madeColumns(const std::string& table) const {
    settle();
    auto found = madeColumns_.find(asciiLower(cp1252ToUtf8(table)));
    return found == madeColumns_.end() ? nullptr : &found->second;
}

std::shared_ptr<gpkg::EnvelopeLog> Connection::startEnvelopeLog(const std::string& table) {
    settle();
    // Other runs write rows into a shared file that this one does not see, and a staged row
    // gets its id only when it is copied.
    if (shared_) return nullptr;
    auto log = std::make_shared<gpkg::EnvelopeLog>();
    std::shared_ptr<gpkg::EnvelopeLog>& kept = envelopeLogs_[asciiLower(table)];
    if (kept) kept->spoil();  // a record set may still hold it
    kept = log;
    return log;
}

std::shared_ptr<gpkg::EnvelopeLog> Connection::envelopeLog(const std::string& table) const {
    settle();
    auto found = envelopeLogs_.find(asciiLower(table));
    return found == envelopeLogs_.end() ? nullptr : found->second;
}

std::shared_ptr<gpkg::EnvelopeLog> Connection::takeEnvelopeLog(const std::string& table) {
    settle();
    auto found = envelopeLogs_.find(asciiLower(table));
    if (found == envelopeLogs_.end()) return nullptr;
    std::shared_ptr<gpkg::EnvelopeLog> log = std::move(found->second);
    envelopeLogs_.erase(found);
    return log;
}

void Connection::spoilEnvelopeLog(const std::string& table) {
    settle();
    auto found = envelopeLogs_.find(asciiLower(table));
    if (found == envelopeLogs_.end()) return;
    found->second->spoil();
    envelopeLogs_.erase(found);
}

void Connection::spoilEnvelopeLogs() {
    settle();
    for (auto& [table, log] : envelopeLogs_) log->spoil();
    envelopeLogs_.clear();
}

}  // namespace engine::sqlite
