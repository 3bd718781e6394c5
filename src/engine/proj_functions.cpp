// PROJ's functions the engine calls, loaded with the library when a run first asks for a
// reference system (see loaded_library.h). The declarations are PROJ's own, from its header.
#include <proj.h>

#include "engine/loaded_library.h"

namespace {

template <class Function>
Function real(const char* name) {
    // The library is named only here and in loaded(), so all wrappers share one library and one
    // German label for it.
    return engine::libraryFunction<Function>(KV_PROJ_SONAME, "Koordinatensysteme", name);
}

bool loaded() { return engine::libraryLoaded(KV_PROJ_SONAME); }

}  // namespace

// Takes the function's type from PROJ's header and its name as text: KV_REAL(proj_destroy) looks
// up "proj_destroy" as decltype(&::proj_destroy). The static keeps the pointer after a wrapper's
// first call; a lookup that throws leaves it unset, so the next call tries again.
#define KV_REAL(name) static const auto function = real<decltype(&::name)>(#name)

extern "C" {

PJ_CONTEXT* proj_context_create(void) {
    KV_REAL(proj_context_create);
    return function();
}
PJ_CONTEXT* proj_context_destroy(PJ_CONTEXT* ctx) {
    // Must come before KV_REAL: cleaning up never looks up a function in a library that is not
    // loaded, which could throw out of a deleter.
    if (!ctx || !loaded()) return nullptr;
    KV_REAL(proj_context_destroy);
    return function(ctx);
}
PJ_LOG_LEVEL proj_log_level(PJ_CONTEXT* ctx, PJ_LOG_LEVEL log_level) {
    KV_REAL(proj_log_level);
    return function(ctx, log_level);
}
PJ* proj_create_from_database(PJ_CONTEXT* ctx, const char* auth_name, const char* code,
                              PJ_CATEGORY category, int usePROJAlternativeGridNames,
                              const char* const* options) {
    KV_REAL(proj_create_from_database);
    return function(ctx, auth_name, code, category, usePROJAlternativeGridNames, options);
}
PJ* proj_destroy(PJ* P) {
    // Same order as in proj_context_destroy(), as this too runs from a deleter.
    if (!P || !loaded()) return nullptr;
    KV_REAL(proj_destroy);
    return function(P);
}
const char* proj_as_wkt(PJ_CONTEXT* ctx, const PJ* obj, PJ_WKT_TYPE type,
                        const char* const* options) {
    KV_REAL(proj_as_wkt);
    return function(ctx, obj, type, options);
}
const char* proj_get_name(const PJ* obj) {
    KV_REAL(proj_get_name);
    return function(obj);
}
const char* proj_get_scope(const PJ* obj) {
    KV_REAL(proj_get_scope);
    return function(obj);
}

}  // extern "C"
