// Access to the database engine: its function table, the default session, and the turning of
// engine failures into EDBEngineError.
//
// The engine is reached only through a dbe_api function table. Natively the table comes from
// the statically linked engine; on Windows the class library's Windows part loads
// dbengine.dll on first use (LoadLibrary/GetProcAddress), once the library's start-up has
// handed its hooks to EnginePlatform(). The platform part also supplies the
// password prompt and the code page conversion; tests replace any of these hooks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <dbengine/dbengine.h>

#include "core/Exceptions.h"

struct TEnginePlatform {
    // Loads the engine and returns its function table; null with `status` set when it cannot.
    const dbe_api* (*load)(dbe_status& status) = nullptr;
    // Releases what load took (called once the engine has been shut down).
    void (*unload)() = nullptr;
    // Asks the user for a table password (modal); false when cancelled. The callee wipes its
    // own copies; the caller wipes `password` after handing it to the engine.
    bool (*askPassword)(std::string& password) = nullptr;
    // Text of the table's code page -> the program's ANSI code page.
    std::string (*toAnsi)(std::string_view text, unsigned codePage) = nullptr;
    // The program's ANSI code page for text handed to the engine (0: same as the table's).
    unsigned (*ansiCodePage)() = nullptr;
};

// The hooks in force. Natively they start as the linked engine's (EnginePlatform_posix.cpp); a Windows
// program is handed the Windows part's at library start-up, and until then has no engine.
TEnginePlatform& EnginePlatform();
TEnginePlatform InitialEnginePlatform();

// The engine's default session: started on first use (the engine is loaded and initialised),
// ended at process exit, or by Shutdown().
class TSession {
public:
    // The running default session, started if needed. Raises EDBEngineError with the
    // initialisation message when the engine cannot be loaded or started.
    static TSession& Default();
    static bool Running();
    // Closes every cursor still open, the databases and the session, stops and unloads the
    // engine. Safe to call when not running.
    static void Shutdown() noexcept;

    const dbe_api& Api() const { return *m_api; }
    dbe_session Handle() const { return m_session; }
    // The database for a name: the standard database for "" (made on first use, directory from
    // the empty name = the current directory; it stays open until the session ends); any other
    // name is taken as a directory.
    dbe_database Database(const std::string& name);
    // Hands a password to the session's list and wipes the caller's copy.
    void AddPassword(std::string& password);

    // Raises EDBEngineError for a failed status, from the engine's error stack.
    void Check(dbe_status status) const;
    [[noreturn]] void Raise(dbe_status status) const;
    EDBEngineError MakeError(dbe_status status) const;

    // Cursors are registered so that Shutdown can close them before the engine goes away.
    void AddCursor(dbe_cursor* slot);
    void RemoveCursor(dbe_cursor* slot);

    ~TSession();

private:
    TSession() = default;
    const dbe_api* m_api = nullptr;
    bool m_initialised = false;
    dbe_session m_session = nullptr;
    std::vector<std::pair<std::string, dbe_database>> m_databases;
    std::vector<dbe_cursor*> m_cursors;
};
