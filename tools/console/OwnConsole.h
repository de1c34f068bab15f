// A console tool started from Explorer (a double click, or a file dropped on it) gets a console
// window of its own, which closes the moment the tool ends: its output would flash and vanish.
#pragma once

namespace toolconsole {

// What the tool tells a user who double-clicked it. Texts are UTF-8; `examples` are command
// lines, one a line, each ending with '\n'.
struct Intro {
    const char* name;    // "tabledump"
    const char* whatRu;  // what it does, one sentence in Russian
    const char* whatEn;  // the same in English
    const char* examples;
};

// Call first in main. On a console of the tool's own and with no arguments it shows the intro and
// how to open a command prompt, waits for a key and returns true: main then returns. With
// arguments the tool runs, and at its end a key closes the window. Anywhere else (a command
// prompt, redirected streams, not Windows) it does nothing and returns false.
bool ExplainIfDoubleClicked(int argc, const Intro& intro);

}  // namespace toolconsole
