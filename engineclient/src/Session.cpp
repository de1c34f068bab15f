/*
 * Session and Cursor own engine handles and are tied by one shared Live record, through which a
 * cursor learns that its session has ended. OpenTable gets a database from the session's cache,
 * then repeats table_open, falling back to read-only or adding a password between tries, until it
 * has a cursor or a final error. Api, Database and AddPassword dereference m_live, so they need a
 * started session.
 */
#include "engineclient/Session.h"

#include "engineclient/Secret.h"

namespace engineclient {

namespace {

Outcome Failed(const dbe_api& api, dbe_status status) { return {status, TakeErrorStack(api)}; }

}  // namespace

Session& Session::operator=(Session&& other) noexcept {
    if (this != &other) {
        Close();
        // Cursors share this same record, so they stay usable when their session moves to another
        // object.
        m_live = std::move(other.m_live);
        m_started = std::exchange(other.m_started, false);
        m_session = std::exchange(other.m_session, nullptr);
        m_databases = std::move(other.m_databases);
        other.m_databases.clear();
    }
    return *this;
}

Outcome Session::Start(const dbe_api& api) {
    Close();
    // Set before init because Close returns at once without it and could not undo a partial start.
    m_live = std::make_shared<Live>();
    m_live->api = &api;
    dbe_status st = api.init(DBE_API_VERSION);
    if (st == DBE_OK) {
        // Set only after init succeeded, so that Close matches each counted start with one exit.
        m_started = true;
        st = api.session_open(&m_session);
    }
    if (st == DBE_OK)
        return {};
    // Taken before Close, whose engine calls would clear the stack.
    Outcome failure = Failed(api, st);
    Close();
    return failure;
}

void Session::Close() noexcept {
    if (!m_live)
        return;
    const dbe_api& api = *m_live->api;
    for (auto& [name, db] : m_databases)
        (void)api.database_close(db);
    m_databases.clear();
    if (m_session)
        (void)api.session_close(m_session);
    m_session = nullptr;
    if (m_started)
        (void)api.exit();
    m_started = false;
    // Written into the shared record because resetting m_live alone would leave the cursors a
    // usable api pointer.
    m_live->api = nullptr;  // the cursors of this session are closed now
    m_live.reset();
}

Outcome Session::Database(const std::string& directory, dbe_database& out) {
    out = nullptr;
    // Names are compared byte for byte, so two spellings of one directory get a database each.
    for (auto& [name, db] : m_databases) {
        if (name == directory) {
            out = db;
            return {};
        }
    }
    const dbe_api& api = Api();
    dbe_database db = nullptr;
    dbe_status st = api.database_open(m_session, nullptr, 0, &db);
    if (st != DBE_OK)
        return Failed(api, st);
    st = api.database_set_directory(db, directory.c_str());
    if (st != DBE_OK) {
        Outcome failure = Failed(api, st);
        (void)api.database_close(db);
        return failure;
    }
    // Cached only once its directory is set, so a later lookup cannot find a half-prepared
    // database.
    m_databases.emplace_back(directory, db);
    out = db;
    return {};
}

Outcome Session::AddPassword(std::string& password) {
    const dbe_api& api = Api();
    if (password.size() > DBE_PASSWORD_MAX) {
        Wipe(password);
        // No engine call was made, so the error entry is built by hand.
        return {DBE_E_INVALID_ARGUMENT, {{DBE_E_INVALID_ARGUMENT, api.status_text(DBE_E_INVALID_ARGUMENT), ""}}};
    }
    const dbe_status st = api.session_add_password(m_session, password.c_str());
    Wipe(password);
    return st == DBE_OK ? Outcome{} : Failed(api, st);
}

Cursor& Cursor::operator=(Cursor&& other) noexcept {
    if (this != &other) {
        Close();
        m_live = std::move(other.m_live);
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

// The handle is dropped whether or not the engine is called, which makes a second Close harmless.
void Cursor::Close() noexcept {
    if (m_handle && m_live && m_live->api)
        (void)m_live->api->cursor_close(m_handle);
    m_handle = nullptr;
    m_live.reset();
}

OpenOutcome OpenTable(Session& session, const TableRequest& request, const PasswordPrompt& prompt, Cursor& out) {
    // Closed up front, so `out` is empty after any failure.
    out.Close();
    OpenOutcome result;
    dbe_database db = nullptr;
    if (Outcome o = session.Database(request.directory, db); !o.Ok()) {
        static_cast<Outcome&>(result) = std::move(o);
        return result;
    }
    const dbe_api& api = session.Api();
    uint32_t flags = request.flags;
    bool tooLongGiven = false;
    for (;;) {
        dbe_cursor handle = nullptr;
        const dbe_status st = api.table_open(db, request.name.c_str(), request.driver, flags, &handle);
        if (st == DBE_OK) {
            out = Cursor(session, handle);
            result.status = DBE_OK;
            result.errors.clear();
            return result;
        }
        // The flag set here stays for later tries, so this branch runs at most once, and a
        // password asked for afterwards opens the table read-only.
        if (st == DBE_E_READ_ONLY && !(flags & DBE_OPEN_READ_ONLY)) {
            flags |= DBE_OPEN_READ_ONLY;
            result.readOnly = true;
            continue;
        }
        // Taken before the prompt: it is what a cancel reports.
        static_cast<Outcome&>(result) = Failed(api, st);
        if (st != DBE_E_INSUFFICIENT_RIGHTS && st != DBE_E_WRONG_PASSWORD)
            return result;
        if (tooLongGiven && st == DBE_E_INSUFFICIENT_RIGHTS) {
            // The engine never saw that password; to the user it was a wrong one.
            result.status = DBE_E_WRONG_PASSWORD;
            // The entries change along with the status because FailureCode and MessageLines prefer
            // the first entry's code and text.
            for (ErrorLine& l : result.errors) {
                if (l.code == DBE_E_INSUFFICIENT_RIGHTS) {
                    l.code = DBE_E_WRONG_PASSWORD;
                    l.text = api.status_text(DBE_E_WRONG_PASSWORD);
                }
            }
        }
        std::string password;
        if (!prompt || !prompt(password)) {
            Wipe(password);
            return result;
        }
        // AddPassword has the same limit, but its failure would end the loop; checked here, the
        // user is asked again.
        if (password.size() > DBE_PASSWORD_MAX) {
            Wipe(password);
            tooLongGiven = true;
            continue;
        }
        // The next table_open fails for want of a password again, which leads back to the prompt.
        if (password.empty())
            continue;
        if (Outcome o = session.AddPassword(password); !o.Ok()) {
            static_cast<Outcome&>(result) = std::move(o);
            return result;
        }
    }
}

}  // namespace engineclient
