// The engine as its clients hold it: a started engine with one session, the cursors opened in
// it, and the one way a client opens a table (OpenTable). Each owner closes what it holds; a
// cursor whose session has ended is already closed (ending a session closes its cursors) and
// is only forgotten.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <dbengine/dbengine.h>

#include "engineclient/ErrorStack.h"

namespace engineclient {

// What an engine call left: its status and, after a failure, the error stack as it stood
// right after the failed call.
struct Outcome {
    dbe_status status = DBE_OK;
    std::vector<ErrorLine> errors;
    bool Ok() const { return status == DBE_OK; }
};

class Cursor;

class Session {
public:
    Session() = default;
    ~Session() { Close(); }
    Session(Session&& other) noexcept { *this = std::move(other); }
    Session& operator=(Session&& other) noexcept;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Starts the engine (each start is counted by the engine) and opens a session on it. On a
    // failure the session stays empty and whatever was started is stopped again.
    Outcome Start(const dbe_api& api);
    // Closes the databases and the session (which closes its cursors and wipes its passwords)
    // and stops the engine. Nothing when empty.
    void Close() noexcept;

    explicit operator bool() const { return m_live != nullptr; }
    const dbe_api& Api() const { return *m_live->api; }
    dbe_session Handle() const { return m_session; }

    // The standard database whose directory is `directory` ("" = the process's current
    // directory), opened on first use and kept until the session ends.
    Outcome Database(const std::string& directory, dbe_database& out);
    // Hands a password to the session and wipes the caller's copy. One longer than the engine
    // takes (DBE_PASSWORD_MAX) is not handed over and answers DBE_E_INVALID_ARGUMENT.
    Outcome AddPassword(std::string& password);

private:
    friend class Cursor;
    // Shared with the session's cursors: null once the session has ended.
    struct Live {
        const dbe_api* api = nullptr;
    };
    std::shared_ptr<Live> m_live;
    bool m_started = false;
    dbe_session m_session = nullptr;
    std::vector<std::pair<std::string, dbe_database>> m_databases;
};

// One open table of a session. Closing it after its session has ended does nothing.
class Cursor {
public:
    Cursor() = default;
    Cursor(const Session& session, dbe_cursor handle) : m_live(session.m_live), m_handle(handle) {}
    ~Cursor() { Close(); }
    Cursor(Cursor&& other) noexcept { *this = std::move(other); }
    Cursor& operator=(Cursor&& other) noexcept;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    void Close() noexcept;
    dbe_cursor Handle() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    std::shared_ptr<Session::Live> m_live;
    dbe_cursor m_handle = nullptr;
};

struct TableRequest {
    std::string directory;         // of the standard database the table is opened in
    std::string name;              // the table's file name, bare or with a directory
    const char* driver = nullptr;  // DriverName(...); null: from the name's extension
    uint32_t flags = 0;            // DBE_OPEN_*
};

// Asks for a table password; false when the asking is cancelled. The callee wipes its own
// copies; OpenTable wipes `password` once it has been handed over.
using PasswordPrompt = std::function<bool(std::string& password)>;

struct OpenOutcome : Outcome {
    bool readOnly = false;  // read/write was asked, the engine answered read-only: opened for reading
};

// Opens a table in the session: when read/write is asked and the engine answers that the table
// is read-only, opens it again for reading only; when the table wants a password (none of the
// session's opens it), asks `prompt` and tries again with the password given, until one fits
// or the asking is cancelled (a null prompt cancels at once); an empty entry asks again. A
// password longer than the engine takes opens nothing: it is dropped as a wrong one would be,
// and a later "needs a password" answer is reported as a wrong password. The failure reported
// is the engine's last answer.
OpenOutcome OpenTable(Session& session, const TableRequest& request, const PasswordPrompt& prompt, Cursor& out);

}  // namespace engineclient
