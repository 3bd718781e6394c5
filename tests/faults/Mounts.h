// Folders with the properties of a full or write-protected disk. Root ignores permission bits,
// so as root they are small tmpfs mounts (where the machine allows mounting); otherwise the
// permission bits do. `usable()` is false, with `why()` saying so, where neither works.
#pragma once

#include <string>

class SmallDisk {
public:
    // A tmpfs of `bytes` at `folder` (made if missing); needs root and a machine that allows it.
    SmallDisk(const std::string& folder, long bytes);
    ~SmallDisk();
    bool usable() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string why_;
};

class ReadOnlyFolder {
public:
    // `folder` is made; call `seal()` after putting the files in it.
    explicit ReadOnlyFolder(const std::string& folder);
    ~ReadOnlyFolder();
    void seal();
    bool usable() const { return sealed_; }
    const std::string& why() const { return why_; }

private:
    std::string folder_;
    bool mounted_ = false;
    bool sealed_ = false;
    std::string why_;
};
