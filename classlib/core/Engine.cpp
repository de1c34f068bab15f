#include "core/Engine.h"

#include "core/Finalization.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// A plain pointer: the session must not be torn down by a static destructor, which could run
// after the linked engine's own statics are gone.
TSession* g_session = nullptr;

void Wipe(std::string& s) {
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

std::string Hex4(const char* format, unsigned code) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, code & 0xFFFFu);
    return buf;
}

}  // namespace

TEnginePlatform& EnginePlatform() {
    static TEnginePlatform platform = InitialEnginePlatform();
    return platform;
}

std::string EngineInitErrorMessage(dbe_status code) {
    return Hex4("An error occurred while the database engine was being initialised (error $%.4X)",
                code);
}

std::string EngineErrorMessage(dbe_status code, const std::vector<TEngineErrorLine>& lines) {
    std::vector<std::string> out;
    auto add = [&out](const std::string& line) {
        if (!line.empty() && std::find(out.begin(), out.end(), line) == out.end())
            out.push_back(line);
    };
    if (lines.empty() || lines.front().text.empty())
        out.push_back(Hex4("BDE error $%.4x", code));
    for (const TEngineErrorLine& l : lines) {
        add(l.text);
        add(l.context);
    }
    std::string message;
    for (const std::string& l : out) {
        if (!message.empty())
            message += "\r\n";
        message += l;
    }
    return message;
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
        throw EDBEngineError(EngineInitErrorMessage(status), {{status, ""}});
    }
    status = s->m_api->init(DBE_API_VERSION);
    if (status == DBE_OK) {
        s->m_initialised = true;
        status = s->m_api->session_open(&s->m_session);
    }
    if (status != DBE_OK) {
        s.reset();  // stops and unloads what was started
        throw EDBEngineError(EngineInitErrorMessage(status), {{status, ""}});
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
    Wipe(password);
    Check(st);
}

void TSession::Check(dbe_status status) const {
    if (status != DBE_OK)
        Raise(status);
}

void TSession::Raise(dbe_status status) const { throw MakeError(status); }

EDBEngineError TSession::MakeError(dbe_status status) const {
    std::vector<TEngineErrorLine> lines;
    std::vector<EDBEngineError::Entry> entries;
    const uint16_t n = m_api->error_count();
    for (uint16_t i = 0; i < n; ++i) {
        dbe_error_entry e{};
        if (m_api->error_get(i, &e) != DBE_OK)
            break;
        e.text[sizeof e.text - 1] = 0;
        e.context[sizeof e.context - 1] = 0;
        lines.push_back({e.code, e.text, e.context});
    }
    if (lines.empty())
        lines.push_back({status, "", ""});
    // The engine's texts are its own; context may carry file names in the ANSI code page.
    for (const TEngineErrorLine& l : lines)
        entries.push_back({l.code, l.context.empty() ? l.text : l.text + "\r\n" + l.context});
    return EDBEngineError(EngineErrorMessage(lines.front().code ? lines.front().code : status,
                                             lines),
                          std::move(entries));
}

void TSession::AddCursor(dbe_cursor* slot) { m_cursors.push_back(slot); }

void TSession::RemoveCursor(dbe_cursor* slot) {
    m_cursors.erase(std::remove(m_cursors.begin(), m_cursors.end(), slot), m_cursors.end());
}
