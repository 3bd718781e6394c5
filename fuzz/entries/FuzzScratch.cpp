/*
 * Makes a folder with mkdtemp on the first call of scratchFolder(), writes files into it and
 * unlinks them by name prefix. The functions share only the folder's path, which stays fixed after
 * that first call, so a later change of TMPDIR does not move it. The exit handler is registered in
 * the same step, so there is clean-up only where a folder was made.
 */
#include "FuzzScratch.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace fuzzentry {

const std::string& scratchFolder() {
    // Never destroyed: the clean-up at exit still needs it.
    static const std::string* folder = new std::string([] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kolvari-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp " + pattern);
        std::atexit([] {
            // rmdir removes only an empty folder, so the unlinking comes first; the empty prefix
            // matches each name.
            removeScratch("");
            ::rmdir(scratchFolder().c_str());
        });
        return pattern;
    }());
    return *folder;
}

std::string writeScratch(const std::string& name, const void* data, std::size_t size) {
    std::string path = scratchFolder() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

void removeScratch(const std::string& prefix) {
    DIR* dir = ::opendir(scratchFolder().c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (name.rfind(prefix, 0) == 0) ::unlink((scratchFolder() + "/" + name).c_str());
    }
    ::closedir(dir);
}

}  // namespace fuzzentry
