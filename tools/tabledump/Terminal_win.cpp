// Windows: the console's mode on standard input; the arguments from the wide command line.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>

#include <engineclient/Secret.h>
#include <textconv/TextConv.h>

#include "Terminal.h"

namespace tabledump {

namespace {
// Both are set by EchoOff and read by RestoreEcho, which therefore must run only after EchoOff.
HANDLE g_in = nullptr;
DWORD g_saved = 0;
}  // namespace

bool EchoOff() {
    g_in = GetStdHandle(STD_INPUT_HANDLE);
    // Fails for a file or a pipe, which is how a non-console input is told apart.
    if (!GetConsoleMode(g_in, &g_saved))
        return false;
    return SetConsoleMode(g_in, g_saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
}

void RestoreEcho() { SetConsoleMode(g_in, g_saved); }

// In text mode the runtime would turn "\r\n" into "\r\r\n".
void RawStdout() { _setmode(_fileno(stdout), _O_BINARY); }

Arguments::Arguments(int, char**) {
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    for (int i = 0; i < n; ++i) {
        m_args.push_back(textconv::FromWide(wide[i]));
        engineclient::Wipe(wide[i], std::wcslen(wide[i]) * sizeof(wchar_t));
    }
    if (wide)
        LocalFree(wide);
    // Pointers are taken only once m_args has stopped growing: a reallocation moves the strings,
    // and short ones keep their characters inside the object.
    for (std::string& a : m_args)
        m_argv.push_back(a.data());
    m_argv.push_back(nullptr);
}

Arguments::~Arguments() {
    for (std::string& a : m_args)
        engineclient::Wipe(a);
}

}  // namespace tabledump
