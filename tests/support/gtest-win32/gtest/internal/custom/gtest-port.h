// GoogleTest's own hook, found before the distribution's empty one. A C++ run time of the
// win32 thread model (the 32-bit tree's) has no std::mutex or std::condition_variable, which
// GoogleTest's Notification is built on; this one waits on a flag instead. GoogleTest uses it
// only to start the threads of its own thread tests.
#ifndef PLAYER_GTEST_WIN32_CUSTOM_PORT_H
#define PLAYER_GTEST_WIN32_CUSTOM_PORT_H

#include <cstddef>  // the library's configuration: _GLIBCXX_HAS_GTHREADS

#if defined(_WIN32) && defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#include <atomic>

extern "C" __declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);

#define GTEST_HAS_NOTIFICATION_ 1
namespace testing {
namespace internal {
class Notification {
public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;
    void Notify() { m_notified.store(true, std::memory_order_release); }
    void WaitForNotification() {
        while (!m_notified.load(std::memory_order_acquire)) Sleep(1);
    }

private:
    std::atomic<bool> m_notified{false};
};
}  // namespace internal
}  // namespace testing
#endif

#endif
