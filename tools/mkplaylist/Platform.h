// What the playlist maker needs of the system: code page conversions, files by UTF-8 name, the
// test whether another program holds a table, and replacing files. Platform_posix.cpp and
// Platform_win.cpp implement it; everything else is portable.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Tags.h"

namespace mkplaylist {

class CodePage {
public:
    explicit CodePage(unsigned number) : m_number(number) {}
    virtual ~CodePage() = default;
    unsigned number() const { return m_number; }
    // False when a character of the text has no form in the page (no near match is taken).
    virtual bool Encode(std::string_view utf8, std::string& out) const = 0;
    // The system's near forms for what the page lacks (e -> e without its accent), '?' for the rest.
    virtual std::string EncodeNearest(std::string_view utf8) const = 0;
    // Bytes the page does not define become U+FFFD.
    virtual std::string Decode(std::string_view bytes) const = 0;

private:
    unsigned m_number;
};

// A single- or double-byte code page the system converts; null with `error` otherwise
// (CodePage.cpp, on both platforms).
std::unique_ptr<CodePage> OpenCodePage(unsigned number, std::string& error);
// The system's ANSI code page; 0 where there is none.
unsigned SystemAnsiCodePage();
// Whether the system marks the file hidden (Windows: the hidden or system attribute; POSIX has
// no such mark beyond a dot name).
bool HiddenBySystem(const std::string& path);
// The short (8.3) name of an existing file, whole path; empty where the system has none.
std::string ShortPathName(const std::string& path);

// Reads a whole file of at most `maxBytes`; false with `error` (exit code 3's reasons).
bool ReadWholeFile(const std::string& path, std::string& out, size_t maxBytes, std::string& error);
// The file's bytes for the tag readers; null when it cannot be opened or is no regular file
// (`notAFile` then set): a pipe, a device or a folder is never read, and opening one never
// waits for a writer.
std::unique_ptr<ByteSource> OpenByteSource(const std::string& path, bool* notAFile = nullptr);

enum class Hold { kFree,
                  kHeld };
// Whether another program has the file open in a way that keeps it from being replaced: on
// Windows any open handle (a sharing violation), on POSIX an advisory lock (fcntl or flock), as
// the table engine takes. A missing file is free.
Hold CheckHold(const std::string& path);

// Keeps other programs off an existing table while it is replaced (POSIX: an exclusive flock
// that the engine's open respects; Windows: nothing, renaming over an open file fails there).
class TableLock {
public:
    explicit TableLock(const std::string& path);
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    bool held() const { return m_held; }  // another program holds it

private:
    int m_fd = -1;
    bool m_held = false;
};

// The lock that keeps two makers off one table, taken before the table's existence is asked
// and held until its last file is in place: an exclusive lock on TABLE.lock beside it, by the
// engine's protocol (POSIX: flock; Windows: a handle that shares nothing, removed when it
// closes). The table itself may not exist yet, so the lock cannot live on it.
class WriterLock {
public:
    explicit WriterLock(const std::string& table);
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    enum State { kTaken,
                 kHeld,      // another maker has it
                 kFailed };  // it cannot be made (no access to the folder, ...): `error()`
    State state() const { return m_state; }
    const std::string& error() const { return m_error; }
    static std::string NameFor(const std::string& table) { return table + ".lock"; }
    // Whether the lock file stays behind a run that is stopped (Windows removes it with the handle).
    static const bool kOutlivesRun;

private:
    std::string m_path;
    State m_state = kFailed;
    std::string m_error;
    intptr_t m_handle = -1;
};

// A new file that did not exist before, opened for binary writing; null with `error` (`exists`
// set when the name was taken).
std::FILE* CreateNewFile(const std::string& path, std::string& error, bool* exists = nullptr);
// Flushes the stream to the disk and closes it; false with `error` on any failure.
bool CommitAndClose(std::FILE* f, std::string& error);
bool RemoveFile(const std::string& path, std::string& error);
// Renames over an existing file in one step; with `replace` false, fails when `to` exists
// (`exists` set) instead.
bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& error, bool replace = true,
                   bool* exists = nullptr);
// Makes the renames in a folder durable (POSIX); nothing to do on Windows.
void SyncFolder(const std::string& folder);
// The process id, for temporary names.
unsigned long ProcessId();
// Files removed when the process is interrupted (Ctrl+C, a terminal closed, a termination
// request) before it ends normally; the last call's list counts.
void RemoveOnInterrupt(const std::vector<std::string>& paths);

// Text to the user: UTF-8 in, as the stream or console expects out.
void WriteOut(std::FILE* stream, std::string_view utf8);
// Whether the stream (stdout or stderr) is a terminal or console a person watches.
bool IsTerminal(std::FILE* stream);
// The program's arguments in UTF-8, without its name (on Windows from the wide command line).
std::vector<std::string> Arguments(int argc, char** argv);

}  // namespace mkplaylist
