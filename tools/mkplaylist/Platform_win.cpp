// Windows: wide file names, sharing modes.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>

#include <fstream>

#include <textconv/TextConv.h>

#include "Platform.h"
#include "Text.h"

namespace mkplaylist {

namespace {

using textconv::Wide;
std::string Utf8(std::wstring_view w) { return textconv::FromWide(w); }

// With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its address to
// `text`, hence the cast and the LocalFree. Line ends and full stops are taken off because callers
// put the text into sentences of their own. A code without a text gives "error" and its number.
std::string SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string s = n ? Utf8(std::wstring_view(text, n)) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
    return s;
}

// Shares reading, writing and deleting, so having a file open here does not stop other programs
// from using it. The constructor cannot fail: callers must ask ok() before anything else.
class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::string& path)
        : m_file(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
        LARGE_INTEGER size{};
        // When the size cannot be had it stays 0, and Read then refuses all but empty requests.
        if (m_file != INVALID_HANDLE_VALUE && GetFileSizeEx(m_file, &size))
            m_size = static_cast<uint64_t>(size.QuadPart);
    }
    ~FileSource() override {
        if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
    }
    // A console, a pipe or a printer port is never read: reading one can wait for ever.
    bool IsDiskFile() const { return GetFileType(m_file) == FILE_TYPE_DISK; }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    bool ok() const { return m_file != INVALID_HANDLE_VALUE; }
    uint64_t Size() const override { return m_size; }
    bool Read(uint64_t offset, void* out, size_t n) override {
        if (offset > m_size || n > m_size - offset) return false;
        size_t done = 0;
        while (done < n) {
            OVERLAPPED ov{};
            const uint64_t at = offset + done;
            // The position goes into the OVERLAPPED structure in two halves, so no seek is needed.
            // Position 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
            ov.Offset = static_cast<DWORD>(at);
            ov.OffsetHigh = static_cast<DWORD>(at >> 32);
            DWORD got = 0;
            // ReadFile counts in 32 bits while n may be larger, so the request is split into parts
            // of at most 1 MiB.
            const DWORD want = static_cast<DWORD>(n - done > 0x100000 ? 0x100000 : n - done);
            if (!ReadFile(m_file, static_cast<char*>(out) + done, want, &got, &ov) || got == 0) return false;
            done += got;
        }
        return true;
    }

private:
    HANDLE m_file;
    uint64_t m_size = 0;
};

}  // namespace

unsigned SystemAnsiCodePage() { return GetACP(); }

bool HiddenBySystem(const std::string& path) {
    const DWORD a = GetFileAttributesW(Wide(path).c_str());
    // The value for a failed call has all bits set and would look both hidden and system, so it is
    // excluded first. A missing file is therefore not hidden.
    return a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}

std::string ShortPathName(const std::string& path) {
    const std::wstring wide = Wide(path);
    std::wstring out(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetShortPathNameW(wide.c_str(), out.data(), static_cast<DWORD>(out.size()));
        if (n == 0) return {};  // no such file, or the volume keeps no short names
        // On success the count leaves out the closing NUL, and for a buffer that is too small it
        // includes it. A name of 300 characters first returns 301, the buffer grows to 301, and
        // the second call returns 300, which is less.
        if (n < out.size()) {
            out.resize(n);
            return Utf8(out);
        }
        out.resize(n);
    }
}

bool ReadWholeFile(const std::string& path, std::string& out, size_t maxBytes, std::string& error) {
    FileSource f(path);
    if (!f.ok()) {
        error = SystemMessage(GetLastError());
        return false;
    }
    if (!f.IsDiskFile()) {
        error = "not a file";
        return false;
    }
    if (f.Size() > maxBytes) {
        error = "larger than " + std::to_string(maxBytes >> 20) + " MiB";
        return false;
    }
    out.assign(static_cast<size_t>(f.Size()), '\0');
    if (!f.Read(0, out.data(), out.size())) {
        error = SystemMessage(GetLastError());
        return false;
    }
    return true;
}

std::unique_ptr<ByteSource> OpenByteSource(const std::string& path, bool* notAFile) {
    auto s = std::make_unique<FileSource>(path);
    // The type is asked only of a handle that opened. A failed open is thus told apart from a
    // device or a pipe: both return null, but just the second sets `notAFile`.
    const bool other = s->ok() && !s->IsDiskFile();
    if (notAFile) *notAFile = other;
    return s->ok() && !other ? std::move(s) : nullptr;
}

Hold CheckHold(const std::string& path) {
    // No sharing at all: any other open handle makes this fail with a sharing violation.
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        // Closed at once, so the answer describes this moment and nothing stays held.
        CloseHandle(h);
        return Hold::kFree;
    }
    const DWORD err = GetLastError();
    // Other errors, such as a missing file or denied access, count as free.
    return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION ? Hold::kHeld : Hold::kFree;
}

// Asks once and keeps no handle, since a handle kept here would itself be in the way of the
// replacement. m_fd stays -1 and the destructor has nothing to release.
TableLock::TableLock(const std::string& path) { m_held = CheckHold(path) == Hold::kHeld; }
TableLock::~TableLock() = default;

const bool WriterLock::kOutlivesRun = false;

WriterLock::WriterLock(const std::string& table) : m_path(NameFor(table)) {
    // Shares nothing, so a second maker's open fails with a sharing violation; the system
    // removes the file when the handle closes, even when the process is killed.
    HANDLE h = CreateFileW(Wide(m_path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Read before other calls can overwrite it; the state and the message both come from this
        // one value.
        const DWORD err = GetLastError();
        m_state = err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION ? kHeld : kFailed;
        m_error = SystemMessage(err);
        return;
    }
    m_handle = reinterpret_cast<intptr_t>(h);
    m_state = kTaken;
}

WriterLock::~WriterLock() {
    // Closing the handle frees the lock and removes the file together, so the constructor needs no
    // loop to check the name as on POSIX. In the other two states there is no handle to close.
    if (m_state == kTaken) CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

std::FILE* CreateNewFile(const std::string& path, std::string& error, bool* exists) {
    // Deleting is shared, so that an interrupt's handler can remove it while it is open.
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (exists) *exists = err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS;
        error = SystemMessage(err);
        return nullptr;
    }
    // Ownership moves up step by step: the descriptor takes over the handle, then the stream takes
    // over the descriptor. On failure just the outermost owner is closed, because _close() closes
    // the handle as well. Binary mode keeps line feeds from becoming two bytes.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    std::FILE* f = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (!f) {
        error = "cannot open the new file";
        if (fd >= 0) _close(fd);
        else CloseHandle(h);
        DeleteFileW(Wide(path).c_str());
    }
    return f;
}

bool CommitAndClose(std::FILE* f, std::string& error) {
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    if (!ok) error = "the disk refused the data (full?)";
    // FlushFileBuffers sees only what has left the stream's own buffer, so it must follow fflush.
    // The stream is closed below in either case and must not be used afterwards.
    if (ok && !FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f))))) {
        error = SystemMessage(GetLastError());
        ok = false;
    }
    if (std::fclose(f) != 0 && ok) {
        error = "cannot close the new file";
        ok = false;
    }
    return ok;
}

bool RemoveFile(const std::string& path, std::string& error) {
    if (DeleteFileW(Wide(path).c_str())) return true;
    const DWORD err = GetLastError();
    // A file or folder that is not there counts as removed.
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return true;
    error = SystemMessage(err);
    return false;
}

bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& error, bool replace, bool* exists) {
    // Without MOVEFILE_REPLACE_EXISTING the call itself refuses a name that is taken, so no
    // separate check is needed. Copying is not allowed for, so a move to another volume fails.
    // MOVEFILE_WRITE_THROUGH waits until the move is on the disk, which leaves SyncFolder nothing
    // to do.
    const DWORD flags = (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH;
    if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), flags)) return true;
    const DWORD err = GetLastError();
    if (exists) *exists = err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS;
    error = SystemMessage(err);
    return false;
}

void SyncFolder(const std::string&) {}

unsigned long ProcessId() { return GetCurrentProcessId(); }

namespace {

// The console's handler runs on a thread of its own while the main thread goes on.
CRITICAL_SECTION g_interruptLock;
// Allocated once and not freed, so the handler's thread can still use it while the program's
// static objects are being destroyed.
std::vector<std::wstring>* g_interruptPaths = nullptr;

BOOL WINAPI OnInterrupt(DWORD) {
    EnterCriticalSection(&g_interruptLock);
    for (const std::wstring& p : *g_interruptPaths) DeleteFileW(p.c_str());
    LeaveCriticalSection(&g_interruptLock);
    return FALSE;  // the default handler then ends the process
}

}  // namespace

void RemoveOnInterrupt(const std::vector<std::string>& paths) {
    if (!g_interruptPaths) {
        // The lock and the list must exist before the handler is registered, because it can run
        // from that moment on.
        InitializeCriticalSection(&g_interruptLock);
        g_interruptPaths = new std::vector<std::wstring>();
        SetConsoleCtrlHandler(OnInterrupt, TRUE);
    }
    std::vector<std::wstring> wide;
    for (const std::string& p : paths) wide.push_back(Wide(p));
    EnterCriticalSection(&g_interruptLock);
    // The names are converted before the lock is taken and the old ones freed after it is
    // released, so the handler waits for no more than a swap.
    g_interruptPaths->swap(wide);
    LeaveCriticalSection(&g_interruptLock);
}

void WriteOut(std::FILE* stream, std::string_view utf8) {
    HANDLE h = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // This call succeeds only for a console, which tells it from a file or pipe. The stream is
    // flushed first because WriteConsoleW goes around its buffer, and earlier text would otherwise
    // appear later.
    if (GetConsoleMode(h, &mode)) {
        std::fflush(stream);
        const std::wstring w = Wide(utf8);
        DWORD written = 0;
        WriteConsoleW(h, w.data(), static_cast<DWORD>(w.size()), &written, nullptr);
        return;
    }
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

bool IsTerminal(std::FILE* stream) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE), &mode) != 0;
}

// The arguments of main() are ignored: they come in the ANSI code page, which cannot hold every
// file name. The loop starts at 1 to leave out the program's name.
std::vector<std::string> Arguments(int, char**) {
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    std::vector<std::string> args;
    for (int i = 1; i < n; ++i) args.push_back(Utf8(wide[i]));
    if (wide) LocalFree(wide);
    return args;
}

}  // namespace mkplaylist
