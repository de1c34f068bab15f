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
#include <engineclient/Session.h>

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
    // Ends the session (which closes every cursor still open and the databases), stops and
    // unloads the engine. Safe to call when not running.
    static void Shutdown() noexcept;

    const dbe_api& Api() const { return m_engine.Api(); }
    engineclient::Session& Engine() { return m_engine; }

    // Raises EDBEngineError for a failed status, from the engine's error stack.
    void Check(dbe_status status) const;
    [[noreturn]] void Raise(dbe_status status) const;
    // Raises EDBEngineError for a failure whose error stack was taken already.
    [[noreturn]] static void Raise(const engineclient::Outcome& failure);

    ~TSession();

private:
    TSession() = default;
    bool m_loaded = false;  // the platform's load succeeded: unload when done
    engineclient::Session m_engine;
};
