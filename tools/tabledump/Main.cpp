// tabledump's entry: arguments, the password from standard input, the output streams.
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>
#include <textconv/TextConv.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

#include <dbengine/dbengine.h>
#include <engineclient/Secret.h>

#include "OwnConsole.h"

#include "Dump.h"
#include "TextOut.h"

namespace {

// Turns off the echo of a terminal on standard input while the password is typed.
class NoEcho {
public:
    NoEcho() {
#ifdef _WIN32
        m_in = GetStdHandle(STD_INPUT_HANDLE);
        if (GetConsoleMode(m_in, &m_mode)) {
            m_active = SetConsoleMode(m_in, m_mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
        }
#else
        if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_mode) == 0) {
            termios quiet = m_mode;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            m_active = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
#endif
        if (m_active) {
            std::fputs("Password: ", stderr);
            std::fflush(stderr);
        }
    }
    ~NoEcho() {
        if (!m_active)
            return;
#ifdef _WIN32
        SetConsoleMode(m_in, m_mode);
#else
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_mode);
#endif
        std::fputs("\n", stderr);
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;

private:
    bool m_active = false;
#ifdef _WIN32
    HANDLE m_in = nullptr;
    DWORD m_mode = 0;
#else
    termios m_mode{};
#endif
};

// The first line of standard input, without its line end. The buffer is reserved up front so
// that no copy of the password is left behind by a reallocation, and stdin is unbuffered so
// that stdio keeps no copy either. A line longer than the engine takes is read to its end
// and kept only to one byte past the limit, which is refused as too long. False when the line
// is empty.
bool ReadPassword(tabledump::Options& options, std::string& error) {
    constexpr std::size_t kMax = DBE_PASSWORD_MAX;
    std::string& password = options.password;
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    NoEcho quiet;
    password.reserve(kMax + 2);
    std::size_t length = 0;
    for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n'; ++length) {
        if (password.size() <= kMax)  // one byte over: a CR that ends the line is dropped below
            password += static_cast<char>(c);
    }
    if (length > 0 && password.back() == '\r' && length == password.size()) {
        password.pop_back();
        --length;
    }
    if (password.empty()) {
        error = "no password on standard input";
        return false;
    }
    return true;
}
#ifdef _WIN32
// The arguments in UTF-8, from the wide command line: the ANSI one turns letters outside its
// code page into '?'. The wide copy is wiped, as the parser wipes a password in the UTF-8 one.
class Utf8Arguments {
public:
    Utf8Arguments() {
        int n = 0;
        wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
        for (int i = 0; i < n; ++i) {
            m_args.push_back(textconv::FromWide(wide[i]));
            engineclient::Wipe(wide[i], std::wcslen(wide[i]) * sizeof(wchar_t));
        }
        if (wide)
            LocalFree(wide);
        for (std::string& a : m_args)
            m_argv.push_back(a.data());
        m_argv.push_back(nullptr);
    }
    ~Utf8Arguments() {
        for (std::string& a : m_args)
            engineclient::Wipe(a);
    }
    Utf8Arguments(const Utf8Arguments&) = delete;
    Utf8Arguments& operator=(const Utf8Arguments&) = delete;
    int argc() const { return static_cast<int>(m_args.size()); }
    char** argv() { return m_argv.data(); }

private:
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
};
#endif
}  // namespace

int main(int argc, char** argv) {
    using namespace tabledump;
    static const toolconsole::Intro intro{"tabledump", "показывает таблицу так, как её читает движок.",
                                          "shows a table as the engine reads it.",
                                          "tabledump PL.DB\ntabledump --help\n"};
    if (toolconsole::ExplainIfDoubleClicked(argc, intro)) return kExitUsage;
    Options options;
    std::string error;
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // line ends are written as they are meant
    Utf8Arguments utf8;
    argc = utf8.argc();
    argv = utf8.argv();
#endif
    if (!ParseArgs(argc - 1, argv + 1, options, error)) {
        engineclient::Wipe(options.password);
        Report(stderr, {error, "Try 'tabledump --help'."});
        return kExitUsage;
    }
    if (options.help || options.version) {
        engineclient::Wipe(options.password);
        std::string text = options.help ? HelpText() : VersionText() + "\n";
#ifdef _WIN32
        // Help is ASCII; its line ends go out as the console and text files expect.
        for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
            text.insert(at, 1, '\r');
#endif
        std::fwrite(text.data(), 1, text.size(), stdout);
        return kExitOk;
    }
    if (options.passwordSource == PasswordSource::kStdin && !ReadPassword(options, error)) {
        Report(stderr, {error});
        return kExitUsage;
    }
    // Output is gathered into large pieces by the dump itself: no second copy in stdio.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return Dump(options, options.password, stdout, stderr);
}
