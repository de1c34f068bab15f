// tabledump's entry: arguments, the password from standard input, the output streams.
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

#include "Dump.h"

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
// that stdio keeps no copy either. False when the line is empty or too long for the engine.
bool ReadPassword(std::string& password, std::string& error) {
    constexpr std::size_t kMax = 255;
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    NoEcho quiet;
    password.reserve(kMax + 1);
    bool tooLong = false;
    for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';) {
        if (password.size() < kMax)
            password += static_cast<char>(c);
        else
            tooLong = true;
    }
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (tooLong) {
        tabledump::Wipe(password);
        error = "the password on standard input is longer than 255 bytes";
        return false;
    }
    if (password.empty()) {
        error = "no password on standard input";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tabledump;
    Options options;
    std::string error;
    if (!ParseArgs(argc - 1, argv + 1, options, error)) {
        Wipe(options.password);
        std::fprintf(stderr, "tabledump: %s\nTry 'tabledump --help'.\n", error.c_str());
        return kExitUsage;
    }
    if (options.help) {
        Wipe(options.password);
        std::fputs(HelpText(), stdout);
        return kExitOk;
    }
    if (options.passwordSource == PasswordSource::kStdin &&
        !ReadPassword(options.password, error)) {
        std::fprintf(stderr, "tabledump: %s\n", error.c_str());
        return kExitUsage;
    }
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // line ends are written as they are meant
#endif
    // Output is gathered into large chunks by the dump itself: no second copy in stdio.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return Dump(options, options.password, stdout, stderr);
}
