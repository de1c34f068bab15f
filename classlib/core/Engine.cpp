#include "core/Engine.h"

#include "core/Finalization.h"

#include <cstdlib>
#include <memory>

#include <engineclient/ErrorStack.h>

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
    const dbe_api* api = platform.load ? platform.load(status) : nullptr;
    if (!api) {
        if (status == DBE_OK)
            status = DBE_E_ENGINE_UNAVAILABLE;
        throw EDBEngineError(engineclient::InitErrorMessage(status), {{status, ""}});
    }
    s->m_loaded = true;
    status = s->m_engine.Start(*api).status;
    if (status != DBE_OK) {
        s.reset();  // unloads what was loaded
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
    m_engine.Close();  // closes the cursors still open too
    if (m_loaded && EnginePlatform().unload)
        EnginePlatform().unload();
}

void TSession::Check(dbe_status status) const {
    if (status != DBE_OK)
        Raise(status);
}

void TSession::Raise(dbe_status status) const { Raise({status, engineclient::TakeErrorStack(Api())}); }

void TSession::Raise(const engineclient::Outcome& failure) {
    std::vector<engineclient::ErrorLine> stack = failure.errors;
    if (stack.empty())
        stack.push_back({failure.status, "", ""});
    // The engine's texts are its own; context may carry file names in the ANSI code page.
    std::vector<EDBEngineError::Entry> entries;
    for (const engineclient::ErrorLine& l : stack)
        entries.push_back({l.code, l.context.empty() ? l.text : l.text + "\r\n" + l.context});
    throw EDBEngineError(engineclient::ErrorMessage(failure.status, stack), std::move(entries));
}
