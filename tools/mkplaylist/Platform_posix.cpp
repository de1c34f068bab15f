// POSIX: advisory locks as the engine takes them, rename(2).
#ifndef _WIN32

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "Platform.h"
#include "Text.h"

namespace mkplaylist {

namespace {

class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::string& path) : m_file(path, std::ios::binary) {
        if (m_file) {
            m_file.seekg(0, std::ios::end);
            m_size = static_cast<uint64_t>(m_file.tellg());
        }
    }
    bool ok() const { return static_cast<bool>(m_file); }
    uint64_t Size() const override { return m_size; }
    bool Read(uint64_t offset, void* out, size_t n) override {
        if (offset > m_size || n > m_size - offset) return false;
        m_file.clear();
        m_file.seekg(static_cast<std::streamoff>(offset));
        m_file.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
        return m_file.gcount() == static_cast<std::streamsize>(n);
    }

private:
    std::ifstream m_file;
    uint64_t m_size = 0;
};

// Another process's advisory lock on the file: a flock that excludes ours, or an fcntl lock
// that conflicts with a write lock.
bool LockedByOthers(int fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) return true;
#ifdef F_OFD_GETLK
    struct flock ofd {};
    ofd.l_type = F_WRLCK;
    ofd.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &ofd) == 0 && ofd.l_type != F_UNLCK) return true;
#endif
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK;
    ::flock(fd, LOCK_UN);
    return false;
}

}  // namespace

unsigned SystemAnsiCodePage() { return 0; }

bool ReadWholeFile(const std::string& path, std::string& out, size_t maxBytes, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = std::string(std::strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "not a file";
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        error = "larger than " + std::to_string(maxBytes >> 20) + " MiB";
        return false;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = std::string(std::strerror(errno));
        return false;
    }
    out.assign(static_cast<size_t>(st.st_size), '\0');
    f.read(out.data(), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<size_t>(f.gcount()));
    return true;
}

std::unique_ptr<ByteSource> OpenByteSource(const std::string& path) {
    auto s = std::make_unique<FileSource>(path);
    return s->ok() ? std::move(s) : nullptr;
}

Hold CheckHold(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Hold::kFree;
    const bool held = LockedByOthers(fd);
    ::close(fd);
    return held ? Hold::kHeld : Hold::kFree;
}

TableLock::TableLock(const std::string& path) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) return;
    m_held = LockedByOthers(m_fd) || ::flock(m_fd, LOCK_EX | LOCK_NB) != 0;
}

TableLock::~TableLock() {
    if (m_fd >= 0) ::close(m_fd);
}

std::FILE* CreateNewFile(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        error = std::strerror(errno);
        ::close(fd);
        ::unlink(path.c_str());
    }
    return f;
}

bool CommitAndClose(std::FILE* f, std::string& error) {
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    if (ok && ::fsync(::fileno(f)) != 0) ok = false;
    if (!ok) error = std::strerror(errno ? errno : EIO);
    if (std::fclose(f) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    return ok;
}

bool RemoveFile(const std::string& path, std::string& error) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    error = std::strerror(errno);
    return false;
}

bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& error) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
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

void WriteOut(std::FILE* stream, std::string_view utf8) { std::fwrite(utf8.data(), 1, utf8.size(), stream); }

std::vector<std::string> Arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

}  // namespace mkplaylist

#endif
