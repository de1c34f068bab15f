// File access behind a small interface, so tests and the fuzzer hand the engine bytes in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Errors.h"

namespace dbe {

class IFile {
public:
    virtual ~IFile() = default;
    virtual uint64_t Size() const = 0;
    // Reads up to `count` bytes at `offset`; returns the number read (short at the end), or
    // -1 on an I/O error.
    virtual long long ReadAt(uint64_t offset, void* buffer, size_t count) = 0;
};

class MemoryFile final : public IFile {
public:
    explicit MemoryFile(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    MemoryFile(const uint8_t* data, size_t size) : m_bytes(data, data + size) {}
    uint64_t Size() const override { return m_bytes.size(); }
    long long ReadAt(uint64_t offset, void* buffer, size_t count) override;

private:
    std::vector<uint8_t> m_bytes;
};

// The form of file names for the length of one engine call on this thread: UTF-8 when the
// caller says so, else the system's (Windows: the ANSI code page of the A calls).
class NameForm {
public:
    explicit NameForm(bool utf8);
    ~NameForm();
    NameForm(const NameForm&) = delete;
    NameForm& operator=(const NameForm&) = delete;
    static bool Utf8();

private:
    bool m_outer;
};

struct OpenedFile {
    std::unique_ptr<IFile> file;
};

// Opens an existing file for reading, shared with other programs. Answers DBE_E_NO_SUCH_TABLE,
// DBE_E_NO_SUCH_DIRECTORY, DBE_E_IS_DIRECTORY, DBE_E_NOT_A_FILE (a pipe or a device: never waited
// on), DBE_E_NO_ACCESS, DBE_E_LOCKED (held exclusively elsewhere) or DBE_E_IO, with the path as
// context. `notFound` is the code for a missing file.
// `shown` (if not empty) is the name used in error contexts.
Status OpenForReading(const std::string& path, OpenedFile& out,
                      Status notFound = DBE_E_NO_SUCH_TABLE, const std::string& shown = {});

// True when the file or its medium does not allow writing. Asked only when a caller wants to
// write: on Windows the medium's flags cost a volume query of a millisecond or more.
bool WritingRefused(const std::string& path);

// The process's current directory, for error contexts; "" when unknown.
std::string CurrentDirectory();
char PathSeparator();
bool HasDirectoryPart(const std::string& path);
bool IsAbsolutePath(const std::string& path);

}  // namespace dbe
