// plwin: reads and drives the top-level windows of a running program for the start-up scenarios.
//   plwin wait TIMEOUT_MS TITLE...    waits for a visible top-level window with one of the titles
//                                     and prints that title (exit 1 on time-out)
//   plwin visible TITLE               exit 0 when such a window is visible now
//   plwin text TITLE                  prints the texts of its child controls, one per line
//   plwin settext TITLE ID TEXT       sets the text of its child control ID
//   plwin command TITLE ID            posts WM_COMMAND ID to it (IDOK 1, IDCANCEL 2)
//   plwin masked TITLE ID             exit 0 when its edit control ID shows a password character
//   plwin close TITLE                 posts WM_CLOSE to it
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Search {
    std::vector<std::string> titles;
    HWND found = nullptr;
    std::string title;
};

BOOL CALLBACK FindTop(HWND hwnd, LPARAM lp) {
    auto* s = reinterpret_cast<Search*>(lp);
    if (!IsWindowVisible(hwnd))
        return TRUE;
    char buf[512];
    GetWindowTextA(hwnd, buf, sizeof buf);
    for (const std::string& t : s->titles) {
        if (t == buf) {
            s->found = hwnd;
            s->title = t;
            return FALSE;
        }
    }
    return TRUE;
}

HWND Find(const std::vector<std::string>& titles, std::string* which = nullptr) {
    Search s;
    s.titles = titles;
    EnumWindows(FindTop, reinterpret_cast<LPARAM>(&s));
    if (which)
        *which = s.title;
    return s.found;
}

BOOL CALLBACK PrintChild(HWND hwnd, LPARAM) {
    char buf[4096];
    if (GetWindowTextA(hwnd, buf, sizeof buf) > 0)
        std::printf("%s\n", buf);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const std::string cmd = argv[1];
    if (cmd == "wait" && argc >= 4) {
        const DWORD timeout = static_cast<DWORD>(std::atoi(argv[2]));
        std::vector<std::string> titles(argv + 3, argv + argc);
        const DWORD start = GetTickCount();
        for (;;) {
            std::string which;
            if (Find(titles, &which)) {
                std::printf("%s\n", which.c_str());
                return 0;
            }
            if (GetTickCount() - start > timeout)
                return 1;
            Sleep(50);
        }
    }
    HWND w = Find({argv[2]});
    if (cmd == "visible")
        return w ? 0 : 1;
    if (!w) {
        std::fprintf(stderr, "plwin: no window \"%s\"\n", argv[2]);
        return 1;
    }
    if (cmd == "text") {
        EnumChildWindows(w, PrintChild, 0);
        return 0;
    }
    if (cmd == "settext" && argc >= 5) {
        HWND c = GetDlgItem(w, std::atoi(argv[3]));
        return c && SendMessageA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4])) ? 0 : 1;
    }
    if (cmd == "masked" && argc >= 4) {
        HWND c = GetDlgItem(w, std::atoi(argv[3]));
        return c && SendMessageA(c, EM_GETPASSWORDCHAR, 0, 0) != 0 ? 0 : 1;
    }
    if (cmd == "command" && argc >= 4)
        return PostMessageA(w, WM_COMMAND, static_cast<WPARAM>(std::atoi(argv[3])), 0) ? 0 : 1;
    if (cmd == "close")
        return PostMessageA(w, WM_CLOSE, 0, 0) ? 0 : 1;
    return 2;
}
