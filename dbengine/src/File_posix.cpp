// POSIX files: pread on a read-only descriptor; an exclusive advisory lock held by another
// program (fcntl or flock) makes the table "held by another program".
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "File.h"
#include "tableformat/PosixLocks.h"

namespace dbe {

namespace {

class PosixFile final : public IFile {
public:
    PosixFile(int fd, uint64_t size) : m_fd(fd), m_size(size) {}
    ~PosixFile() override { ::close(m_fd); }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    uint64_t Size() const override { return m_size; }
    long long ReadAt(uint64_t offset, void* buffer, size_t count) override {
        size_t done = 0;
        while (done < count) {
            ssize_t n = ::pread(m_fd, static_cast<char*>(buffer) + done, count - done,
                                static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        return static_cast<long long>(done);
    }

private:
    int m_fd;
    uint64_t m_size;
};

std::string ParentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

Status OpenForReading(const std::string& path, OpenedFile& out, Status notFound,
                      const std::string& shown) {
    const std::string& name = shown.empty() ? path : shown;
    // A pipe or a device is refused before it is opened: opening a FIFO waits for a writer, and
    // opening a device may act on it. Non-blocking, so one swapped in after the check cannot hang.
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode) && !S_ISDIR(before.st_mode))
        return Fail(DBE_E_NOT_A_FILE, "File: " + name);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR) {
            struct stat dirSt {};
            std::string dir = ParentOf(path);
            if (::stat(dir.c_str(), &dirSt) != 0 || !S_ISDIR(dirSt.st_mode))
                return Fail(DBE_E_NO_SUCH_DIRECTORY, "Directory: " + ParentOf(name));
            return Fail(notFound, "File: " + name);
        }
        if (err == EACCES || err == EPERM) {
            struct stat st {};
            const bool isDir = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            return Fail(isDir ? DBE_E_IS_DIRECTORY : DBE_E_NO_ACCESS, "File: " + name);
        }
        return Fail(DBE_E_IO, "File: " + name);
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (!known) return Fail(DBE_E_IO, "File: " + name);
        return Fail(S_ISDIR(st.st_mode) ? DBE_E_IS_DIRECTORY : DBE_E_NOT_A_FILE, "File: " + name);
    }
    const int fdFlags = ::fcntl(fd, F_GETFL);
    if (fdFlags != -1) (void)::fcntl(fd, F_SETFL, fdFlags & ~O_NONBLOCK);
    // The shared lock fails only while another program holds the table exclusively.
    if (!tableformat::ShareForReading(fd)) {
        ::close(fd);
        return Fail(DBE_E_LOCKED, "File: " + name);
    }
    out.file = std::make_unique<PosixFile>(fd, static_cast<uint64_t>(st.st_size));
    return DBE_OK;
}

bool WritingRefused(const std::string& path) {
    struct stat st {};
    // No write bit for anyone counts as the read-only attribute (root would pass access()).
    const bool noWriteBit = ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
    return noWriteBit || ::access(path.c_str(), W_OK) != 0;
}

std::string CurrentDirectory() {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf)) return buf;
    return {};
}

char PathSeparator() { return '/'; }
bool HasDirectoryPart(const std::string& path) { return path.find('/') != std::string::npos; }
bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

}  // namespace dbe
