// tabledump's entry: arguments, the password from standard input, the output streams.
#include <cstdio>
#include <string>

#include <dbengine/dbengine.h>
#include <engineclient/Secret.h>

#include "OwnConsole.h"

#include "Dump.h"
#include "Terminal.h"
#include "TextOut.h"

namespace {

// The echo of a terminal on standard input is off while the password is typed.
class NoEcho {
public:
    NoEcho() : m_active(tabledump::EchoOff()) {
        if (m_active) {
            std::fputs("Password: ", stderr);
            std::fflush(stderr);
        }
    }
    ~NoEcho() {
        if (!m_active)
            return;
        tabledump::RestoreEcho();
        std::fputs("\n", stderr);
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;

private:
    bool m_active;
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
}  // namespace

int main(int argc, char** argv) {
    using namespace tabledump;
    static const toolconsole::Intro intro{"tabledump", "показывает таблицу так, как её читает движок.",
                                          "shows a table as the engine reads it.",
                                          "tabledump PL.DB\ntabledump --help\n"};
    if (toolconsole::ExplainIfDoubleClicked(argc, intro)) return kExitUsage;
    Options options;
    std::string error;
    RawStdout();  // line ends are written as they are meant
    Arguments utf8(argc, argv);
    argc = utf8.argc();
    argv = utf8.argv();
    if (!ParseArgs(argc - 1, argv + 1, options, error)) {
        engineclient::Wipe(options.password);
        Report(stderr, {error, "Try 'tabledump --help'."});
        return kExitUsage;
    }
    if (options.help || options.version) {
        engineclient::Wipe(options.password);
        const std::string lines = options.help ? HelpText() : VersionText() + "\n";
        // Help is ASCII; its line ends go out as the console and text files expect.
        std::string text;
        for (const char c : lines) {
            if (c == '\n')
                text += kTextEol;
            else
                text += c;
        }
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
