#include "core/Engine.h"

#include "core/Finalization.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <engineclient/ErrorStack.h>
#include <engineclient/Secret.h>

namespace {

// A plain pointer: the session must not be torn down by a static destructor, which could run
// after the linked engine's own statics are gone.
TSession* g_session = nullptr;

}  // namespace

TEnginePlatform& EnginePlatform() {
    static TEnginePlatform platform = InitialEnginePlatform();
    return platform;
}

bool TSession::Running() { return g_session != nullptr; }

TSession& TSession::Default() {
    if (g_session)
        return *g_session;
    std::unique_ptr<TSession> s(new TSession());
    TEnginePlatform& platform = EnginePlatform();
    dbe_status status = DBE_E_ENGINE_UNAVAILABLE;
    s->m_api = platform.load ? platform.load(status) : nullptr;
    if (!s->m_api) {
        if (status == DBE_OK)
            status = DBE_E_ENGINE_UNAVAILABLE;
        throw EDBEngineError(engineclient::InitErrorMessage(status), {{status, ""}});
    }
    status = s->m_api->init(DBE_API_VERSION);
    if (status == DBE_OK) {
        s->m_initialised = true;
        status = s->m_api->session_open(&s->m_session);
    }
    if (status != DBE_OK) {
        s.reset();  // stops and unloads what was started
        throw EDBEngineError(engineclient::InitErrorMessage(status), {{status, ""}});
    }
    // Ended by the library's own shutdown (before the application object goes), else at exit;
    // registered only now, after the engine's statics exist, so it runs before they go.
    static const bool registered = [] {
        finalization::Add([] { TSession::Shutdown(); });
        std::atexit([] { TSession::Shutdown(); });
        return true;
    }();
    (void)registered;
    g_session = s.release();
    return *g_session;
}

void TSession::Shutdown() noexcept {
    TSession* s = g_session;
    g_session = nullptr;
    delete s;
}

TSession::~TSession() {
    if (m_api) {
        for (dbe_cursor* c : m_cursors) {
            if (*c)
                (void)m_api->cursor_close(*c);
            *c = nullptr;
        }
        for (auto& [name, db] : m_databases)
            (void)m_api->database_close(db);
        if (m_session)
            (void)m_api->session_close(m_session);  // also wipes the session's passwords
        if (m_initialised)
            (void)m_api->exit();
        if (EnginePlatform().unload)
            EnginePlatform().unload();
    }
}

dbe_database TSession::Database(const std::string& name) {
    for (auto& [n, db] : m_databases)
        if (n == name)
            return db;
    // A temporary database: the standard one, no alias, directory from the name.
    dbe_database db = nullptr;
    Check(m_api->database_open(m_session, nullptr, 0, &db));
    dbe_status st = m_api->database_set_directory(db, name.c_str());
    if (st != DBE_OK) {
        EDBEngineError e = MakeError(st);
        (void)m_api->database_close(db);
        throw e;
    }
    m_databases.emplace_back(name, db);
    return db;
}

void TSession::AddPassword(std::string& password) {
    dbe_status st = m_api->session_add_password(m_session, password.c_str());
    engineclient::Wipe(password);
    Check(st);
}

void TSession::Check(dbe_status status) const {
    if (status != DBE_OK)
        Raise(status);
}

void TSession::Raise(dbe_status status) const { throw MakeError(status); }

EDBEngineError TSession::MakeError(dbe_status status) const {
    std::vector<engineclient::ErrorLine> stack = engineclient::TakeErrorStack(*m_api);
    if (stack.empty())
        stack.push_back({status, "", ""});
    // The engine's texts are its own; context may carry file names in the ANSI code page.
    std::vector<EDBEngineError::Entry> entries;
    for (const engineclient::ErrorLine& l : stack)
        entries.push_back({l.code, l.context.empty() ? l.text : l.text + "\r\n" + l.context});
    return EDBEngineError(engineclient::ErrorMessage(status, stack), std::move(entries));
}

void TSession::AddCursor(dbe_cursor* slot) { m_cursors.push_back(slot); }

void TSession::RemoveCursor(dbe_cursor* slot) {
    m_cursors.erase(std::remove(m_cursors.begin(), m_cursors.end(), slot), m_cursors.end());
}
