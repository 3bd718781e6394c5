// The PostgreSQL client's functions the engine calls, loaded with the library when a run first
// uses one (see loaded_library.h). The declarations are libpq's own, from its header: a
// definition here that did not match one would not compile.
#include <libpq-fe.h>

#include "engine/loaded_library.h"

namespace {

// Stands in the failure message when the library or one of its functions cannot be found.
constexpr const char* kPurpose = "PostgreSQL-Client";

// Looks a function up through the library's own handle, so the search finds the client's function
// and not the forwarder of the same name defined below. A failure throws an EngineError; the
// static in the calling forwarder then stays uninitialised, and its next call tries again.
template <class Function>
Function real(const char* name) {
    return engine::libraryFunction<Function>(KV_LIBPQ_SONAME, kPurpose, name);
}

// Releasing what the library never handed out has nothing to do, and must not load it.
bool loaded() { return engine::libraryLoaded(KV_LIBPQ_SONAME); }

}  // namespace

// One line each: the function of the same name, looked up on its first call.
#define KV_REAL(name) static const auto function = real<decltype(&::name)>(#name)

extern "C" {

// Connection's constructor comes through here, so a missing client library shows as an EngineError
// from this call and not as a null handle.
PGconn* PQconnectdbParams(const char* const* keywords, const char* const* values,
                          int expand_dbname) {
    KV_REAL(PQconnectdbParams);
    return function(keywords, values, expand_dbname);
}
PGconn* PQconnectdb(const char* conninfo) {
    KV_REAL(PQconnectdb);
    return function(conninfo);
}
// The test for null comes first and the one for the library second; only then may the lookup run,
// as it would otherwise load the library just to clean up. The other releasing functions do the
// same.
void PQfinish(PGconn* conn) {
    if (!conn || !loaded()) return;
    KV_REAL(PQfinish);
    function(conn);
}
ConnStatusType PQstatus(const PGconn* conn) {
    KV_REAL(PQstatus);
    return function(conn);
}
// Connection::raiseServer asks this to learn whether a failed statement has spoilt the open
// transaction and its rows are lost.
PGTransactionStatusType PQtransactionStatus(const PGconn* conn) {
    KV_REAL(PQtransactionStatus);
    return function(conn);
}
const char* PQparameterStatus(const PGconn* conn, const char* paramName) {
    KV_REAL(PQparameterStatus);
    return function(conn, paramName);
}
int PQserverVersion(const PGconn* conn) {
    KV_REAL(PQserverVersion);
    return function(conn);
}
int PQbackendPID(const PGconn* conn) {
    KV_REAL(PQbackendPID);
    return function(conn);
}
// The text belongs to the connection and must not be freed; serverText copies it before the handle
// goes.
char* PQerrorMessage(const PGconn* conn) {
    KV_REAL(PQerrorMessage);
    return function(conn);
}
// Connection::sendAll waits on this socket for reading and writing at once.
int PQsocket(const PGconn* conn) {
    KV_REAL(PQsocket);
    return function(conn);
}
int PQsetClientEncoding(PGconn* conn, const char* encoding) {
    KV_REAL(PQsetClientEncoding);
    return function(conn, encoding);
}
PQnoticeProcessor PQsetNoticeProcessor(PGconn* conn, PQnoticeProcessor proc, void* arg) {
    KV_REAL(PQsetNoticeProcessor);
    return function(conn, proc, arg);
}
// The option list is released with PQconninfoFree, and a message left in errmsg with PQfreemem.
PQconninfoOption* PQconninfoParse(const char* conninfo, char** errmsg) {
    KV_REAL(PQconninfoParse);
    return function(conninfo, errmsg);
}
void PQconninfoFree(PQconninfoOption* connOptions) {
    if (!connOptions || !loaded()) return;
    KV_REAL(PQconninfoFree);
    function(connOptions);
}
// Memory the library handed out has to go back through the library, as Connection::literal does
// with its escaped text.
void PQfreemem(void* ptr) {
    if (!ptr || !loaded()) return;
    KV_REAL(PQfreemem);
    function(ptr);
}

// Waits for the server's answer even on a connection set to non-blocking. The result may be null,
// which callers treat as a failure.
PGresult* PQexec(PGconn* conn, const char* query) {
    KV_REAL(PQexec);
    return function(conn, query);
}
// Connection passes null for types, lengths and formats: the server then infers the types, and the
// values are read as NUL-terminated text.
PGresult* PQexecParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                       const char* const* paramValues, const int* paramLengths,
                       const int* paramFormats, int resultFormat) {
    KV_REAL(PQexecParams);
    return function(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
                    resultFormat);
}
PGresult* PQprepare(PGconn* conn, const char* stmtName, const char* query, int nParams,
                    const Oid* paramTypes) {
    KV_REAL(PQprepare);
    return function(conn, stmtName, query, nParams, paramTypes);
}
PGresult* PQexecPrepared(PGconn* conn, const char* stmtName, int nParams,
                         const char* const* paramValues, const int* paramLengths,
                         const int* paramFormats, int resultFormat) {
    KV_REAL(PQexecPrepared);
    return function(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}
// Returns 1 once the statement is under way; its outcome comes later, from PQgetResult.
int PQsendQuery(PGconn* conn, const char* query) {
    KV_REAL(PQsendQuery);
    return function(conn, query);
}
int PQsendQueryParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                      const char* const* paramValues, const int* paramLengths,
                      const int* paramFormats, int resultFormat) {
    KV_REAL(PQsendQueryParams);
    return function(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
                    resultFormat);
}
// Has to be called until it returns null before the next statement can start, which is why settle
// and finishStatement loop on it.
PGresult* PQgetResult(PGconn* conn) {
    KV_REAL(PQgetResult);
    return function(conn);
}
// Tells only about input already taken in, so Connection::answered calls PQconsumeInput before it.
int PQisBusy(PGconn* conn) {
    KV_REAL(PQisBusy);
    return function(conn);
}
int PQconsumeInput(PGconn* conn) {
    KV_REAL(PQconsumeInput);
    return function(conn);
}
int PQsetnonblocking(PGconn* conn, int arg) {
    KV_REAL(PQsetnonblocking);
    return function(conn, arg);
}
// Returns 0 when everything is sent, 1 when some is still queued and -1 on failure; sendAll
// repeats it until 0.
int PQflush(PGconn* conn) {
    KV_REAL(PQflush);
    return function(conn);
}
// Returns 1 when the piece is accepted. On a non-blocking connection that means queued, not sent,
// so PQflush has to follow.
int PQputCopyData(PGconn* conn, const char* buffer, int nbytes) {
    KV_REAL(PQputCopyData);
    return function(conn, buffer, nbytes);
}
// A message instead of null makes the server fail the COPY; settle uses that to discard rows after
// a broken transfer.
int PQputCopyEnd(PGconn* conn, const char* errormsg) {
    KV_REAL(PQputCopyEnd);
    return function(conn, errormsg);
}
// The row's buffer is allocated by the library and released with PQfreemem.
int PQgetCopyData(PGconn* conn, char** buffer, int async) {
    KV_REAL(PQgetCopyData);
    return function(conn, buffer, async);
}
PGcancel* PQgetCancel(PGconn* conn) {
    KV_REAL(PQgetCancel);
    return function(conn);
}
// Returning 1 says only that the request went out; whether the statement was cancelled shows in
// its own result.
int PQcancel(PGcancel* cancel, char* errbuf, int errbufsize) {
    KV_REAL(PQcancel);
    return function(cancel, errbuf, errbufsize);
}
void PQfreeCancel(PGcancel* cancel) {
    if (!cancel || !loaded()) return;
    KV_REAL(PQfreeCancel);
    function(cancel);
}
char* PQescapeIdentifier(PGconn* conn, const char* str, size_t len) {
    KV_REAL(PQescapeIdentifier);
    return function(conn, str, len);
}
// The text comes with its quotes, is null on failure, and is released with PQfreemem.
char* PQescapeLiteral(PGconn* conn, const char* str, size_t len) {
    KV_REAL(PQescapeLiteral);
    return function(conn, str, len);
}

ExecStatusType PQresultStatus(const PGresult* res) {
    KV_REAL(PQresultStatus);
    return function(res);
}
char* PQresultErrorMessage(const PGresult* res) {
    KV_REAL(PQresultErrorMessage);
    return function(res);
}
// Null when the result has no such field, which sqlState turns into an empty text.
char* PQresultErrorField(const PGresult* res, int fieldcode) {
    KV_REAL(PQresultErrorField);
    return function(res, fieldcode);
}
int PQntuples(const PGresult* res) {
    KV_REAL(PQntuples);
    return function(res);
}
int PQnfields(const PGresult* res) {
    KV_REAL(PQnfields);
    return function(res);
}
char* PQfname(const PGresult* res, int field_num) {
    KV_REAL(PQfname);
    return function(res, field_num);
}
int PQfnumber(const PGresult* res, const char* field_name) {
    KV_REAL(PQfnumber);
    return function(res, field_name);
}
Oid PQftype(const PGresult* res, int field_num) {
    KV_REAL(PQftype);
    return function(res, field_num);
}
// Points into the result and is valid until PQclear. A NULL field also reads as empty text;
// PQgetisnull tells the two apart.
char* PQgetvalue(const PGresult* res, int tup_num, int field_num) {
    KV_REAL(PQgetvalue);
    return function(res, tup_num, field_num);
}
int PQgetisnull(const PGresult* res, int tup_num, int field_num) {
    KV_REAL(PQgetisnull);
    return function(res, tup_num, field_num);
}
// Needed for binary values, which may hold zero bytes that strlen would stop at.
int PQgetlength(const PGresult* res, int tup_num, int field_num) {
    KV_REAL(PQgetlength);
    return function(res, tup_num, field_num);
}
char* PQcmdTuples(PGresult* res) {
    KV_REAL(PQcmdTuples);
    return function(res);
}
void PQclear(PGresult* res) {
    if (!res || !loaded()) return;
    KV_REAL(PQclear);
    function(res);
}

}  // extern "C"
