// Libraries that only some targets need are loaded when the run first calls into them, not when
// the program starts: the PostgreSQL client with its security libraries and PROJ with its network
// and image libraries cost the dynamic linker more processor time than a whole small conversion
// into SQLite spends on its rows. Their functions are defined in the engine layer
// (libpq_functions.cpp, proj_functions.cpp) with the declarations of the libraries' own headers,
// each forwarding to the library's function of the same name.
#pragma once

namespace engine {

// The function `name` of the library of that file name (its soname), loaded on the first call
// and kept to the end of the process. `purpose` says in German what the library is for; it
// stands in the failure (an EngineError) when the library or the function cannot be found.
void* librarySymbol(const char* library, const char* purpose, const char* name);

// The same, with the function's own type.
template <class Function>
Function libraryFunction(const char* library, const char* purpose, const char* name) {
    return reinterpret_cast<Function>(librarySymbol(library, purpose, name));
}

// Whether the library is loaded already: cleaning up after a library that was never loaded has
// nothing to do.
bool libraryLoaded(const char* library);

}  // namespace engine
