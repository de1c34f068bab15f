// Win32 files: opened for reading with every sharing mode allowed to others; a sharing
// violation means another program holds the table exclusively.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <textconv/TextConv.h>

#include "../src/File.h"

namespace dbe {

namespace {

// A path in the call's form (NameForm) for the wide calls, which take any name.
std::wstring WideName(const std::string& path) {
    return textconv::Wide(NameForm::Utf8() ? path : textconv::AnsiToUtf8(path));
}

class Win32File final : public IFile {
public:
    Win32File(HANDLE h, uint64_t size) : m_handle(h), m_size(size) {}
    ~Win32File() override { CloseHandle(m_handle); }
    Win32File(const Win32File&) = delete;
    Win32File& operator=(const Win32File&) = delete;

    uint64_t Size() const override { return m_size; }
    long long ReadAt(uint64_t offset, void* buffer, size_t count) override {
        size_t done = 0;
        while (done < count) {
            OVERLAPPED ov{};
            uint64_t at = offset + done;
            ov.Offset = static_cast<DWORD>(at);
            ov.OffsetHigh = static_cast<DWORD>(at >> 32);
            DWORD want = static_cast<DWORD>(count - done > 0x40000000 ? 0x40000000 : count - done);
            DWORD got = 0;
            if (!ReadFile(m_handle, static_cast<char*>(buffer) + done, want, &got, &ov)) {
                if (GetLastError() == ERROR_HANDLE_EOF) break;
                return -1;
            }
            if (got == 0) break;
            done += got;
        }
        return static_cast<long long>(done);
    }

private:
    HANDLE m_handle;
    uint64_t m_size;
};

std::string ParentOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return ".";
    return path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

Status OpenForReading(const std::string& path, OpenedFile& out, Status notFound,
                      const std::string& shown) {
    const std::string& name = shown.empty() ? path : shown;
    HANDLE h = CreateFileW(WideName(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        switch (err) {
        case ERROR_FILE_NOT_FOUND:
            return Fail(notFound, "File: " + name);
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return Fail(DBE_E_NO_SUCH_DIRECTORY, "Directory: " + ParentOf(name));
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return Fail(DBE_E_LOCKED, "File: " + name);
        case ERROR_ACCESS_DENIED: {
            // Opening a folder as a file is refused as access denied.
            DWORD attrs = GetFileAttributesW(WideName(path).c_str());
            const bool isDir = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
            return Fail(isDir ? DBE_E_IS_DIRECTORY : DBE_E_NO_ACCESS, "File: " + name);
        }
        default:
            return Fail(DBE_E_IO, "File: " + name);
        }
    }
    // A pipe, the console or another device would be waited on at the first read.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return Fail(DBE_E_NOT_A_FILE, "File: " + name);
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) {
        CloseHandle(h);
        return Fail(DBE_E_IO, "File: " + name);
    }
    out.file = std::make_unique<Win32File>(h, static_cast<uint64_t>(size.QuadPart));
    return DBE_OK;
}

bool WritingRefused(const std::string& path) {
    DWORD attrs = GetFileAttributesW(WideName(path).c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY)) return true;
    // A read-only medium, or a file the user may not write, counts as a read-only file. Asking
    // for write access answers both and changes nothing; asking the volume for its flags took
    // most of a millisecond at every open under Wine, which reads the system's mount table.
    HANDLE h =
        CreateFileW(WideName(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    const DWORD err = GetLastError();
    // Anything else (another program denying write sharing, say) is not the file's own state.
    return err == ERROR_ACCESS_DENIED || err == ERROR_WRITE_PROTECT;
}

std::string CurrentDirectory() {
    wchar_t buf[MAX_PATH + 1];
    DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, buf);
    if (n == 0 || n > MAX_PATH) return {};
    const std::string utf8 = textconv::FromWide(std::wstring_view(buf, n));
    if (NameForm::Utf8()) return utf8;
    std::string ansi;
    textconv::FromUtf8(textconv::SystemAnsiCodePage(), utf8, ansi);
    return ansi;
}

char PathSeparator() { return '\\'; }
bool HasDirectoryPart(const std::string& path) {
    return path.find_first_of("\\/:") != std::string::npos;
}
bool IsAbsolutePath(const std::string& path) {
    return (path.size() >= 2 && path[1] == ':') ||
           (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

}  // namespace dbe
