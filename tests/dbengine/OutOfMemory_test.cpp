// Running out of memory anywhere inside an engine call: this program's allocator fails the Nth
// allocation, for N = 0, 1, 2, ... until an operation gets through. Every failure must come
// back as DBE_E_OUT_OF_MEMORY naming the call, keep no memory, and leave the session able to
// run the same operation again. Its own program, since it replaces operator new.
#include <dbengine/dbengine.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <execinfo.h>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "EngineRig.h"
#include "OwnWriter.h"
#include "PxlibWriter.h"

namespace {

long g_countdown = -1;         // allocations left before the one that fails; -1 = none fails
bool g_failWithOther = false;  // fail with another exception than std::bad_alloc
long g_live = 0;               // blocks allocated and not freed

// The test looks at the countdown before decrementing it. Starting from 2, two allocations succeed
// and the third finds 0, fails and leaves -1. The fault thus fires once and disarms itself, so
// allocations made while the exception unwinds go through, and Sweep can tell from the -1 that it
// fired.
void* Allocate(size_t n) {
    if (g_countdown >= 0 && g_countdown-- == 0) {
        // With OOM_TRACE set in the environment, the call stack of the failing allocation goes to
        // standard error. backtrace_symbols_fd writes straight to the descriptor instead of
        // returning allocated strings.
        if (getenv("OOM_TRACE")) {
            void* b[30];
            int k = backtrace(b, 30);
            backtrace_symbols_fd(b, k, 2);
        }
        // Building this exception may itself allocate for its message. The countdown is already -1
        // here, so that allocation is not failed in turn.
        if (g_failWithOther) throw std::runtime_error("injected fault");
        throw std::bad_alloc();
    }
    // malloc(0) may return null, but operator new has to return a non-null pointer even for size
    // 0, so one byte is requested.
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    ++g_live;
    return p;
}

void Release(void* p) {
    // Deleting null is legal and matches no allocation; counting it would push g_live below the
    // true number of blocks.
    if (!p) return;
    --g_live;
    std::free(p);
}

}  // namespace

// Replacing the global operators puts ordinary new and delete expressions in the program through
// Allocate and Release. The two must stay paired: a block that bypasses either one upsets g_live,
// and with it the leak checks in Sweep.
void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
// Callers of this form expect null on failure. Whatever Allocate throws must be caught here, the
// runtime_error included, because an exception leaving a noexcept function terminates the program.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

using namespace enginetest;

namespace {

// One operation through the C interface; it closes what it opened, whatever happens, and
// checks what it read. Returns the first failure's status.
using Operation = std::function<dbe_status(Engine&)>;

// The first failure's entries, kept before later calls (closing) clear the stack.
dbe_error_entry g_failure[2];
// Zero also means that nothing has been noted yet in this run, so Sweep resets it before arming
// each one.
uint16_t g_failureEntries = 0;

// Hands the status through unchanged, so a call can be wrapped in place. It has to run before any
// further engine call, and later failures don't overwrite the first. An entry that can't be
// fetched is zeroed, so Sweep never compares one left over from an earlier run.
dbe_status Noted(dbe_status st) {
    if (st != DBE_OK && g_failureEntries == 0) {
        g_failureEntries = dbe_error_count();
        for (uint16_t i = 0; i < 2; ++i)
            if (dbe_error_get(i, &g_failure[i]) != DBE_OK) g_failure[i] = dbe_error_entry{};
    }
    return st;
}

struct SweepResult {
    long failures = 0;  // allocations failed, one per run
};

// Runs `op` with allocation N failing, N = 0, 1, ... until it succeeds untouched.
SweepResult Sweep(Engine& e, const Operation& op) {
    SweepResult r;
    // Once unarmed first: lazily built tables and grown handle storage are no leak.
    EXPECT_EQ(op(e), DBE_OK) << ErrorStack();
    EXPECT_EQ(op(e), DBE_OK) << ErrorStack();
    // The upper bound ends the sweep even if the operation never gets through. If an operation
    // makes 12 allocations, N = 0 to 11 each fail one, N = 12 ends with the countdown at 0, and
    // failures is 12.
    for (long n = 0; n < 100000; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        // Taken after SCOPED_TRACE, whose message is allocated too and lives until the end of the
        // round. Counted the other way round, it would look like a leak.
        const long live = g_live;
        g_failureEntries = 0;
        g_countdown = n;
        const dbe_status st = op(e);
        // Must be read before the reset below, which would make every run look as if the fault had
        // fired. The reset in turn has to come before the checks, since building their messages
        // allocates.
        const bool fired = g_countdown < 0;
        g_countdown = -1;
        if (!fired) {
            EXPECT_EQ(st, DBE_OK) << ErrorStack();
            break;
        }
        ++r.failures;
        EXPECT_EQ(st, DBE_E_OUT_OF_MEMORY) << ErrorStack();
        // Two entries are expected: the error itself, then the context naming the interface
        // function. The rfind from position 0 below is a starts-with test.
        EXPECT_EQ(g_failureEntries, 2);
        EXPECT_EQ(g_failure[0].code, DBE_E_OUT_OF_MEMORY);
        EXPECT_EQ(std::string(g_failure[1].context).rfind("Function: dbe_", 0), 0u) << g_failure[1].context;
        EXPECT_EQ(g_live, live) << "blocks kept after the failure";
        // The session still works, and the operation keeps nothing either.
        EXPECT_EQ(op(e), DBE_OK) << ErrorStack();
        EXPECT_EQ(g_live, live) << "blocks kept after the run that followed";
        // One bad round is enough, as later ones would mostly repeat its report. HasFailure covers
        // the whole test, so a failure in an earlier sweep also stops this one after its first
        // round.
        if (::testing::Test::HasFailure()) break;
    }
    std::printf("  %ld allocations failed in turn\n", r.failures);
    return r;
}

// Nom equals the record's position, which ScanAll relies on. Days stop at 28, so each date exists
// in any month. Record 2500 gets "Track 2500", length 100 and 9 May 2020.
fixtures::TableSpec Keyed(int count) {
    fixtures::TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 40}, {"Len", 'S'}, {"Added", 'D'}};
    t.keyFields = 1;
    for (int i = 1; i <= count; ++i)
        t.rows.push_back({fixtures::Int(i), fixtures::Text("Track " + std::to_string(i)),
                          fixtures::Int(i % 300), fixtures::Date(2020, 1 + i % 12, 1 + i % 28)});
    return t;
}

// Opens NAME, runs `body` on the cursor (again when it failed: the cursor must still work),
// closes it.
dbe_status WithCursor(Engine& e, const char* name, const std::function<dbe_status(dbe_cursor)>& body) {
    dbe_cursor c = nullptr;
    dbe_status st = Noted(e.Open(name, c));
    if (st != DBE_OK) return st;
    st = Noted(body(c));
    // The body is repeated only once the fault has fired, since a countdown still running could
    // hit the repeat as well. Its result doesn't replace st: Sweep must still see the first
    // failure.
    if (st != DBE_OK && g_countdown < 0) {
        EXPECT_EQ(body(c), DBE_OK) << "the same cursor after the failure: " << ErrorStack();
    }
    // Closing comes after Noted because it clears the error stack, and it has to succeed even when
    // the body failed.
    EXPECT_EQ(dbe_cursor_close(c), DBE_OK);
    return st;
}

// Reads the key, a text and a date from each record. A failing status is returned without a test
// failure, because it may be the injected one and Sweep judges it. The table must not be empty, as
// dbe_cursor_first then reports an error.
dbe_status ScanAll(dbe_cursor c, int expected) {
    dbe_status st = dbe_cursor_first(c);
    int count = 0;
    char text[64];
    while (st == DBE_OK) {
        ++count;
        dbe_value v;
        if ((st = dbe_cursor_value(c, 1, &v)) != DBE_OK) return st;
        EXPECT_EQ(v.integer, count);
        if ((st = dbe_cursor_text(c, 2, text, sizeof text, nullptr, nullptr)) != DBE_OK) return st;
        if ((st = dbe_cursor_text(c, 4, text, sizeof text, nullptr, nullptr)) != DBE_OK) return st;
        int32_t moved = 0;
        st = dbe_cursor_move(c, 1, &moved);
        // Moving on from the last record succeeds with moved 0; without this check the loop would
        // never end.
        if (st == DBE_OK && moved == 0) break;
    }
    EXPECT_TRUE(st != DBE_OK || count == expected) << count;
    return st;
}

class OutOfMemory : public ::testing::Test {
protected:
    // Runs once for the suite with the fault unarmed, so writing the tables is never disturbed.
    // KEYED and NOPX hold the same rows and differ in the primary index.
    static void SetUpTestSuite() {
        s_dir = new ScratchDir;
        ScratchDir& dir = *s_dir;
        fixtures::OwnLayout withIndex;
        withIndex.primaryIndex = true;
        ASSERT_TRUE(fixtures::WriteOwnTable(dir / "KEYED.DB", Keyed(3000), withIndex));
        ASSERT_TRUE(fixtures::WriteOwnTable(dir / "NOPX.DB", Keyed(3000)));
        fixtures::TableSpec memo;
        memo.fields = {{"Nom", 'I'}, {"Note", 'M', 10}};
        // Odd records get 5 characters and even ones 3000 + i, so record 2 has 3002. MemoRead
        // checks these lengths.
        for (int i = 1; i <= 30; ++i)
            memo.rows.push_back({fixtures::Int(i), fixtures::Text(std::string(i % 2 ? 5 : 3000 + i, 'm'))});
        ASSERT_EQ(fixtures::WritePxlibTable(dir / "MEMO.DB", memo), "");
        fixtures::TableSpec secret = Keyed(200);
        secret.password = "Tajna-7";
        ASSERT_TRUE(fixtures::WriteOwnTable(dir / "SECRET.DB", secret));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static ScratchDir* s_dir;
};
ScratchDir* OutOfMemory::s_dir = nullptr;

TEST_F(OutOfMemory, OpenScanAndFetch) {
    Engine e(s_dir->path());
    SweepResult open = Sweep(e, [](Engine& en) {
        return WithCursor(en, "KEYED.DB", [](dbe_cursor c) {
            dbe_table_info info;
            return dbe_cursor_table_info(c, &info);
        });
    });
    // Guards against a sweep that passes without having failed a single allocation.
    EXPECT_GT(open.failures, 0);
    SweepResult scan = Sweep(e, [](Engine& en) {
        return WithCursor(en, "KEYED", [](dbe_cursor c) { return ScanAll(c, 3000); });
    });
    // The scan includes an open, so a larger number shows that faults also struck while records
    // were being read.
    EXPECT_GT(scan.failures, open.failures);
    Sweep(e, [](Engine& en) {
        return WithCursor(en, "KEYED.DB", [](dbe_cursor c) {
            static uint8_t rows[1000 * 128];  // not from the failing allocator
            uint32_t fetched = 0;
            dbe_status st = dbe_cursor_last(c);
            // From record 3000, an offset of -2000 starts at record 1000, which leaves more than
            // the 1000 rows asked for.
            if (st == DBE_OK) st = ReadRecords(c, -2000, 1000, rows, &fetched, nullptr);
            EXPECT_TRUE(st != DBE_OK || fetched == 1000);
            return st;
        });
    });
}

TEST_F(OutOfMemory, BulkRead) {
    Engine e(s_dir->path());
    Sweep(e, [](Engine& en) {
        return WithCursor(en, "KEYED.DB", [](dbe_cursor c) {
            static dbe_cell cells[300 * 4];
            static uint8_t records[300 * 128];
            // The cells follow this order rather than the table's, so cells[0] is the Track of the
            // first record in each batch.
            const uint16_t fields[] = {2, 1, 4};
            dbe_status st = dbe_cursor_first(c);
            uint32_t read = 0, total = 0;
            // The first batch includes the current record. DBE_READ_ADVANCE then leaves the cursor
            // on the last record read, so later batches start one further on. 3000 records make
            // ten full batches, and the eleventh reads 0 and ends the loop.
            for (int32_t offset = 0; st == DBE_OK; offset = 1) {
                st = dbe_cursor_read(c, offset, 300, DBE_READ_ADVANCE, fields, 3, cells, records, &read, nullptr);
                if (st != DBE_OK) break;
                // An empty batch has no first cell to compare; the array would still hold the
                // batch before it.
                if (read) {
                    EXPECT_EQ(std::string(cells[0].bytes, cells[0].length), "Track " + std::to_string(total + 1));
                }
                total += read;
                if (read < 300) break;
            }
            EXPECT_TRUE(st != DBE_OK || total == 3000) << total;
            return st;
        });
    });
}

TEST_F(OutOfMemory, LocateWithAndWithoutTheIndex) {
    Engine e(s_dir->path());
    for (const char* table : {"KEYED.DB", "NOPX.DB"}) {
        SCOPED_TRACE(table);
        Sweep(e, [table](Engine& en) {
            return WithCursor(en, table, [](dbe_cursor c) {
                dbe_value v{};
                v.type = DBE_FT_LONG;
                v.integer = 2500;
                dbe_status st = dbe_cursor_locate_value(c, 1, &v, nullptr, 0);
                if (st != DBE_OK) return st;
                char text[64];
                st = dbe_cursor_text(c, 2, text, sizeof text, nullptr, nullptr);
                EXPECT_TRUE(st != DBE_OK || std::string(text) == "Track 2500") << text;
                if (st != DBE_OK) return st;
                // The prefix also fits 290 to 299 and 2900 to 2999, but the first match in table
                // order is record 29.
                st = dbe_cursor_locate_text(c, 2, "tRACK 29", 8, 1252, DBE_MATCH_PREFIX | DBE_MATCH_NOCASE);
                if (st != DBE_OK) return st;
                dbe_cursor_value(c, 1, &v);
                EXPECT_EQ(v.integer, 29);
                return st;
            });
        });
    }
}

TEST_F(OutOfMemory, MemoRead) {
    Engine e(s_dir->path());
    SweepResult r = Sweep(e, [](Engine& en) {
        return WithCursor(en, "MEMO.DB", [](dbe_cursor c) {
            dbe_status st = dbe_cursor_first(c);
            static char out[4000];
            // Four records cover two short and two long memos. The longest has 3004 bytes, which
            // fits in out.
            for (int i = 1; st == DBE_OK && i <= 4; ++i) {
                uint32_t copied = 0, length = 0;
                st = dbe_cursor_bytes(c, 2, 0, out, sizeof out, &copied, &length);
                if (st != DBE_OK) break;
                EXPECT_EQ(length, i % 2 ? 5u : 3000u + i);
                st = dbe_cursor_move(c, 1, nullptr);
            }
            return st;
        });
    });
    EXPECT_GT(r.failures, 0);
}

TEST_F(OutOfMemory, PasswordsAndEncryptedTable) {
    Engine e(s_dir->path());
    Sweep(e, [](Engine& en) {
        dbe_status st = dbe_session_add_password(en.session(), "other");
        if (st == DBE_OK) st = dbe_session_add_password(en.session(), "Tajna-7");
        if (st == DBE_OK) st = WithCursor(en, "SECRET.DB", [](dbe_cursor c) { return ScanAll(c, 200); });
        // Noted has to come before the passwords are cleared, which is another engine call. If
        // WithCursor has already noted a failure, that one stays.
        Noted(st);
        // Each run must start without passwords; any left behind would count as blocks kept.
        EXPECT_EQ(dbe_session_clear_passwords(en.session()), DBE_OK);
        return st;
    });
}

TEST_F(OutOfMemory, SessionsAndDatabases) {
    Engine e(s_dir->path());
    Sweep(e, [](Engine&) {
        dbe_session s = nullptr;
        dbe_database db = nullptr;
        dbe_status st = dbe_session_open(&s);
        if (st == DBE_OK) st = dbe_database_open(s, nullptr, 0, &db);
        if (st == DBE_OK) st = dbe_database_set_directory(db, s_dir->path().c_str());
        dbe_cursor c = nullptr;
        if (st == DBE_OK) st = dbe_table_open(db, "KEYED.DB", nullptr, DBE_OPEN_READ_ONLY, &c);
        Noted(st);
        // s stays null when the session itself could not be opened. Otherwise this one close has
        // to clean up after a failure at any of the later steps.
        if (s) {
            EXPECT_EQ(dbe_session_close(s), DBE_OK);  // takes the database and cursor along
        }
        return st;
    });
}

// Any other exception inside a call is an internal error naming the call, not a crash.
TEST_F(OutOfMemory, OtherExceptionsBecomeInternalErrors) {
    Engine e(s_dir->path());
    dbe_cursor c = nullptr;
    g_failWithOther = true;
    // The first allocation after this point throws the runtime_error.
    g_countdown = 0;
    EXPECT_EQ(e.Open("KEYED.DB", c), DBE_E_INTERNAL);
    // Disarmed before ErrorStack builds its strings, in case the fault has not fired.
    g_countdown = -1;
    g_failWithOther = false;
    EXPECT_NE(ErrorStack().find("Function: dbe_table_open: injected fault"), std::string::npos)
        << ErrorStack();
    ASSERT_EQ(e.Open("KEYED.DB", c), DBE_OK) << ErrorStack();
    EXPECT_EQ(dbe_cursor_close(c), DBE_OK);
}

}  // namespace
