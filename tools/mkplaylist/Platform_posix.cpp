// POSIX: advisory locks as the engine takes them, rename(2).
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Platform.h"
#include "Text.h"
#include "tableformat/PosixLocks.h"

namespace mkplaylist {

namespace {

// Opens without waiting: a FIFO would block a plain open until a writer came, a terminal
// could become the controlling one. -1 with errno, or ENODEV for anything but a regular file.
int OpenRegular(const std::string& path, struct stat& st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close(), which may change errno itself. A failed fstat ends here as well, so
        // to the callers ENODEV means "opened, but no regular file was found".
        errno = ENODEV;
        return -1;
    }
    return fd;
}

// Owns the descriptor it is given and closes it in the destructor. The size is the one seen at
// open. Reads go through pread, which leaves the descriptor's own position alone, so they can come
// in any order.
class FileSource final : public ByteSource {
public:
    FileSource(int fd, uint64_t size) : m_fd(fd), m_size(size) {}
    ~FileSource() override { ::close(m_fd); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    uint64_t Size() const override { return m_size; }
    bool Read(uint64_t offset, void* out, size_t n) override {
        // Written as a subtraction because offset + n could wrap. With a size of 100 and an offset
        // of 90, 10 bytes pass and 20 are refused.
        if (offset > m_size || n > m_size - offset) return false;
        size_t done = 0;
        while (done < n) {
            const auto at = static_cast<off_t>(offset + done);
            const ssize_t got = ::pread(m_fd, static_cast<char*>(out) + done, n - done, at);
            if (got < 0 && errno == EINTR) continue;
            // Zero means the file has become shorter since it was opened. errno then stays as it
            // was, which ReadWholeFile uses to tell this case from a failed read.
            if (got <= 0) return false;
            done += static_cast<size_t>(got);
        }
        return true;
    }

private:
    int m_fd;
    uint64_t m_size;
};

// The writer's half of the engine's lock protocol.
using tableformat::LockedByOthers;

}  // namespace

unsigned SystemAnsiCodePage() { return 0; }
// The empty answer makes StoredShortPath give up, so on POSIX a path that does not fit its field
// is left out of the record, with a warning.
std::string ShortPathName(const std::string&) { return {}; }
bool HiddenBySystem(const std::string&) { return false; }

bool ReadWholeFile(const std::string& path, std::string& out, size_t maxBytes, std::string& error) {
    struct stat st {};
    const int fd = OpenRegular(path, st);
    if (fd < 0) {
        error = errno == ENODEV ? "not a file" : std::strerror(errno);
        return false;
    }
    // From here the descriptor belongs to `f`, so the returns below close it. An empty file passes
    // too: a read of 0 bytes succeeds without a system call.
    FileSource f(fd, static_cast<uint64_t>(st.st_size));
    if (f.Size() > maxBytes) {
        // The shift turns bytes into MiB: 67108864 >> 20 is 64.
        error = "larger than " + std::to_string(maxBytes >> 20) + " MiB";
        return false;
    }
    out.assign(static_cast<size_t>(f.Size()), '\0');
    // Cleared so that a value other than 0 after the read can only come from a failed call. A file
    // that shrank leaves it at 0 and gets the message of its own.
    errno = 0;
    if (!f.Read(0, out.data(), out.size())) {
        error = errno ? std::strerror(errno) : "it changed while it was read";
        return false;
    }
    return true;
}

std::unique_ptr<ByteSource> OpenByteSource(const std::string& path, bool* notAFile) {
    struct stat st {};
    const int fd = OpenRegular(path, st);
    // Reads the errno left by OpenRegular, so no other call may come between the two.
    if (notAFile) *notAFile = fd < 0 && errno == ENODEV;
    if (fd < 0) return nullptr;
    return std::make_unique<FileSource>(fd, static_cast<uint64_t>(st.st_size));
}

Hold CheckHold(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A failed open of any kind answers kFree, not just a missing file.
    if (fd < 0) return Hold::kFree;
    // Closing a descriptor drops the fcntl locks this process itself has on that file, so this
    // must not be called while it holds any on the table.
    const bool held = LockedByOthers(fd);
    ::close(fd);
    return held ? Hold::kHeld : Hold::kFree;
}

TableLock::TableLock(const std::string& path) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) return;
    // The descriptor stays open in m_fd because the lock lasts as long as it does; the
    // destructor's close gives it back. A table that is not there leaves m_fd at -1 and held()
    // false.
    m_held = !tableformat::LockExclusively(m_fd);
}

TableLock::~TableLock() {
    if (m_fd >= 0) ::close(m_fd);
}

// The name is removed by the destructor, which a killed run does not reach. The kernel still drops
// the dead run's flock, so a file left behind does not keep the next maker out.
const bool WriterLock::kOutlivesRun = true;

WriterLock::WriterLock(const std::string& table) : m_path(NameFor(table)) {
    // The run that held it before removes the name before it lets go: a lock on a name that
    // is gone guards nothing, so the name is opened again until the lock is on the file it names.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Without O_EXCL a lock file left by a stopped run is opened and used again. O_NOFOLLOW
        // refuses a symbolic link in its place.
        const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        struct stat st {
        }, now{};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            m_error = fd < 0 ? std::strerror(errno) : "not a file";
            if (fd >= 0) ::close(fd);
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Saved before close() can change it. EWOULDBLOCK is what LOCK_NB gives when another
            // open file has the lock; other errors leave the state at kFailed.
            const int err = errno;
            ::close(fd);
            m_state = err == EWOULDBLOCK ? kHeld : kFailed;
            m_error = std::strerror(err);
            return;
        }
        // Example: this run opens inode 7 while another maker holds it, that maker unlinks the
        // name and closes, and the lock on inode 7 succeeds here. The name is now gone or belongs
        // to inode 8, so the lock is dropped and the loop starts again.
        if (::stat(m_path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
            m_handle = fd;
            m_state = kTaken;
            return;
        }
        ::close(fd);
    }
    m_error = "it keeps being replaced";
}

WriterLock::~WriterLock() {
    // Without the lock the file belongs to another maker and must stay. The name goes before the
    // descriptor: in the other order a maker could take the lock in between and then lose its
    // name.
    if (m_state != kTaken) return;
    ::unlink(m_path.c_str());
    ::close(static_cast<int>(m_handle));
}

std::FILE* CreateNewFile(const std::string& path, std::string& error, bool* exists) {
    // O_EXCL makes the test for an existing name and the creation one step. On success `exists` is
    // left as the caller set it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (exists) *exists = errno == EEXIST;
        error = std::strerror(errno);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        // Read before the close and unlink, which can change errno. The new file is removed so
        // that a failure leaves no empty one behind.
        error = std::strerror(errno);
        ::close(fd);
        ::unlink(path.c_str());
    }
    return f;
}

bool CommitAndClose(std::FILE* f, std::string& error) {
    // The order matters: fflush hands the stream's buffer to the kernel, and fsync can only bring
    // to the disk what the kernel has. ferror catches a write that failed earlier, whose errno may
    // be gone by now, hence EIO as a substitute.
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    if (ok && ::fsync(::fileno(f)) != 0) ok = false;
    if (!ok) error = std::strerror(errno ? errno : EIO);
    // The stream is closed whatever happened before, so the caller must not use it again. A
    // failure here is told only when there was none earlier, which keeps the first reason.
    if (std::fclose(f) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    return ok;
}

bool RemoveFile(const std::string& path, std::string& error) {
    // A file that is already gone counts as removed.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    error = std::strerror(errno);
    return false;
}

bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& error, bool replace, bool* exists) {
    int r;
    if (replace) {
        r = ::rename(from.c_str(), to.c_str());
    } else {
        r = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // a file system that cannot refuse in the rename: a link can, else the check must do
            r = ::link(from.c_str(), to.c_str());
            if (r == 0) {
                ::unlink(from.c_str());
            } else if (errno != EEXIST) {
                struct stat st {};
                // lstat also finds a symbolic link that points nowhere. `r` still holds the
                // failure of link(), so setting errno is enough to report the name as taken.
                if (::lstat(to.c_str(), &st) == 0) errno = EEXIST;
                else r = ::rename(from.c_str(), to.c_str());
            }
        }
    }
    if (r == 0) return true;
    if (exists) *exists = errno == EEXIST;
    error = std::strerror(errno);
    return false;
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }

namespace {

// The handler may only read what is fixed before it can run: names in static buffers.
constexpr int kMaxInterruptPaths = 4;
char g_interruptPaths[kMaxInterruptPaths][4096];
volatile sig_atomic_t g_interruptCount = 0;

// Uses calls that POSIX allows in a signal handler. The signal is raised again with its default
// action, so the process ends by it and its parent can see that.
extern "C" void OnInterrupt(int sig) {
    for (int i = 0; i < g_interruptCount; ++i) ::unlink(g_interruptPaths[i]);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

void RemoveOnInterrupt(const std::vector<std::string>& paths) {
    static bool installed = false;
    // Set to 0 before the names change and to the new count after the last one, so a signal in
    // between finds no names rather than half-copied ones.
    g_interruptCount = 0;
    int n = 0;
    for (const std::string& p : paths) {
        // Names past the fourth, and those of 4096 bytes or more, are passed over: the buffer
        // needs one byte for the closing NUL.
        if (n == kMaxInterruptPaths || p.size() >= sizeof g_interruptPaths[0]) continue;
        std::memcpy(g_interruptPaths[n], p.c_str(), p.size() + 1);
        ++n;
    }
    g_interruptCount = n;
    if (installed) return;
    installed = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction old {};
        // a signal the caller chose to ignore (nohup) stays ignored
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = OnInterrupt;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}

void WriteOut(std::FILE* stream, std::string_view utf8) { std::fwrite(utf8.data(), 1, utf8.size(), stream); }
bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

std::vector<std::string> Arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

}  // namespace mkplaylist
