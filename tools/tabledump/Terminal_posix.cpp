// POSIX: termios on standard input; the arguments are already bytes as the shell passed them.
#include <termios.h>
#include <unistd.h>

#include "Terminal.h"

namespace tabledump {

namespace {
termios g_saved{};
}  // namespace

bool EchoOff() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &g_saved) != 0)
        return false;
    termios quiet = g_saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    return tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
}

void RestoreEcho() { tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved); }

void RawStdout() {}

Arguments::Arguments(int argc, char** argv) : m_argv(argv, argv + argc) { m_argv.push_back(nullptr); }

Arguments::~Arguments() = default;

}  // namespace tabledump
