// mkplaylist: makes the player's playlist table from a folder, an M3U list or a table of titles.
#include <cstdio>
#include <exception>

#include "Cli.h"
#include "Make.h"
#include "OwnConsole.h"
#include "Platform.h"
#include "Playlist.h"
#include "player/version.h"

int main(int argc, char** argv) {
    using namespace mkplaylist;
    static const toolconsole::Intro intro{"mkplaylist", "делает список дорожек PL.DB из папки с музыкой или списка.",
                                          "makes the playlist PL.DB from a music folder or a list.",
                                          "mkplaylist --force D:\\Музыка\nmkplaylist --help\n"};
    if (toolconsole::ExplainIfDoubleClicked(argc, intro)) return kExitUsage;
    Options options;
    std::string error;
    if (!ParseArgs(Arguments(argc, argv), options, error)) {
        WriteOut(stderr, "mkplaylist: " + error + "\nTry 'mkplaylist --help'.\n");
        return kExitUsage;
    }
    if (options.help) {
        const unsigned ansi = SystemAnsiCodePage();
        WriteOut(stdout, HelpText(ansi ? ansi : 1251, ansi != 0));
        return kExitOk;
    }
    if (options.version) {
        WriteOut(stdout, "mkplaylist " PLAYER_VERSION_STRING "\n");
        return kExitOk;
    }
    // Caught here so that the run's temporary files and its lock go on the way out.
    try {
        return MakePlaylist(options);
    } catch (const std::exception& e) {
        WriteOut(stderr, std::string("mkplaylist: ") + e.what() + "\n");
        return kExitWriteFailed;
    }
}
