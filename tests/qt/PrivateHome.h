// The desktop program's tests and tools run in a home of their own: Qt keeps the file dialog's
// history and other settings under the home and the XDG folders, and a test's temporary
// folders must not end up in the user's real ones.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "TempDir.h"

class PrivateHome {
public:
    PrivateHome() {
        setenv("HOME", home_.path().c_str(), 1);
        const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", ".config"},
                                                               {"XDG_DATA_HOME", ".local/share"},
                                                               {"XDG_CACHE_HOME", ".cache"},
                                                               {"XDG_STATE_HOME", ".local/state"},
                                                               {"XDG_RUNTIME_DIR", "run"}};
        for (const auto& [variable, folder] : folders)
            setenv(variable, home_.file(folder).c_str(), 1);
        // Qt wants the runtime folder private to the user.
        ::mkdir(home_.file("run").c_str(), 0700);
    }
    const std::string& path() const { return home_.path(); }

private:
    TempDir home_;
};
