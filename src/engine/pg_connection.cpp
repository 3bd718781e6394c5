#include "engine/pg_connection.h"

#include <poll.h>

#include <cerrno>
#include <cstring>

#include "basics/textconv.h"
#include "engine/pg_binary.h"
#include "engine/pg_messages.h"
#include "engine/pg_uri.h"

namespace engine::pg {
namespace {

// How often, in rows, rows still queued for the server are handed to the socket.
constexpr std::uint32_t kPumpRows = 2048;

// The head of binary COPY data: signature, flags, length of the header extension.
const char kCopyHeader[19] = {'P',  'G', 'C', 'O', 'P', 'Y', '\n', '\xFF', '\r', '\n',
                              '\0', 0,   0,   0,   0,   0,   0,    0,      0};
// Its end: a field count of -1.
const char kCopyTrailer[2] = {'\xFF', '\xFF'};

std::string sqlState(const PGresult* result) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state ? state : "";
}

// The server's (or libpq's) words without their line ends; they are English, and go to the user
// only as the detail of a sentence of our own.
std::string serverText(const PGresult* result, PGconn* conn) {
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string text = primary ? primary : (conn ? PQerrorMessage(conn) : "");
    if (text.rfind("ERROR:  ", 0) == 0) text.erase(0, 8);
    if (text.rfind("FATAL:  ", 0) == 0) text.erase(0, 8);
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return utf8ToCp1252(text);
}

// Why no connection came about, in German where libpq's text tells the common cases apart;
// libpq's own words follow as the detail (host, port, user; never a password).
std::string connectFailure(PGconn* conn) {
    const std::string text = serverText(nullptr, conn);
    auto has = [&](const char* part) { return text.find(part) != std::string::npos; };
    std::string reason;
    if (has("timeout expired"))
        reason =
            "der Server antwortet nicht (Wartezeit abgelaufen; connect_timeout=SEKUNDEN in "
            "der URI \xE4ndert sie)";
    else if (has("Connection refused"))
        reason = "der Server nimmt keine Verbindungen an (l\xE4uft er, stimmt der Port?)";
    else if (has("could not translate host name") || has("Name or service not known"))
        reason = "der Rechnername ist unbekannt";
    else if (has("No route to host") || has("Network is unreachable"))
        reason = "der Server ist im Netz nicht erreichbar";
    else if (has("password authentication failed") || has("no password supplied"))
        reason = "die Anmeldung wurde abgelehnt (Benutzer oder Passwort)";
    else if (has("does not exist") && has("database"))
        reason = "die Datenbank gibt es auf dem Server nicht";
    else if (has("too many connections") || has("remaining connection slots"))
        reason = "der Server nimmt keine weiteren Verbindungen an (zu viele Verbindungen)";
    else if (has("pg_hba.conf"))
        reason =
            "der Server l\xE4sst diese Verbindung nicht zu (kein passender Eintrag in seiner "
            "pg_hba.conf)";
    else if (has("starting up") || has("shutting down"))
        reason = "der Server startet gerade oder f\xE4hrt herunter";
    if (reason.empty()) reason = "die Verbindung kam nicht zustande";
    return reason + quotedDetail(text);
}

int numberOf(const std::string& state) {
    if (state == "23505") return kDuplicateKey;
    if (state == "23503") return kForeignKeyRefused;
    if (state == "42P01" || state == "3F000") return kNotFound;
    if (state == "42703") return kNoColumn;
    if (state == "22P02" || state == "22003" || state == "22007" || state == "22008")
        return kValueRefused;
    if (state.rfind("28", 0) == 0 || state == "3D000") return kCannotOpen;
    return kGeneral;
}

}  // namespace

void checkName(Connection& connection, const std::string& name, const char* what) {
    std::string problem = nameProblem(name, what);
    if (!problem.empty()) connection.raise(kGeneral, problem);
    const size_t bytes = cp1252ToUtf8(name).size();
    if (bytes > static_cast<size_t>(kMaxNameBytes))
        connection.raise(
            kGeneral, std::string(what) + " <" + name + ">: der Name ist " + std::to_string(bytes) +
                          " Bytes lang, PostgreSQL beh\xE4lt nur " + std::to_string(kMaxNameBytes));
}

const char* declaredTypeName(ColumnType type) {
    // PostgreSQL has no type named DOUBLE; every other name is the common one.
    return type == ColumnType::Double ? "DOUBLE PRECISION" : sqlTypeName(type);
}

Connection::Connection(const ConnectTarget& target, const std::string& schema)
    : target_(target), shownName_(target.shown), schema_(schema) {
    std::vector<const char*> keys, values;
    for (size_t i = 0; i < target_.keywords.size(); ++i) {
        keys.push_back(target_.keywords[i].c_str());
        values.push_back(target_.values[i].c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The keywords are final: no value is read as a further connection string.
    conn_ = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn_) throw EngineError(kCannotOpen, "Datenbank <" + shownName_ + ">: kein Speicher");
    if (PQstatus(conn_) != CONNECTION_OK) {
        std::string reason = connectFailure(conn_);
        dropHandle();
        throw EngineError(kCannotOpen,
                          "Datenbank <" + shownName_ + "> kann nicht verbunden werden: " + reason);
    }
    // Rows are sent without waiting for the server (PQexec still waits for its answer).
    PQsetnonblocking(conn_, 1);
    // Server notices (an existing schema, say) are no concern of the user's.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    try {
        // Dates travel as ISO text in messages; index builds after the rows get room to sort
        // (up to four connections build at once, so the server's sorts stay within 512 MB).
        execute("SET DateStyle = 'ISO, YMD'", "Datenbank <" + shownName_ + "> einrichten");
        execute("SET maintenance_work_mem = '128MB'", "Datenbank <" + shownName_ + "> einrichten");
        // A commit does not wait for the server to sync its log: a conversion commits once per
        // table, group and schema change, and each wait would be one disk sync. The server
        // still never loses a committed transaction to a killed client, and a crash of the
        // server itself can lose only its last moments, never damage what is there; close()
        // waits once for everything to be on disk (finish()).
        execute("SET synchronous_commit = off", "Datenbank <" + shownName_ + "> einrichten");
    } catch (...) {
        dropHandle();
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

std::string Connection::qualified(const std::string& name) const {
    return quoteIdentifier(schema_) + "." + quoteIdentifier(name);
}

void Connection::dropHandle() noexcept {
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    inGroup_ = false;
    inSchema_ = false;
    copyStatement_.clear();
    forgetCatalog();
}

// A transaction that writes its commit record and waits for it to be on the server's disk:
// the records of all earlier commits come before it in the log, so they are on disk too.
// (txid_current gives the transaction its id on every server version; its newer name
// pg_current_xact_id exists only from PostgreSQL 13 on.)
void Connection::finish() {
    if (lost_) return;
    execute("SET synchronous_commit = on", "Datenbank <" + shownName_ +
                                               "> abschlie\xDF"
                                               "en");
    execute("BEGIN; SELECT txid_current(); COMMIT", "Datenbank <" + shownName_ +
                                                        "> abschlie\xDF"
                                                        "en");
}

void Connection::close() {
    if (!conn_) return;
    if (whole_) {
        // The load did not end as a whole: the server rolls its transaction back.
        whole_ = false;
        for (RowSink* sink : sinks_) sink->dropRows();
        dropHandle();
        return;
    }
    try {
        settlePending();
        commit();
        finish();
    } catch (...) {
        dropHandle();
        throw;
    }
    dropHandle();
}

void Connection::requireOpen() const {
    if (lost_)
        throw EngineError(kGeneral, "Datenbank <" + shownName_ + ">: die Verbindung ist verloren");
    if (!conn_) throw EngineError(kGeneral, "Datenbank <" + shownName_ + "> ist geschlossen");
}

void Connection::fail(int number, std::string description) {
    throw EngineError(number, std::move(description));
}

void Connection::raise(int number, std::string description) {
    if (inSchema_ && number != kNotFound) {
        abortSchema();
        description += "; keine \xC4nderung am Schema ist geblieben";
    }
    const bool goesOn = number == kValueRefused || number == kNoColumn;
    // In a whole load nothing is committed half: a failure ends the run, whose close rolls
    // the load back.
    if (conn_ && inGroup_ && !goesOn && !whole_) {
        try {
            commit();
        } catch (const EngineError& error) {
            description +=
                "; zudem konnten die zuletzt gespeicherten Zeilen nicht "
                "festgeschrieben werden: " +
                error.description();
        }
    }
    fail(number, std::move(description));
}

bool Connection::isConnectionLost(const PGresult* result) const {
    if (!conn_ || PQstatus(conn_) == CONNECTION_BAD) return true;
    const std::string state = sqlState(result);
    // Connection failures, and the server ending this session (shut down, terminated).
    return state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" || state == "57P03";
}

void Connection::raiseServer(const PGresult* result, const std::string& what) {
    const std::string words = serverText(result, conn_);
    const std::string reason = failureText(sqlState(result), words);
    if (isConnectionLost(result)) {
        // Nothing can be committed any more; the server has rolled the open group back, or
        // in a whole load (a dataset) the whole load.
        const bool wasWhole = whole_;
        lost_ = true;
        dropHandle();
        fail(kGeneral, "Datenbank <" + shownName_ + ">: die Verbindung ist abgebrochen (" + what +
                           ")" + quotedDetail(words) +
                           (wasWhole ? ". Keine Zeile dieser Konvertierung bleibt in der "
                                       "Datenbank; der Datensatz ist wie zuvor."
                                     : ". Die Zeilen der schon festgeschriebenen Gruppen bleiben "
                                       "in der Datenbank, die der letzten nicht."));
    }
    if (inSchema_) {
        // The batch is void as a whole; not even a missing table lets the caller go on in it.
        abortSchema();
        int number = numberOf(sqlState(result));
        if (number == kNotFound) number = kGeneral;
        fail(number, what + ": " + reason + "; keine \xC4nderung am Schema ist geblieben");
    }
    if (inGroup_ && PQtransactionStatus(conn_) == PQTRANS_INERROR) {
        // A failed statement has spoilt the open group; the server keeps none of its rows, and
        // the rows of it that record sets still hold must not come later in another group.
        // The group is over before the ROLLBACK, so that a failing ROLLBACK ends here too.
        inGroup_ = false;
        for (RowSink* sink : sinks_) sink->dropRows();
        execute("ROLLBACK", "Datenbank <" + shownName_ + ">: Transaktion abbrechen");
        // Lost rows are never one value's refusal that the caller may pass over.
        int number = numberOf(sqlState(result));
        if (number == kValueRefused || number == kNoColumn) number = kGeneral;
        fail(number,
             what + ": " + reason + "; die Zeilen seit dem letzten Festschreiben sind verloren");
    }
    raise(numberOf(sqlState(result)), what + ": " + reason);
}

bool Connection::sendAll() {
    for (;;) {
        const int rc = PQflush(conn_);
        if (rc == 0) return true;
        if (rc < 0) return false;
        // The server may answer (a failure) instead of reading on; its answer is taken in so
        // that neither side waits for the other.
        pollfd fd{PQsocket(conn_), POLLOUT | POLLIN, 0};
        if (::poll(&fd, 1, -1) < 0 && errno != EINTR) return false;
        if ((fd.revents & POLLIN) && PQconsumeInput(conn_) == 0) return false;
    }
}

void Connection::pump() {
    if (!copyStatement_.empty() && conn_) PQflush(conn_);
}

void Connection::settle() {
    if (copyStatement_.empty() || !conn_) return;
    copyStatement_.clear();
    bool sent = !copyBroken_ && PQputCopyData(conn_, kCopyTrailer, sizeof kCopyTrailer) == 1;
    int end;
    while ((end = PQputCopyEnd(conn_, sent ? nullptr : "Senden abgebrochen")) == 0 && sendAll()) {
    }
    sent = sent && end == 1 && sendAll();
    Result finished(PQgetResult(conn_));
    while (Result more{PQgetResult(conn_)}) {
    }
    if (!sent || !finished || PQresultStatus(finished.get()) != PGRES_COMMAND_OK)
        raiseServer(finished.get(), copyWhat_);
}

void Connection::execute(const char* sql, const std::string& what) {
    settle();
    Result result(PQexec(conn_, sql));
    if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        raiseServer(result.get(), what);
}

Result Connection::run(const std::string& sql, const std::vector<std::string>& parameters,
                       const std::string& what) {
    requireOpen();
    settle();
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const std::string& p : parameters) values.push_back(p.c_str());
    Result result(PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) raiseServer(result.get(), what);
    return result;
}

void Connection::runSchemaChange(const std::string& sql, const std::string& what) {
    requireOpen();
    if (!inSchema_) commit();
    forgetCatalog();
    run(sql, {}, what);
}

void Connection::runTableChange(const std::string& sql, const std::string& what,
                                const std::string& table) {
    requireOpen();
    if (!inSchema_) commit();
    if (!table.empty()) {
        catalog_.erase(table);
        forgotten_.insert(table);
    }
    run(sql, {}, what);
}

const std::optional<CatalogTable>* Connection::knownTable(const std::string& name) const {
    static const std::optional<CatalogTable> none;
    auto found = catalog_.find(name);
    if (found != catalog_.end()) return &found->second;
    return wholeSchema_ && !forgotten_.count(name) ? &none : nullptr;
}

void Connection::rememberTable(const std::string& name, std::optional<CatalogTable> table) {
    catalog_[name] = std::move(table);
    forgotten_.erase(name);
}

void Connection::rememberSchema(std::map<std::string, std::optional<CatalogTable>> tables) {
    catalog_ = std::move(tables);
    forgotten_.clear();
    wholeSchema_ = true;
}

void Connection::forgetCatalog() {
    catalog_.clear();
    forgotten_.clear();
    wholeSchema_ = false;
}

void Connection::beginSchema() {
    requireOpen();
    commit();  // rows stored before belong to their own group
    execute("BEGIN", "Datenbank <" + shownName_ + ">: Transaktion beginnen");
    inSchema_ = true;
}

void Connection::endSchema() {
    if (!inSchema_ || !conn_) return;
    settle();
    Result result(PQexec(conn_, "COMMIT"));
    inSchema_ = false;  // committed, or rolled back by the server
    if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        forgetCatalog();
        raiseServer(result.get(), "Datenbank <" + shownName_ + ">: Schema festschreiben");
    }
}

void Connection::abortSchema() noexcept {
    if (!inSchema_) return;
    inSchema_ = false;
    forgetCatalog();  // what the batch made or dropped is undone
    if (conn_ && !lost_) Result(PQexec(conn_, "ROLLBACK"));
}

Result Connection::attempt(const std::string& sql, const std::vector<std::string>& parameters,
                           const std::string& what) {
    requireOpen();
    settle();
    std::vector<const char*> values;
    for (const std::string& p : parameters) values.push_back(p.c_str());
    Result result(PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0));
    if (isConnectionLost(result.get())) raiseServer(result.get(), what);
    return result;
}

void Connection::copyRows(const std::string& copyStatement, std::string_view rows,
                          const std::string& what) {
    requireOpen();
    if (copyStatement != copyStatement_) {
        // Another table's rows: its COPY ends first (a connection runs one at a time).
        settle();
        Result started(PQexec(conn_, copyStatement.c_str()));
        if (!started || PQresultStatus(started.get()) != PGRES_COPY_IN)
            raiseServer(started.get(), what);
        started.reset();
        copyStatement_ = copyStatement;
        copyWhat_ = what;
        copyBroken_ = PQputCopyData(conn_, kCopyHeader, sizeof kCopyHeader) != 1;
    } else if (!sendAll()) {
        // What is left of the last piece is handed over first, so that libpq never holds more
        // than about one piece: where the server is slower, the rows wait here.
        copyBroken_ = true;
    }
    // Without waiting, libpq queues what the socket does not take at once; it is handed over
    // as rows are made (pump), before the next piece, and when the COPY ends (settle).
    if (!copyBroken_)
        copyBroken_ = PQputCopyData(conn_, rows.data(), static_cast<int>(rows.size())) != 1;
    if (copyBroken_) settle();
    pump();
}

void Connection::beforeRow() {
    if (inGroup_) return;
    requireOpen();
    execute("BEGIN", "Datenbank <" + shownName_ + ">: Transaktion beginnen");
    inGroup_ = true;
    group_.begin();
}

void Connection::afterRow() {
    const bool due = group_.counted();
    if (group_.rows() % kPumpRows == 0) pump();
    if (due) commit();
}

std::size_t Connection::pieceFor(const std::string& copyStatement) const {
    return copyStatement_.empty() || copyStatement == copyStatement_ ? kPieceBytes : kSwitchBytes;
}

void Connection::flushSinks() {
    // A sink may fail; the others keep their rows for the next try. The rows of the open COPY
    // go first, so that it ends once only.
    const std::vector<RowSink*> sinks(sinks_);
    for (RowSink* sink : sinks)
        if (sink->copyStatement() == copyStatement_) sink->flushRows();
    for (RowSink* sink : sinks) sink->flushRows();
}

void Connection::beginWhole() {
    requireOpen();
    commit();
    whole_ = true;
}

void Connection::commitWhole() {
    if (!whole_) return;
    whole_ = false;
    commit();
}

std::string Connection::literal(const std::string& utf8) {
    requireOpen();
    char* escaped = PQescapeLiteral(conn_, utf8.data(), utf8.size());
    if (!escaped)
        raise(kGeneral, "Text f\xFCr den Server aufbereiten: " + serverText(nullptr, conn_));
    std::string text(escaped);
    PQfreemem(escaped);
    return text;
}

void Connection::commit() {
    if (!conn_ || !inGroup_) return;
    flushSinks();
    settle();
    if (whole_) return;     // the rows are the server's; the commit comes with commitWhole
    if (!inGroup_) return;  // a failing sink has ended the group
    Result result(PQexec(conn_, "COMMIT"));
    inGroup_ = false;  // committed, or rolled back by the server
    if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        raiseServer(result.get(), "Datenbank <" + shownName_ + ">: Zeilen festschreiben");
}

std::unique_ptr<Connection> Connection::another() const {
    auto connection = std::make_unique<Connection>(target_, schema_);
    connection->postgis_ = postgis_;
    return connection;
}

void Connection::startStatement(const std::string& sql) {
    requireOpen();
    settle();
    // A failure to send shows in the answer, which then comes at once.
    if (PQsendQuery(conn_, sql.c_str()) == 1) sendAll();
}

int Connection::socket() const { return conn_ ? PQsocket(conn_) : -1; }

bool Connection::answered() {
    if (!conn_) return true;
    if (PQconsumeInput(conn_) == 0) return true;  // lost: finishStatement tells
    if (PQflush(conn_) > 0) return false;
    return PQisBusy(conn_) == 0;
}

void Connection::finishStatement(const std::string& what) {
    requireOpen();
    Result result(PQgetResult(conn_));
    while (Result more{PQgetResult(conn_)}) {
        if (result && PQresultStatus(result.get()) == PGRES_COMMAND_OK) result = std::move(more);
    }
    if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        raiseServer(result.get(), what);
}

namespace {
// Work of other connections running at once, besides the index builds.
constexpr size_t kMaxPending = 2;
}  // namespace

void Connection::settleOldest() {
    Pending oldest = std::move(pending_.front());
    pending_.erase(pending_.begin());
    try {
        oldest.connection->finishStatement(oldest.what);
        // Kept for the next such work: a new connection costs the server's log-in each time.
        if (spare_.size() < kMaxPending)
            spare_.push_back(std::move(oldest.connection));
        else
            oldest.connection->close();
    } catch (const EngineError& error) {
        // Those after it are waited for when this connection closes.
        raise(kGeneral, error.description());
    }
}

void Connection::addPending(std::unique_ptr<Connection> other, std::string what) {
    if (pending_.size() >= kMaxPending) settleOldest();
    pending_.push_back({std::move(other), std::move(what)});
}

void Connection::settlePending() {
    while (!pending_.empty()) settleOldest();
    // Their work is committed; the connections they held go to the index builds.
    spare_.clear();
}

std::unique_ptr<Connection> Connection::helper() {
    if (spare_.empty()) return another();
    std::unique_ptr<Connection> spare = std::move(spare_.back());
    spare_.pop_back();
    return spare;
}

void Connection::addSink(RowSink* sink) { sinks_.push_back(sink); }

void Connection::removeSink(RowSink* sink) {
    for (size_t i = 0; i < sinks_.size(); ++i)
        if (sinks_[i] == sink) {
            sinks_.erase(sinks_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

}  // namespace engine::pg
