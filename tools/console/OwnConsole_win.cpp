// Windows: a console of the tool's own is told by the processes attached to it.
#include "OwnConsole.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <conio.h>

#include <cstdlib>
#include <string>

namespace toolconsole {
namespace {

// The console is the tool's own when no other process (a command prompt) is attached to it.
// GetConsoleProcessList exists since Windows XP; where it fails, the console counts as shared.
// Under Wine a Unix terminal is the console, alone like Explorer's but it stays open.
bool OnOwnConsole() {
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) return false;
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) ||
        !GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
        return false;  // a stream is redirected: someone else reads the output
    DWORD ids[2];
    return GetConsoleProcessList(ids, 2) == 1;
}

// Wide characters straight to the console: the text does not pass through the program's code page.
void Show(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    DWORD written = 0;
    WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string Indented(const char* lines) {
    std::string out;
    for (const char* p = lines; *p; ++p) {
        if (p == lines || p[-1] == '\n') out += "    ";
        out += *p;
    }
    return out;
}

void WaitForKey() {
    Show("\nНажмите любую клавишу, чтобы закрыть окно.\nPress any key to close the window.");
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
    _getch();
}

}  // namespace

bool ExplainIfDoubleClicked(int argc, const Intro& intro) {
    if (!OnOwnConsole()) return false;
    if (argc > 1) {
        std::atexit(WaitForKey);
        return false;
    }
    // Lines fit the 80 columns of a console window; no characters beyond the OEM code pages'.
    const std::string examples = Indented(intro.examples);
    Show(std::string(intro.name) + ": " + intro.whatRu +
         "\nЭто консольная программа, её запускают из командной строки, например:\n" + examples +
         "Командная строка в этой папке: наберите cmd в адресной строке Проводника\n"
         "и нажмите Enter, или щёлкните по папке правой кнопкой мыши, удерживая Shift,\n"
         "и выберите \"Открыть окно команд\". Подробнее в README.txt.\n"
         "\n" +
         intro.name + ": " + intro.whatEn +
         "\nThis is a console program, to be run from a command prompt, for example:\n" + examples +
         "A command prompt in this folder: type cmd in Explorer's address bar and press\n"
         "Enter, or hold Shift, right-click the folder and choose \"Open command window\n"
         "here\". More in README.txt.\n");
    WaitForKey();
    return true;
}

}  // namespace toolconsole
