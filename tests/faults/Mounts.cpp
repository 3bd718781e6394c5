/*
 * Both classes prepare a folder in the constructor, record a failure in why_, and undo the mount
 * or permission change in the destructor. Callers test usable() before relying on the folder; for
 * ReadOnlyFolder it stays false until seal() has succeeded.
 */
#include "Mounts.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

SmallDisk::SmallDisk(const std::string& folder, long bytes) : folder_(folder) {
    ::mkdir(folder.c_str(), 0700);
    if (::geteuid() != 0) {
        why_ = "a small disk needs a tmpfs mount, which needs root";
        return;
    }
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        why_ = std::string("this machine refuses a tmpfs mount: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH detaches the mount even while files in it are still open.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

ReadOnlyFolder::ReadOnlyFolder(const std::string& folder) : folder_(folder) {
    ::mkdir(folder.c_str(), 0700);
    if (::geteuid() == 0) {
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4m") != 0) {
            why_ = std::string(
                       "root ignores permission bits and this machine refuses a tmpfs "
                       "mount: ") +
                   std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
}

void ReadOnlyFolder::seal() {
    // A remount keeps the files already placed in the tmpfs.
    if (mounted_) {
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=4m") != 0) {
            why_ = std::string("cannot remount read-only: ") + std::strerror(errno);
            return;
        }
        sealed_ = true;
    } else if (why_.empty()) {
        sealed_ = ::chmod(folder_.c_str(), 0555) == 0;
        if (!sealed_) why_ = std::string("chmod: ") + std::strerror(errno);
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    // Write permission is restored so that the folder's contents can be deleted afterwards.
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
    else
        ::chmod(folder_.c_str(), 0700);
}
