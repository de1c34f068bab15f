/*
 * Exercises sessions, databases and table opening against the linked engine, with a few of its
 * calls replaced so that they can be counted or made to fail. CountedApi copies the engine's
 * function table, puts the wrappers in and resets the counters, so each test calls it before
 * Session::Start. The counters and the forced answers are globals which the wrappers read and
 * write. Tables are written into a scratch directory, opened through OpenTable, and judged by the
 * returned status, the counters and the table info read back through the cursor.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <engineclient/Session.h>

#include "OwnWriter.h"
#include "ScratchDir.h"
#include "TableSpec.h"

using engineclient::Cursor;
using engineclient::OpenOutcome;
using engineclient::OpenTable;
using engineclient::Session;
using engineclient::TableRequest;
using test_support::ScratchDir;

namespace {

// The linked engine's function table with counters on the calls a leak or a double close
// shows in.
struct Counted {
    int cursorCloses = 0;
    int exits = 0;
    std::vector<uint32_t> openFlags;  // of each table_open, in order
};
// Global because the entries of the engine's table are plain functions, with no context argument
// that could carry a counter.
Counted g_count;
const dbe_api* g_real = nullptr;
// A nonzero value is answered in place of the engine's; DBE_OK, being zero, lets the call through.
dbe_status g_initAnswer = DBE_OK;
dbe_status g_sessionOpenAnswer = DBE_OK;

// Counts before forwarding, so a close that the engine refuses is counted too.
dbe_status DBE_CALL CountCursorClose(dbe_cursor c) {
    ++g_count.cursorCloses;
    return g_real->cursor_close(c);
}
dbe_status DBE_CALL CountExit() {
    ++g_count.exits;
    return g_real->exit();
}
// A forced failure never reaches the engine, so no exit is owed for it.
dbe_status DBE_CALL Init(uint32_t version) { return g_initAnswer ? g_initAnswer : g_real->init(version); }
// A forced failure here comes after a real init, so an exit is owed.
dbe_status DBE_CALL SessionOpen(dbe_session* out) {
    return g_sessionOpenAnswer ? g_sessionOpenAnswer : g_real->session_open(out);
}
// Notes the flags before the engine answers, so refused attempts are listed along with the one
// that succeeds.
dbe_status DBE_CALL RecordOpen(dbe_database db, const char* name, const char* type, uint32_t flags, dbe_cursor* out) {
    g_count.openFlags.push_back(flags);
    return g_real->table_open(db, name, type, flags, out);
}

const dbe_api& CountedApi() {
    // Static because the reference is used after this function returns, also through
    // session.Api().
    static dbe_api api;
    g_real = dbe_get_api(DBE_API_VERSION);
    // The whole table is copied first, so the entries not replaced below go straight to the
    // engine.
    api = *g_real;
    api.cursor_close = CountCursorClose;
    api.exit = CountExit;
    api.init = Init;
    api.session_open = SessionOpen;
    api.table_open = RecordOpen;
    g_count = {};
    // Forced answers are cleared here, so a test must set them after calling CountedApi, not
    // before.
    g_initAnswer = DBE_OK;
    g_sessionOpenAnswer = DBE_OK;
    return api;
}

// Three keyed rows, Nom 1 to 3, which is the record count the tests look for; an empty password
// writes a table without one.
fixtures::TableSpec Playlist(const std::string& password = {}) {
    fixtures::TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 40}};
    t.keyFields = 1;
    for (int i = 1; i <= 3; ++i)
        t.rows.push_back({fixtures::Int(i), fixtures::Text("Track " + std::to_string(i))});
    t.password = password;
    return t;
}

void Write(const ScratchDir& dir, const fixtures::TableSpec& t, bool writeProtected = false) {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(fixtures::WriteOwnTable(dir / "PL.DB", t));
    if (writeProtected) {
        // header byte 0x38: the table's write-protect flag
        std::fstream f(dir / "PL.DB", std::ios::in | std::ios::out | std::ios::binary);
        // Opening for both reading and writing keeps the file's contents, so just this one byte
        // changes.
        f.seekp(0x38);
        f.put('\x01');
    }
}

uint32_t Records(const dbe_api& api, const Cursor& c) {
    dbe_table_info info{};
    EXPECT_EQ(api.cursor_table_info(c.Handle(), &info), DBE_OK);
    return info.record_count;
}

}  // namespace

// The prompt is asked until a password opens the table or it cancels; what a cancel reports is
// the engine's last answer. A password over the engine's limit never reaches it: the table's
// password here is 255 bytes, so one byte more cut to the limit would open it.
TEST(EngineClientOpenTable, AsksForPasswordsUntilOneFitsOrTheAskingIsCancelled) {
    const std::string longest(DBE_PASSWORD_MAX, 'k');
    const std::string tooLong = longest + "k";
    struct Case {
        const char* name;
        std::string tablePassword;
        std::vector<std::string> answers;  // then the prompt cancels
        bool noPrompt;
        dbe_status expected;
        // Counts the cancelling call as well: one wrong answer and then a cancel makes 2.
        int asked;
    };
    // The two cancelled outcomes differ by whether a password was tried: with none the status
    // stays DBE_E_INSUFFICIENT_RIGHTS, after "wrong" it is DBE_E_WRONG_PASSWORD. The entry
    // "tajna-7" also shows that case matters.
    const Case cases[] = {
        {"no password wanted", "", {}, false, DBE_OK, 0},
        {"right password", "Tajna-7", {"Tajna-7"}, false, DBE_OK, 1},
        {"wrong then right", "Tajna-7", {"tajna-7", "Tajna-7"}, false, DBE_OK, 2},
        {"an empty entry asks again", "Tajna-7", {"", "Tajna-7"}, false, DBE_OK, 2},
        {"cancelled at once", "Tajna-7", {}, false, DBE_E_INSUFFICIENT_RIGHTS, 1},
        {"no prompt", "Tajna-7", {}, true, DBE_E_INSUFFICIENT_RIGHTS, 0},
        {"wrong then cancelled", "Tajna-7", {"wrong"}, false, DBE_E_WRONG_PASSWORD, 2},
        {"the longest password", longest, {longest}, false, DBE_OK, 1},
        {"too long then cancelled", longest, {tooLong}, false, DBE_E_WRONG_PASSWORD, 2},
        {"too long then right", longest, {tooLong, longest}, false, DBE_OK, 2},
        {"too long on a table without one", "", {tooLong}, false, DBE_OK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the session and the cursor, so it is destroyed after both of them.
        ScratchDir dir("client");
        Write(dir, Playlist(c.tablePassword));
        Session session;
        ASSERT_TRUE(session.Start(CountedApi()).Ok());
        // A copy, since the prompt below uses the answers up from the front and the cases are
        // const.
        std::vector<std::string> answers = c.answers;
        int asked = 0;
        const engineclient::PasswordPrompt prompt = [&](std::string& password) {
            ++asked;
            if (answers.empty())
                return false;
            password = answers.front();
            answers.erase(answers.begin());
            return true;
        };
        Cursor cursor;
        const OpenOutcome o = OpenTable(session, {dir.path(), "PL.DB", nullptr, DBE_OPEN_READ_ONLY},
                                        c.noPrompt ? nullptr : prompt, cursor);
        EXPECT_EQ(o.status, c.expected);
        EXPECT_EQ(asked, c.asked);
        // This flag reports a fallback to reading, not the mode that was asked for, so it stays
        // false although the open is read-only.
        EXPECT_FALSE(o.readOnly);
        if (c.expected == DBE_OK) {
            ASSERT_TRUE(cursor);
            EXPECT_TRUE(o.errors.empty());
            EXPECT_EQ(Records(session.Api(), cursor), 3u);
        } else {
            EXPECT_FALSE(cursor);
            ASSERT_FALSE(o.errors.empty());
            // The first line must match the status even in the too-long case, where the last
            // password never reached the engine.
            EXPECT_EQ(o.errors.front().code, c.expected);
            EXPECT_EQ(o.errors.front().text, session.Api().status_text(c.expected));
        }
    }
}

// Read/write is asked; a table the engine can only read opens again for reading (the engine
// asks for the password first).
TEST(EngineClientOpenTable, ReopensForReadingWhenTheTableCanOnlyBeRead) {
    struct Case {
        const char* name;
        bool writeProtected;
        std::string password;
        uint32_t flags;
        std::vector<uint32_t> opens;
        bool readOnly;
    };
    const uint32_t ro = DBE_OPEN_READ_ONLY;
    // In the last case the first open, with flags 0, lacks the password; the second has it but
    // cannot write; the third asks for reading and succeeds, hence {0, 0, ro}.
    const Case cases[] = {
        {"writable", false, "", 0, {0}, false},
        {"write-protected", true, "", 0, {0, ro}, true},
        {"read-only asked", true, "", ro, {ro}, false},
        {"write-protected with a password", true, "Tajna-7", 0, {0, 0, ro}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("client");
        Write(dir, Playlist(c.password), c.writeProtected);
        Session session;
        ASSERT_TRUE(session.Start(CountedApi()).Ok());
        Cursor cursor;
        // The prompt hands over the table's password, and by returning false for an empty one it
        // cancels instead of being asked forever.
        const OpenOutcome o = OpenTable(
            session, {dir.path(), "PL.DB", nullptr, c.flags},
            [&](std::string& password) { return password = c.password, !password.empty(); }, cursor);
        ASSERT_EQ(o.status, DBE_OK);
        EXPECT_EQ(o.readOnly, c.readOnly);
        EXPECT_EQ(g_count.openFlags, c.opens);
        dbe_table_info info{};
        ASSERT_EQ(session.Api().cursor_table_info(cursor.Handle(), &info), DBE_OK);
        // Follows the table's write protection, so "read-only asked" expects 1 here while
        // o.readOnly is false.
        EXPECT_EQ(info.read_only, c.writeProtected ? 1 : 0);
    }
}

TEST(EngineClientOpenTable, FailureCarriesTheEngineErrorStack) {
    ScratchDir dir("client");
    Session session;
    ASSERT_TRUE(session.Start(CountedApi()).Ok());
    Cursor cursor;
    // The folder exists and is empty, so the table alone is missing.
    const OpenOutcome missing = OpenTable(session, {dir.path(), "NONE.DB", nullptr, 0}, nullptr, cursor);
    EXPECT_EQ(missing.status, DBE_E_NO_SUCH_TABLE);
    ASSERT_FALSE(missing.errors.empty());
    EXPECT_EQ(missing.errors.front().code, DBE_E_NO_SUCH_TABLE);
    // The file name may stand in any line of the stack, so the test does not depend on its
    // position.
    bool named = false;
    for (const engineclient::ErrorLine& l : missing.errors)
        named = named || l.context.find("NONE.DB") != std::string::npos;
    EXPECT_TRUE(named) << engineclient::ErrorMessage(missing.status, missing.errors);

    // Here the folder itself is missing; the exact status is left open, but it must be a failure
    // that brings error lines.
    const OpenOutcome noFolder =
        OpenTable(session, {dir / "no-such-folder", "PL.DB", nullptr, 0}, nullptr, cursor);
    EXPECT_NE(noFolder.status, DBE_OK);
    EXPECT_FALSE(noFolder.errors.empty());
    EXPECT_FALSE(cursor);
}

// Each owner closes what it holds once; a cursor left after its session ended was closed by
// the engine with the session and is only forgotten (the engine may be gone by then).
TEST(EngineClientSession, OwnersCloseOnceAndCursorsDieWithTheirSession) {
    ScratchDir dir("client");
    Write(dir, Playlist());
    const dbe_api& api = CountedApi();
    {
        Session session;
        ASSERT_TRUE(session.Start(api).Ok());
        Cursor first;
        ASSERT_TRUE(OpenTable(session, {dir.path(), "PL.DB", nullptr, 0}, nullptr, first).Ok());
        Cursor moved = std::move(first);
        EXPECT_FALSE(first);
        ASSERT_TRUE(moved);
        // The second Close finds the cursor already empty and must not reach the engine, so the
        // count stays at 1.
        moved.Close();
        moved.Close();
        EXPECT_EQ(g_count.cursorCloses, 1);

        Cursor left;
        ASSERT_TRUE(OpenTable(session, {dir.path(), "PL.DB", nullptr, 0}, nullptr, left).Ok());
        // Keeps the raw handle so that the engine can be asked about it once the session is gone.
        const dbe_cursor handle = left.Handle();
        Session owner = std::move(session);  // the cursor stays with the session it moved to
        EXPECT_FALSE(session);
        EXPECT_EQ(Records(owner.Api(), left), 3u);
        // Closing the moved-from session must do nothing; an exit here would stop the engine under
        // owner and the open cursor.
        session.Close();
        EXPECT_EQ(g_count.exits, 0);
        owner.Close();
        EXPECT_EQ(g_count.exits, 1);
        // The engine has to run again before it can judge the old handle. This init and the exit
        // below go through g_real, past the counters, so exits stays at 1.
        ASSERT_EQ(g_real->init(DBE_API_VERSION), DBE_OK);
        EXPECT_EQ(g_real->cursor_table_info(handle, nullptr), DBE_E_INVALID_HANDLE);
        ASSERT_EQ(g_real->exit(), DBE_OK);
        // `left` goes out of scope after its session: no close reaches the engine
    }
    // Checked outside the block, after the destructors have run, so a second close or exit made by
    // one of them would show.
    EXPECT_EQ(g_count.cursorCloses, 1);
    EXPECT_EQ(g_count.exits, 1);
}

TEST(EngineClientSession, DatabasesAreKeptByDirectory) {
    ScratchDir a("client"), b("client");
    Session session;
    ASSERT_TRUE(session.Start(CountedApi()).Ok());
    // Asking twice for one directory must give the same handle, while two scratch directories made
    // with the same prefix must not share one.
    dbe_database first = nullptr, again = nullptr, other = nullptr;
    ASSERT_TRUE(session.Database(a.path(), first).Ok());
    ASSERT_TRUE(session.Database(a.path(), again).Ok());
    ASSERT_TRUE(session.Database(b.path(), other).Ok());
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
}

// A start that fails leaves nothing running: the engine is stopped again when it was started.
TEST(EngineClientSession, FailedStartStopsWhatItStarted) {
    struct Case {
        const char* name;
        dbe_status init, sessionOpen;
        int exits;
    };
    const Case cases[] = {
        {"engine does not start", DBE_E_VERSION_MISMATCH, DBE_OK, 0},
        {"no session", DBE_OK, DBE_E_OUT_OF_MEMORY, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dbe_api& api = CountedApi();
        // Set after CountedApi, which resets both answers.
        g_initAnswer = c.init;
        g_sessionOpenAnswer = c.sessionOpen;
        Session session;
        const engineclient::Outcome o = session.Start(api);
        // The status is that of the first step to fail: init's if it is nonzero, otherwise that of
        // the session open.
        EXPECT_EQ(o.status, c.init ? c.init : c.sessionOpen);
        EXPECT_FALSE(session);
        // Closing after a failed start must not add an exit: the "no session" case stays at 1, the
        // other at 0.
        session.Close();
        EXPECT_EQ(g_count.exits, c.exits);
    }
}

TEST(EngineClientSession, PasswordOverTheLimitIsRefusedAndWiped) {
    Session session;
    ASSERT_TRUE(session.Start(CountedApi()).Ok());
    // Exactly at the limit is accepted and one byte more is refused, yet the caller's string is
    // emptied both times.
    std::string longest(DBE_PASSWORD_MAX, 'p');
    EXPECT_TRUE(session.AddPassword(longest).Ok());
    EXPECT_TRUE(longest.empty());
    std::string tooLong(DBE_PASSWORD_MAX + 1, 'p');
    const engineclient::Outcome o = session.AddPassword(tooLong);
    // AddPassword reports an invalid argument, whereas OpenTable reports a too-long entry as a
    // wrong password.
    EXPECT_EQ(o.status, DBE_E_INVALID_ARGUMENT);
    EXPECT_TRUE(tooLong.empty());
}
