// plstart EXE [TITLE]: starts EXE, measures the time until its window TITLE (default "Form1")
// is visible, then reads the process's peak memory and bytes read, closes the window and
// waits for the exit. Prints one line:
//   startup_ms=... peak_working_set_kib=... peak_private_kib=... read_bytes=... exit=...
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const char* title = argc > 2 ? argv[2] : "Form1";
    std::string cmd = std::string("\"") + argv[1] + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t0);
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        std::fprintf(stderr, "plstart: cannot start %s (%lu)\n", argv[1], GetLastError());
        return 1;
    }
    HWND w = nullptr;
    for (;;) {
        w = FindWindowA(nullptr, title);
        if (w && IsWindowVisible(w))
            break;
        if (WaitForSingleObject(pi.hProcess, 1) == WAIT_OBJECT_0) {
            std::fprintf(stderr, "plstart: the program ended before its window showed\n");
            return 1;
        }
    }
    QueryPerformanceCounter(&t1);
    Sleep(200);  // let the first paint finish before reading the peaks
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc);
    IO_COUNTERS io{};
    GetProcessIoCounters(pi.hProcess, &io);
    PostMessageA(w, WM_CLOSE, 0, 0);
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    const double ms = 1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) /
                      static_cast<double>(freq.QuadPart);
    std::printf("startup_ms=%.1f peak_working_set_kib=%lu peak_private_kib=%lu read_bytes=%llu exit=%lu\n",
                ms, static_cast<unsigned long>(pmc.PeakWorkingSetSize / 1024),
                static_cast<unsigned long>(pmc.PeakPagefileUsage / 1024),
                static_cast<unsigned long long>(io.ReadTransferCount), code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}
