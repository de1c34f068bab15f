// plstart EXE [TITLE]: starts EXE, measures the time until its window TITLE (default "Form1")
// is visible and painted (nothing left to paint in it or in any window inside it), then reads
// the process's peak memory and bytes read, closes the window and waits for the exit. Prints
// one line:
//   startup_ms=<painted> peak_working_set_kib=... peak_private_kib=... read_bytes=... exit=...
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

namespace {
BOOL CALLBACK FindPending(HWND child, LPARAM pending) {
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(pending) = true;
        return FALSE;
    }
    return TRUE;
}

bool Painted(HWND window) {
    if (GetUpdateRect(window, nullptr, FALSE))
        return false;
    bool pending = false;
    EnumChildWindows(window, FindPending, reinterpret_cast<LPARAM>(&pending));
    return !pending;
}

double Millis(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER freq) {
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(freq.QuadPart);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const char* title = argc > 2 ? argv[2] : "Form1";
    std::string cmd = std::string("\"") + argv[1] + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    LARGE_INTEGER freq, t0, shown{}, painted;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t0);
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        std::fprintf(stderr, "plstart: cannot start %s (%lu)\n", argv[1], GetLastError());
        return 1;
    }
    HWND w = nullptr;
    // Nothing to look at before the program first waits for input: its window is painted by
    // then or soon after. Polling from the start would load the window system (every poll asks
    // it for every top-level window) while the program starts, the more so the more windows it has.
    WaitForInputIdle(pi.hProcess, 30000);
    for (;;) {
        if (!shown.QuadPart) {
            w = FindWindowA(nullptr, title);
            if (w && IsWindowVisible(w))
                QueryPerformanceCounter(&shown);
        }
        // Showing a window invalidates it in the same step, so a shown window with no update
        // region left has been painted.
        if (shown.QuadPart && Painted(w))
            break;
        if (WaitForSingleObject(pi.hProcess, 1) == WAIT_OBJECT_0) {
            std::fprintf(stderr, "plstart: the program ended before its window was painted\n");
            return 1;
        }
    }
    QueryPerformanceCounter(&painted);
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc);
    IO_COUNTERS io{};
    GetProcessIoCounters(pi.hProcess, &io);
    PostMessageA(w, WM_CLOSE, 0, 0);
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    std::printf(
        "startup_ms=%.1f peak_working_set_kib=%lu peak_private_kib=%lu "
        "read_bytes=%llu exit=%lu\n",
        Millis(t0, painted, freq), static_cast<unsigned long>(pmc.PeakWorkingSetSize / 1024),
        static_cast<unsigned long>(pmc.PeakPagefileUsage / 1024),
        static_cast<unsigned long long>(io.ReadTransferCount), code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}
