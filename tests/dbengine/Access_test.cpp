// Opening tables: name resolution, table types, the error answers (with their context lines),
// read-only and locked files, and that nothing on disk ever changes.
#include <dbengine/dbengine.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <thread>

#include "EngineRig.h"
#include "OwnWriter.h"
#include "PxlibWriter.h"
#include "player/version.h"

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// Forty rows keyed 1 to 40. Note i is 300 + i copies of one letter, so row 33 holds 333 times 'h'
// (33 % 26 is 7). Notes this long do not fit the 10-byte field, which is why the table comes with
// a PL.MB file.
fixtures::TableSpec Small() {
    fixtures::TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 30}, {"Note", 'M', 10}};
    t.keyFields = 1;
    for (int i = 1; i <= 40; ++i)
        t.rows.push_back({fixtures::Int(i), fixtures::Text("T" + std::to_string(i)),
                          fixtures::Text(std::string(300 + i, static_cast<char>('a' + i % 26)))});
    return t;
}

// The time is kept beside the bytes because rewriting a file with identical content would leave
// the bytes equal and only move the modification time.
struct Snapshot {
    std::vector<uint8_t> bytes;
    struct timespec mtime;
};

// The function returns a value, so it can only use EXPECT. If stat fails, the zeroed st gives a
// zero time and the test is already marked as failed.
Snapshot Take(const std::string& path) {
    Snapshot s;
    s.bytes = fixtures::ReadBytes(path);
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    s.mtime = st.st_mtim;
    return s;
}

// Directory iteration has no defined order, so the names are sorted to let two listings be
// compared with ==.
std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// While it lives, a FIFO that nobody writes: a reader that opens it waits for a writer. After
// a generous while the guard opens it for writing itself, so that a test of code that waits
// ends with a failure instead of hanging, and says so in waited().
class FifoGuard {
public:
    // mkfifo fails on a name that exists, so a real file of that name must be moved away first.
    // The thread starts only after the FIFO is there to be opened.
    explicit FifoGuard(std::string path) : m_path(std::move(path)) {
        EXPECT_EQ(::mkfifo(m_path.c_str(), 0644), 0) << m_path;
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The predicate is checked before sleeping and after each wake-up, so a stop set early
            // is seen and a spurious wake-up is ignored. It returns false only when the 20 seconds
            // pass without a stop.
            if (m_done.wait_for(lock, std::chrono::seconds(20), [this] { return m_stop; })) return;
            m_waited = true;
            // The mutex is released before the open so that waited() and the destructor are not
            // held up by file work.
            lock.unlock();
            // Non-blocking: it succeeds only while a reader is waiting, and frees it.
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        });
    }
    ~FifoGuard() {
        {
            // The flag changes under the mutex so that the thread cannot miss it between testing
            // the predicate and going to sleep.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_done.notify_one();
        // The thread uses the members, so it has to end before they are destroyed. Destroying a
        // std::thread that is still joinable would also terminate the process.
        m_thread.join();
    }
    bool waited() {
        // m_waited is written by the guard's thread, so reading it needs the same mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waited;
    }

private:
    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stop = false;
    bool m_waited = false;
    std::thread m_thread;
};

}  // namespace

// A pipe or a device where a file was expected is refused without being waited on: the table
// itself, its primary index (locating then scans) and its memo file (blob values then answer
// that it is missing).
TEST(Access, PipesAndDevicesAreRefusedWithoutWaiting) {
    ScratchDir dir;
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "PL.DB", Small()), "");
    // A link to /dev/null gives a character device under a table name without the privileges that
    // mknod would need.
    ASSERT_EQ(::symlink("/dev/null", (dir / "NULL.DB").c_str()), 0);
    Engine e(dir.path());
    dbe_cursor c;
    for (const char* name : {"FIFO.DB", "NULL.DB"}) {
        SCOPED_TRACE(name);
        // Only FIFO.DB gets a guard. NULL.DB already exists as the link, and creating a FIFO there
        // would fail.
        std::unique_ptr<FifoGuard> fifo;
        if (std::string(name) == "FIFO.DB") fifo = std::make_unique<FifoGuard>(dir / name);
        EXPECT_EQ(e.Open(name, c), DBE_E_NOT_A_FILE) << ErrorStack();
        // The refusal has to name the full path, not just the name passed to Open.
        EXPECT_NE(ErrorStack().find(dir / name), std::string::npos) << ErrorStack();
        if (fifo) {
            EXPECT_FALSE(fifo->waited()) << "the open waited for a writer";
        }
    }
    for (const char* companion : {"PL.PX", "PL.MB"}) {
        SCOPED_TRACE(companion);
        const std::string real = dir / "kept";
        // The real companion steps aside so that the FIFO can take its name. The table itself
        // stays intact and must still open.
        fs::rename(dir / companion, real);
        {
            // The inner scope ends the guard, and with it its thread, before the FIFO is removed
            // from the directory.
            FifoGuard fifo(dir / companion);
            ASSERT_EQ(e.Open("PL.DB", c), DBE_OK) << ErrorStack();
            dbe_value v{};
            v.type = DBE_FT_LONG;
            // Key 33 has to be found in both rounds, with the index usable or not.
            v.integer = 33;
            EXPECT_EQ(dbe_cursor_locate_value(c, 1, &v, nullptr, 0), DBE_OK) << ErrorStack();
            char memo[400];
            uint32_t copied = 0, length = 0;
            // 400 bytes leave room for the whole 333-byte note. With PL.PX replaced the memo is
            // still readable; with PL.MB replaced only this call fails, not the open or the
            // locate.
            const dbe_status memoStatus = dbe_cursor_bytes(c, 3, 0, memo, sizeof memo, &copied, &length);
            EXPECT_EQ(memoStatus, std::string(companion) == "PL.MB" ? DBE_E_NO_MEMO_FILE : DBE_OK) << ErrorStack();
            EXPECT_EQ(dbe_cursor_close(c), DBE_OK);
            EXPECT_FALSE(fifo.waited()) << "the open waited for a writer";
        }
        fs::remove(dir / companion);
        // The original goes back, so the next round replaces one companion of a complete table.
        fs::rename(real, dir / companion);
    }
}

TEST(Access, ErrorsCarryTheirCodeAndTheFile) {
    ScratchDir dir;
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "PL.DB", Small()), "");
    ASSERT_TRUE(fixtures::WriteBytes(dir / "PL.TXT", {1, 2, 3}));
    ASSERT_TRUE(fs::create_directory(dir / "FOLDER.DB"));
    Engine e(dir.path());
    dbe_cursor c;

    struct Case {
        const char* name;
        const char* type;
        dbe_status code;
        const char* context;  // expected in some entry's context, "" = none required
    };
    const std::string missingDir = dir / "nowhere";
    // PL.DBF does not exist, yet the answer is the unsupported type, so the extension is judged
    // before the file is looked for. FOLDER has no extension and is completed to FOLDER.DB, which
    // is a directory.
    const Case cases[] = {
        {"NOPE.DB", nullptr, DBE_E_NO_SUCH_TABLE, "NOPE.DB"},
        {"PL.TXT", nullptr, DBE_E_UNSUPPORTED_TYPE, "PL.TXT"},
        {"PL.DBF", nullptr, DBE_E_UNSUPPORTED_TYPE, ""},
        {"PL.DB", "FOREIGN", DBE_E_UNSUPPORTED_TYPE, "FOREIGN"},
        {"nowhere/PL.DB", nullptr, DBE_E_NO_SUCH_DIRECTORY, "nowhere"},
        {"FOLDER.DB", nullptr, DBE_E_IS_DIRECTORY, "FOLDER.DB"},
        {"FOLDER", nullptr, DBE_E_IS_DIRECTORY, "FOLDER.DB"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(dbe_table_open(e.db(), k.name, k.type, 0, &c), k.code);
        // Entry 0 is read next, so an empty stack must end the test here.
        ASSERT_GE(dbe_error_count(), 1);
        dbe_error_entry top;
        ASSERT_EQ(dbe_error_get(0, &top), DBE_OK);
        // The top entry repeats the returned status, with the same text that dbe_status_text gives
        // for it.
        EXPECT_EQ(top.code, k.code);
        EXPECT_STREQ(top.text, dbe_status_text(k.code));
        // An empty context is found at position 0 of any string, so that case passes without a
        // check of its own.
        EXPECT_NE(ErrorStack().find(k.context), std::string::npos) << ErrorStack();
    }
    // The file name in the context is the full one.
    EXPECT_EQ(dbe_table_open(e.db(), "NOPE.DB", nullptr, 0, &c), DBE_E_NO_SUCH_TABLE);
    EXPECT_NE(ErrorStack().find(dir / "NOPE.DB"), std::string::npos) << ErrorStack();
    // A success clears the stack.
    ASSERT_EQ(dbe_table_open(e.db(), "PL.DB", "paradox", 0, &c), DBE_OK);
    EXPECT_EQ(dbe_error_count(), 0);
}

TEST(Access, BareNamesResolveAgainstTheCurrentDirectoryAndExtensionsIgnoreCase) {
    ScratchDir dir;
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "PL.DB", Small()), "");
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "lower.db", Small()), "");
    const fs::path before = fs::current_path();
    // The current directory belongs to the whole process. The checks up to its restoration use
    // EXPECT, because a failing ASSERT would return from the test and leave later tests in the
    // scratch directory.
    fs::current_path(dir.path());
    {
        Engine e;  // no directory: the process's current one
        dbe_cursor c;
        EXPECT_EQ(e.Open("PL.DB", c), DBE_OK) << ErrorStack();
        EXPECT_EQ(e.Open("PL", c), DBE_OK) << ErrorStack();  // no extension: the default type
        EXPECT_EQ(e.Open("lower.db", c), DBE_OK) << ErrorStack();
        // With a valid session, a name given as an alias is answered as not supported.
        dbe_database other;
        EXPECT_EQ(dbe_database_open(e.session(), "ALIAS", 0, &other), DBE_E_NOT_SUPPORTED);
    }
    fs::current_path(before);
}

TEST(Access, ReadOnlyFileOrFlagAsksForAReadOnlyOpen) {
    ScratchDir dir;
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "PL.DB", Small()), "");
    // Two sources of read-only: WP.DB carries the mark in the table it writes, while PL.DB loses
    // its write permission in the file system.
    fixtures::OwnLayout wp;
    wp.writeProtected = true;
    fixtures::TableSpec protectedTable;
    protectedTable.fields = {{"Nom", 'I'}, {"Track", 'A', 30}};
    protectedTable.rows = {{fixtures::Int(1), fixtures::Text("x")}};
    ASSERT_TRUE(fixtures::WriteOwnTable(dir / "WP.DB", protectedTable, wp));
    // Without a further option, permissions replaces the whole mode, so all write bits go.
    fs::permissions(dir / "PL.DB", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Engine e(dir.path());
    for (const char* name : {"PL.DB", "WP.DB"}) {
        SCOPED_TRACE(name);
        dbe_cursor c;
        // Flags 0 ask for a writable open. It is refused outright and not quietly turned into a
        // read-only one; the caller has to pass DBE_OPEN_READ_ONLY.
        EXPECT_EQ(e.Open(name, c, 0), DBE_E_READ_ONLY) << ErrorStack();
        ASSERT_EQ(e.Open(name, c, DBE_OPEN_READ_ONLY), DBE_OK) << ErrorStack();
        dbe_table_info info;
        ASSERT_EQ(dbe_cursor_table_info(c, &info), DBE_OK);
        EXPECT_EQ(info.read_only, 1);
        EXPECT_EQ(dbe_cursor_first(c), DBE_OK);
    }
}

TEST(Access, ATableLockedExclusivelyElsewhereIsReportedAsHeld) {
    ScratchDir dir;
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "PL.DB", Small()), "");
    Engine e(dir.path());
    dbe_cursor c;
    // fcntl write lock on the whole file
    int fd = ::open((dir / "PL.DB").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // The zeroed struct leaves start and length at 0, and a length of 0 means up to the end of the
    // file. F_WRLCK needs a descriptor open for writing, hence O_RDWR.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &fl), 0);
    EXPECT_EQ(e.Open("PL.DB", c, 0), DBE_E_LOCKED);
    EXPECT_NE(ErrorStack().find("PL.DB"), std::string::npos);
    ::close(fd);
    // Closing the descriptor drops the fcntl lock, and the same open now succeeds, so the refusal
    // came from the lock alone.
    EXPECT_EQ(e.Open("PL.DB", c, 0), DBE_OK) << ErrorStack();
    // The cursor is closed first so that nothing held through it can stand in the way of the
    // exclusive lock requested next.
    ASSERT_EQ(dbe_cursor_close(c), DBE_OK);
    // flock exclusive lock
    fd = ::open((dir / "PL.DB").c_str(), O_RDONLY);
    // A flock lock belongs to one open of the file, so it conflicts with another open even inside
    // this process. LOCK_NB makes a conflict fail at once instead of blocking the test.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(e.Open("PL.DB", c, 0), DBE_E_LOCKED);
    ::close(fd);
    // Shared use by another reader is fine both ways.
    fd = ::open((dir / "PL.DB").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0);
    EXPECT_EQ(e.Open("PL.DB", c, 0), DBE_OK);
    ::close(fd);
}

TEST(Access, NothingOnDiskChanges) {
    ScratchDir dir;
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "PL.DB", Small()), "");
    // Both companions must exist, or the comparison would not cover the index and memo files.
    ASSERT_TRUE(fs::exists(dir / "PL.PX"));
    ASSERT_TRUE(fs::exists(dir / "PL.MB"));
    const std::vector<std::string> files = {dir / "PL.DB", dir / "PL.PX", dir / "PL.MB"};
    std::vector<Snapshot> before;
    for (const auto& f : files) before.push_back(Take(f));
    const auto listing = Listing(dir.path());
    ::usleep(20000);  // so that a write would show in the modification time
    {
        Engine e(dir.path());
        dbe_cursor c;
        ASSERT_EQ(e.Open("PL.DB", c, 0), DBE_OK) << ErrorStack();
        // Reading a whole column, locating by key and fetching a memo make the engine work with
        // the table, its index and its memo file.
        EXPECT_EQ(Column(c, 2).size(), 40u);
        dbe_value v{};
        v.type = DBE_FT_LONG;
        v.integer = 33;
        ASSERT_EQ(dbe_cursor_locate_value(c, 1, &v, nullptr, 0), DBE_OK);
        char memo[400];
        uint32_t copied = 0, length = 0;
        ASSERT_EQ(dbe_cursor_bytes(c, 3, 0, memo, sizeof memo, &copied, &length), DBE_OK) << ErrorStack();
        // Row 33 has a note of 300 + 33 characters, all 'h'.
        EXPECT_EQ(length, 333u);
        EXPECT_EQ(std::string(memo, copied), std::string(333, static_cast<char>('a' + 33 % 26)));
        EXPECT_EQ(Listing(dir.path()), listing);  // no lock or control files while open
    }
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        // Taken after the engine is gone, so writes made while closing would show as well.
        Snapshot after = Take(files[i]);
        EXPECT_EQ(after.bytes, before[i].bytes);
        // timespec has no comparison operator, so both parts are compared. The access time is left
        // out, since plain reading may change it.
        EXPECT_EQ(after.mtime.tv_sec, before[i].mtime.tv_sec);
        EXPECT_EQ(after.mtime.tv_nsec, before[i].mtime.tv_nsec);
    }
    EXPECT_EQ(Listing(dir.path()), listing);
}

TEST(Access, HandlesAndEngineState) {
    dbe_session s;
    // This needs a process without a running engine, so it has to come before the Engine below is
    // created.
    EXPECT_EQ(dbe_session_open(&s), DBE_E_NOT_INITIALISED);
    EXPECT_EQ(dbe_init(DBE_API_VERSION + 7), DBE_E_VERSION_MISMATCH);
    EXPECT_EQ(dbe_get_api(DBE_API_VERSION + 7), nullptr);
    // The function table is handed out before initialisation; only the version number has to
    // match.
    const dbe_api* api = dbe_get_api(DBE_API_VERSION);
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->size, sizeof(dbe_api));
    ScratchDir dir;
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "PL.DB", Small()), "");
    {
        Engine e(dir.path());
        dbe_cursor c;
        ASSERT_EQ(e.Open("PL.DB", c), DBE_OK);
        // Closing through the table has the same effect as the direct call: the handle is refused
        // from then on.
        ASSERT_EQ(api->cursor_close(c), DBE_OK);
        EXPECT_EQ(dbe_cursor_first(c), DBE_E_INVALID_HANDLE);
        ASSERT_EQ(e.Open("PL.DB", c), DBE_OK);
        // The handle is copied so that it can still be tried after its database is closed.
        dbe_database db = e.db();
        ASSERT_EQ(dbe_database_close(db), DBE_OK);  // closes its cursors too
        EXPECT_EQ(dbe_cursor_first(c), DBE_E_INVALID_HANDLE);
        EXPECT_EQ(dbe_table_open(db, "PL.DB", nullptr, 0, &c), DBE_E_INVALID_HANDLE);
        EXPECT_EQ(dbe_cursor_first(nullptr), DBE_E_INVALID_HANDLE);
        // A status code outside the known ones must still not give an empty text.
        EXPECT_STRNE(dbe_status_text(0x7777), "");
    }
}

TEST(Access, StaleForeignAndMistypedHandlesAreRefused) {
    ScratchDir dir;
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "PL.DB", Small()), "");
    Engine e(dir.path());
    dbe_cursor first;
    ASSERT_EQ(e.Open("PL.DB", first), DBE_OK);
    ASSERT_EQ(dbe_cursor_close(first), DBE_OK);
    // The next cursor may reuse the closed one's storage; the old handle stays dead.
    dbe_cursor second;
    ASSERT_EQ(e.Open("PL.DB", second), DBE_OK);
    EXPECT_NE(first, second);
    EXPECT_EQ(dbe_cursor_first(first), DBE_E_INVALID_HANDLE);
    // A second close is refused and must not hit the cursor that came after; the next check shows
    // that one still working.
    EXPECT_EQ(dbe_cursor_close(first), DBE_E_INVALID_HANDLE);
    EXPECT_EQ(dbe_cursor_first(second), DBE_OK);
    // A handle of another kind, and values the engine never gave out.
    EXPECT_EQ(dbe_session_close(reinterpret_cast<dbe_session>(second)), DBE_E_INVALID_HANDLE);
    EXPECT_EQ(dbe_cursor_first(reinterpret_cast<dbe_cursor>(e.db())), DBE_E_INVALID_HANDLE);
    for (uintptr_t junk : {uintptr_t{1}, uintptr_t{0xFFFF}, uintptr_t{0x12345678}, ~uintptr_t{0}})
        EXPECT_EQ(dbe_cursor_first(reinterpret_cast<dbe_cursor>(junk)), DBE_E_INVALID_HANDLE) << junk;
    // None of the refused calls may have disturbed the live cursor.
    EXPECT_EQ(dbe_cursor_first(second), DBE_OK);
}

// One slot reused more often than its generation can count (16 bits): the closed handle's
// value is never given out again, so it stays refused.
TEST(Access, AClosedHandleStaysDeadThroughEveryReuseOfItsSlot) {
    Engine e;
    dbe_session first;
    ASSERT_EQ(dbe_session_open(&first), DBE_OK);
    ASSERT_EQ(dbe_session_close(first), DBE_OK);
    // 65546 rounds: 65536 take a 16-bit counter once around, and ten more go past the point where
    // the first value would come back.
    for (int i = 0; i < 0x10000 + 10; ++i) {
        dbe_session s;
        ASSERT_EQ(dbe_session_open(&s), DBE_OK);
        ASSERT_NE(s, first) << "reuse " << i;
        // Closing before the next open leaves the slot free, so that it can be used again in each
        // round.
        ASSERT_EQ(dbe_session_close(s), DBE_OK);
    }
    EXPECT_EQ(dbe_session_close(first), DBE_E_INVALID_HANDLE);
}

TEST(Access, VersionFromTheProject) {
    EXPECT_STREQ(dbe_version(), PLAYER_VERSION_STRING);
    // Each part gets three decimal digits: 2.3.4 would become 2003004.
    EXPECT_EQ(dbe_version_number(),
              (PLAYER_VERSION_MAJOR * 1000u + PLAYER_VERSION_MINOR) * 1000u + PLAYER_VERSION_PATCH);
    const dbe_api* api = dbe_get_api(DBE_API_VERSION);
    ASSERT_NE(api, nullptr);
    // The size is checked first, because a shorter table would not contain the member called
    // below.
    ASSERT_GE(api->size, offsetof(dbe_api, version_number) + sizeof api->version_number);
    EXPECT_STREQ(api->version_text(), dbe_version());
    EXPECT_EQ(api->version_number(), dbe_version_number());
}
