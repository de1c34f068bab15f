// How programs keep each other off a table on POSIX systems, with advisory locks: a program that
// replaces or changes a table holds an exclusive lock on it (flock, or an fcntl write lock); a
// reader holds a shared flock for as long as it has the table open. Both sides are here so that
// they stay one protocol. (On Windows the sharing modes of the opens do this.)
#pragma once
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>

namespace tableformat {

// Whether another program's fcntl lock conflicts with one of `type`: F_RDLCK asks for a write
// lock, F_WRLCK for any. Open file description locks are asked where the system has them (they
// see the classic ones too, also those of this process's other opens).
inline bool FcntlConflict(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
#ifdef F_OFD_GETLK
    if (::fcntl(fd, F_OFD_GETLK, &fl) == 0) return fl.l_type != F_UNLCK;
    fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
#endif
    return ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// The reader's side: takes the shared lock, held until `fd` is closed; false when another
// program holds the file exclusively.
inline bool ShareForReading(int fd) {
    if (FcntlConflict(fd, F_RDLCK)) return false;
    return !(::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK);
}

// The writer's side: whether another program holds any lock on the file, a reader's shared one too.
inline bool LockedByOthers(int fd) {
    if (FcntlConflict(fd, F_WRLCK)) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK;
    ::flock(fd, LOCK_UN);
    return false;
}

// Takes the writer's exclusive lock, held until `fd` is closed; false when another program holds
// any lock on the file.
inline bool LockExclusively(int fd) { return !LockedByOthers(fd) && ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

}  // namespace tableformat
