/*
 * Opens shared libraries on demand and looks up their functions, keeping one handle per file name
 * in a map that a mutex guards.
 */
#include "engine/loaded_library.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "engine/engine.h"

namespace engine {
namespace {

std::mutex librariesMutex;

// Built on first use, so a call made during static initialisation finds it ready. Callers hold the
// mutex.
std::map<std::string, void*>& libraries() {
    static std::map<std::string, void*> loaded;
    return loaded;
}

std::string lastLoaderError() {
    const char* text = ::dlerror();
    return text ? text : "unbekannter Grund";
}

}  // namespace

void* librarySymbol(const char* library, const char* purpose, const char* name) {
    std::lock_guard<std::mutex> lock(librariesMutex);
    // The entry is created as null and stays so when dlopen fails: the next call tries again, and
    // libraryLoaded must test the handle, not just the entry.
    void*& handle = libraries()[library];
    if (!handle) {
        // Its own symbols stay its own: nothing loaded later binds to them by chance.
        handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            throw EngineError(kCannotOpen, std::string("Die Bibliothek <") + library + "> (" +
                                               purpose +
                                               ") kann nicht geladen werden: " + lastLoaderError());
    }
    ::dlerror();
    // The dlerror call before it discards an older message, so a failure reports this lookup's
    // reason.
    void* symbol = ::dlsym(handle, name);
    if (!symbol)
        throw EngineError(kCannotOpen, std::string("Die Bibliothek <") + library + "> (" + purpose +
                                           ") hat die Funktion <" + name +
                                           "> nicht: " + lastLoaderError());
    return symbol;
}

bool libraryLoaded(const char* library) {
    std::lock_guard<std::mutex> lock(librariesMutex);
    auto found = libraries().find(library);
    return found != libraries().end() && found->second;
}

}  // namespace engine
