// Whole runs of the maker against real files, in both trees: two makers on one table (one
// acting between the steps of the other), a table that appears meanwhile, temporary files that
// cannot collide and stale ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "Make.h"
#include "Platform.h"
#include "Playlist.h"
#include "ScratchDir.h"

namespace {

using namespace mkplaylist;
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so two missing files compare equal. Check
// that one side is not empty where that matters.
std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A set, because a directory is listed in no particular order. Comparing it whole also catches
// files nobody expected, such as a lock or a temporary file left behind.
std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

class Runs : public ::testing::Test {
protected:
    test_support::ScratchDir dir{"mkplaylist-make"};
    Options Of(const std::string& source, bool force) {
        Options o;
        o.source = dir / source;
        o.output = dir / "PL.DB";
        o.force = force;
        return o;
    }
    void SetUp() override {
        Write(dir / "first.csv", "First one\nFirst two\n");
        Write(dir / "second.csv", "Second\n");
    }
};

// Acts once, right after a given step of replacing the table.
class Between final : public SystemFileOps {
public:
    std::string after;  // the name renamed to, or "exists?" for the first look at the old index
    std::function<void()> act;
    // Acts before the look, so the maker already sees what the action did. The path is not
    // compared: the first call fires, whatever it asks about.
    bool Exists(const std::string& path) override {
        if (after == "exists?") Fire();
        return SystemFileOps::Exists(path);
    }
    bool Rename(const std::string& from, const std::string& to, std::string& error, bool replace,
                bool* exists) override {
        // The real rename comes first and has to succeed, so the action finds the new name in
        // place. A failed rename leaves the action waiting for a later one.
        const bool ok = SystemFileOps::Rename(from, to, error, replace, exists);
        if (ok && to == after) Fire();
        return ok;
    }

private:
    void Fire() {
        // The action is taken out and cleared before it is called. A moved-from std::function is
        // not sure to be empty, so without the assignment a later step could run it again.
        if (auto a = std::move(act)) {
            act = nullptr;
            a();
        }
    }
};

TEST_F(Runs, AReplacedTableIsKeptAsItsBackupOneGenerationDeep) {
    ASSERT_EQ(MakePlaylist(Of("first.csv", false)), kExitOk);
    const std::string firstTable = Read(dir / "PL.DB"), firstIndex = Read(dir / "PL.PX");
    // Read gives an empty string for a missing file, so without this the comparison of the index
    // with its backup could pass with neither there.
    ASSERT_FALSE(firstIndex.empty());
    ASSERT_EQ(MakePlaylist(Of("second.csv", true)), kExitOk);
    EXPECT_EQ(Read(dir / "PL.bak.DB"), firstTable);
    EXPECT_EQ(Read(dir / "PL.bak.PX"), firstIndex);
    const std::string secondTable = Read(dir / "PL.DB");
    EXPECT_NE(secondTable, firstTable);
    // The third run puts the second table in the backup's place, so the first table is now gone
    // for good.
    ASSERT_EQ(MakePlaylist(Of("first.csv", true)), kExitOk);
    EXPECT_EQ(Read(dir / "PL.bak.DB"), secondTable) << "the backup is the table just replaced";
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"PL.DB", "PL.PX", "PL.bak.DB", "PL.bak.PX", "first.csv",
                                                        "second.csv"}));
}

TEST_F(Runs, ABackupThatCannotBeKeptReplacesNothing) {
    ASSERT_EQ(MakePlaylist(Of("first.csv", false)), kExitOk);
    const std::string before = Read(dir / "PL.DB");
    // A file cannot be renamed over a directory, so the step that keeps the old table fails. The
    // run then has to give up with PL.DB untouched and its own temporary files removed.
    fs::create_directory(dir / "PL.bak.DB");  // in the way of the backup's rename
    EXPECT_EQ(MakePlaylist(Of("second.csv", true)), kExitWriteFailed);
    EXPECT_EQ(Read(dir / "PL.DB"), before);
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"PL.DB", "PL.PX", "PL.bak.DB", "first.csv", "second.csv"}))
        << "no temporary file left";
}

TEST_F(Runs, ASecondMakerWaitsForNoneAndReplacesNothingWhileTheFirstHoldsTheTable) {
    // without --force on an empty folder: the second of two runs does not make a table too
    {
        // Held by the test itself, in the same process as the run below. The block ends its life,
        // and the lock file has to be gone right after.
        WriterLock first(dir / "PL.DB");
        ASSERT_EQ(first.state(), WriterLock::kTaken);
        EXPECT_EQ(MakePlaylist(Of("second.csv", false)), kExitHeld);
        EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"first.csv", "second.csv", "PL.DB.lock"}));
    }
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"first.csv", "second.csv"})) << "the lock goes with its holder";
    ASSERT_EQ(MakePlaylist(Of("first.csv", false)), kExitOk);

    // with --force, a run that starts while the first is between its renames changes nothing
    int second = -1;
    Between ops;
    // Fires once PL.DB has been renamed into place, while the outer run still holds its lock. The
    // inner run gets no `ops` of its own and so cannot fire the action again.
    ops.after = dir / "PL.DB";
    ops.act = [&] { second = MakePlaylist(Of("second.csv", true)); };
    // New text, so that the table at the end can be told from the one made before and from the
    // second run's.
    Write(dir / "first.csv", "First again\n");
    ASSERT_EQ(MakePlaylist(Of("first.csv", true), &ops), kExitOk);
    EXPECT_EQ(second, kExitHeld);
    EXPECT_TRUE(Read(dir / "PL.DB").find("First again") != std::string::npos) << "the first run's table";
    EXPECT_EQ(Names(dir.path()),
              (std::set<std::string>{"first.csv", "second.csv", "PL.DB", "PL.PX", "PL.bak.DB", "PL.bak.PX"}));
}

TEST_F(Runs, WithoutForceATableThatAppearsMeanwhileIsKeptWhoeverMadeIt) {
    Between ops;
    // PL.DB is not there when the run starts and appears at its first look for an old index. A
    // check made only at the start would miss it; the run has to notice when it puts its own table
    // in place.
    ops.after = "exists?";
    ops.act = [&] { Write(dir / "PL.DB", "someone else's"); };
    EXPECT_EQ(MakePlaylist(Of("first.csv", false), &ops), kExitExists);
    EXPECT_TRUE(Read(dir / "PL.DB") == "someone else's") << "the other table, unchanged";
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"first.csv", "second.csv", "PL.DB"}));
}

TEST_F(Runs, TemporaryNamesNeverCollideAndStaleOnesOfOursAreCleared) {
    // the same process id twice (PID 1 in every container) still gives two names
    EXPECT_NE(TemporaryName("PL.DB", 1, 1), TemporaryName("PL.DB", 1, 2));
    // Ours are the table's name, a dot, a decimal number, perhaps a dash with exactly 12
    // lower-case hexadecimal digits, and .tmp at the very end. "1-0123" is too short and "AB" has
    // the wrong case, so neither is ours.
    const std::pair<const char*, bool> names[] = {{"PL.DB.1.tmp", true},
                                                  {"PL.DB.1-0123456789ab.tmp", true},
                                                  {"PL.DB.4294967295-ffffffffffff.tmp", true},
                                                  {"PL.DB..tmp", false},
                                                  {"PL.DB.x.tmp", false},
                                                  {"PL.DB.1-0123.tmp", false},
                                                  {"PL.DB.1-0123456789AB.tmp", false},
                                                  {"PL.DB.1.tmp.bak", false},
                                                  {"PL.DB.tmp", false},
                                                  {"xPL.DB.1.tmp", false},
                                                  {"PL.DBx.1.tmp", false}};
    for (const auto& [name, ours] : names) EXPECT_EQ(IsTemporaryOf("PL.DB", name), ours) << name;

    // Names for the index count as well as those for the table, and PL.px shows that letter case
    // does not matter when clearing.
    const std::string left[] = {"PL.DB." + std::to_string(ProcessId()) + ".tmp",  // what an older version named ours
                                "PL.PX.1-00000000beef.tmp", "PL.px.7.tmp"};
    const std::string kept[] = {"PL.DB.notes.tmp", "OTHER.DB.1.tmp", "PL.DB.1.tmp.bak"};
    for (const std::string& n : left) Write(dir / n, "stale");
    for (const std::string& n : kept) Write(dir / n, "not ours");
    ASSERT_EQ(MakePlaylist(Of("first.csv", false)), kExitOk);
    std::set<std::string> expected = {"first.csv", "second.csv", "PL.DB", "PL.PX"};
    expected.insert(std::begin(kept), std::end(kept));
    EXPECT_EQ(Names(dir.path()), expected);
}

}  // namespace
