// Runs of the maker where POSIX alone has the means: an interrupt, and FIFOs where files were
// expected.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "Make.h"
#include "Platform.h"
#include "Playlist.h"
#include "ScratchDir.h"

namespace {

using namespace mkplaylist;
namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class PosixRuns : public ::testing::Test {
protected:
    test_support::ScratchDir dir{"mkplaylist-make"};
    Options Of(const std::string& source, bool force) {
        Options o;
        o.source = dir / source;
        o.output = dir / "PL.DB";
        o.force = force;
        return o;
    }
    void SetUp() override { Write(dir / "first.csv", "First one\nFirst two\n"); }
};

TEST_F(PosixRuns, AnInterruptTakesTheTemporaryFilesAlong) {
    const std::string file = dir / "PL.DB.1-000000000001.tmp";
    Write(file, "half");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The signal has to end a process, so a forked child takes it. _exit(0) is reached only if the
    // signal did not end the child; WIFSIGNALED is then false and the parent's check fails. _exit
    // also skips destructors, so the child's copy of the fixture does not clear the scratch
    // directory the parent still looks into.
    if (child == 0) {
        RemoveOnInterrupt({file});
        raise(SIGTERM);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "ended by the signal, as without the handler";
    EXPECT_FALSE(fs::exists(file));
}

// Opens a FIFO's writing end after a while, which ends a reader's wait: `waited` tells whether
// anything was waiting then (the code under test should never wait).
class FifoUnblocker {
public:
    explicit FifoUnblocker(std::string path) : m_path(std::move(path)) {
        // The thread sleeps until Stop sets m_stop, or for 20 seconds. Only when the time runs out
        // does it open the FIFO, so a run that does not wait costs no delay.
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_done.wait_for(lock, std::chrono::seconds(20), [this] { return m_stop; })) return;
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
            waited = fd >= 0;  // only a waiting reader lets a non-blocking writer open
            if (fd >= 0) ::close(fd);
        });
    }
    ~FifoUnblocker() { Stop(); }
    // May be called twice, as the destructor does after the test's own call: joinable() is false
    // by then. Read `waited` only after this, since the join orders the thread's write before the
    // read.
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_done.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }
    bool waited = false;

private:
    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stop = false;
    std::thread m_thread;
};

TEST_F(PosixRuns, AFifoInAListOrInPlaceOfTheIndexIsNeverWaitedOn) {
    ASSERT_EQ(::mkfifo((dir / "fifo.mp3").c_str(), 0600), 0);
    Write(dir / "list.m3u", "fifo.mp3\n");
    FifoUnblocker entry(dir / "fifo.mp3");
    EXPECT_EQ(MakePlaylist(Of("list.m3u", false)), kExitOk);
    entry.Stop();
    EXPECT_FALSE(entry.waited);

    // The first run left an index under this name, and mkfifo fails on a name that exists. PL.DB
    // stays, so the next run is given force.
    ASSERT_TRUE(fs::remove(dir / "PL.PX"));
    ASSERT_EQ(::mkfifo((dir / "PL.PX").c_str(), 0600), 0);
    FifoUnblocker index(dir / "PL.PX");
    EXPECT_EQ(MakePlaylist(Of("first.csv", true)), kExitOk);
    index.Stop();
    EXPECT_FALSE(index.waited);
    EXPECT_TRUE(fs::is_regular_file(dir / "PL.PX"));
}

}  // namespace
