/*
 * Opens output files so that the decisive checks apply to the descriptor already held, not to a
 * name that could change in between. openForWriting opens without emptying, checks the type,
 * compares the file with the caller's other files and only then truncates it. problemOf examines
 * just the name; openForWriting uses it to find the words for a failed open.
 */
#include "basics/safefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "basics/ftools.h"
#include "basics/textconv.h"

namespace {

const char* const kLink =
    "das ist ein symbolischer Link; ihm wird aus Sicherheitsgr\xFCnden nicht gefolgt";
const char* const kNotRegular = "das ist keine gew\xF6hnliche Datei";

// Device and inode together identify a file, so hard links and different spellings of one path are
// recognised.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string FTsafe::problemOf(const std::string& path) {
    struct stat st;
    // lstat looks at a link itself, where stat would follow it. A path that cannot be examined
    // yields no reason here.
    if (::lstat(osPath(path).c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) return kLink;
    if (S_ISDIR(st.st_mode)) return FTerror::reason(EISDIR);
    if (!S_ISREG(st.st_mode)) return kNotRegular;
    return {};
}

int FTsafe::openForWriting(const std::string& path, const std::vector<FileRole>& others,
                           std::string& problem) {
    const std::string name = osPath(path);
    // Without O_TRUNC: the file is emptied only once it is known to be a plain file of its
    // own. O_NONBLOCK keeps a pipe without a reader from holding the run.
    errno = 0;
    const int fd =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Saved first, because the system calls in problemOf may overwrite errno.
        const int error = errno;
        problem = problemOf(path);
        if (problem.empty()) problem = FTerror::reasonFor(path, error);
        return -1;
    }
    // Every refusal after the open goes through here, so the descriptor is closed. The callers
    // build the reason before the call, while errno is still that of the failed step.
    auto refuse = [&](std::string why) {
        ::close(fd);
        problem = std::move(why);
        return -1;
    };
    struct stat opened;
    if (::fstat(fd, &opened) != 0) return refuse(FTerror::reason(errno));
    if (!S_ISREG(opened.st_mode)) return refuse(kNotRegular);
    for (const FileRole& other : others) {
        struct stat st;
        // stat follows links, so another file given through a link is still recognised; an empty
        // or missing path cannot match and is skipped.
        if (!other.path.empty() && ::stat(osPath(other.path).c_str(), &st) == 0 &&
            sameFile(st, opened))
            return refuse("das ist " + other.what + " selbst");
    }
    // The contents are lost from here on, so every check must come before. O_NONBLOCK served only
    // the open and is taken off afterwards.
    if (::ftruncate(fd, 0) != 0) return refuse(FTerror::reason(errno));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    problem.clear();
    return fd;
}
