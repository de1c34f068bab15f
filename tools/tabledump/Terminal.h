// What tabledump's entry needs of the system around it: the terminal's echo while a password is
// typed, the arguments in UTF-8 and standard output as raw bytes (Terminal_posix.cpp,
// Terminal_win.cpp).
#pragma once

#include <string>
#include <vector>

namespace tabledump {

// Turns off the echo of a terminal on standard input; false when standard input is none (a
// file, a pipe) or its mode cannot be changed. RestoreEcho undoes it.
bool EchoOff();
void RestoreEcho();

// Standard output takes the bytes as written: no line end is translated on the way.
void RawStdout();

// The arguments in UTF-8. Natively argv itself, so that the parser's wipe of a password reaches
// the process's own copy. On Windows from the wide command line (the ANSI one turns letters
// outside its code page into '?'); the wide copy is wiped at once, the UTF-8 one on destruction.
class Arguments {
public:
    Arguments(int argc, char** argv);
    ~Arguments();
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    int argc() const { return static_cast<int>(m_argv.size()) - 1; }
    char** argv() { return m_argv.data(); }

private:
    std::vector<std::string> m_args;  // Windows: the converted arguments m_argv points into
    std::vector<char*> m_argv;        // null-terminated
};

}  // namespace tabledump
