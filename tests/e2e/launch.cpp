// launch.exe SHOWCMD program [args...]: starts the program with STARTF_USESHOWWINDOW and the given
// show command (as a shortcut's run mode would) and returns its exit code.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) return 64;
    std::string cl;
    for (int i = 2; i < argc; ++i) {
        if (i > 2) cl += ' ';
        cl += '"';
        cl += argv[i];
        cl += '"';
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = (WORD)atoi(argv[1]);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, &cl[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        printf("CreateProcess failed %lu\n", GetLastError());
        return 65;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return (int)code;
}
