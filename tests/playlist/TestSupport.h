// Shared helpers of the playlist tests: a scratch directory that is the current directory
// while a test runs, and fixture tables written by pxlib.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "PxlibWriter.h"
#include "ScratchDir.h"
#include "core/Engine.h"

namespace playlist_test {

// Titles in code page 1251: "Песня N", "Вальс N", ...
inline std::string Title(int n) {
    static const char* const kBase[] = {"\xCF\xE5\xF1\xED\xFF", "\xC2\xE0\xEB\xFC\xF1",
                                        "\xCA\xE0\xEB\xE8\xED\xEA\xE0", "Blue River"};
    return std::string(kBase[n % 4]) + " " + std::to_string(n);
}

// Nom long key, Track alpha 60, records 1..n, Cyrillic titles in 1251.
inline fixtures::TableSpec Playlist(int n, bool keyed = true) {
    fixtures::TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 60}};
    t.keyFields = keyed ? 1 : 0;
    t.codePage = 1251;
    for (int i = 1; i <= n; ++i)
        t.rows.push_back({fixtures::Int(i), fixtures::Text(Title(i))});
    return t;
}

// The scratch directory, plus writing fixture tables into it with pxlib.
class ScratchDir : public fixtures::ScratchDir {
public:
    ScratchDir() : fixtures::ScratchDir("playlist-test") {}
    void Write(const fixtures::TableSpec& spec, const std::string& name = "PL.DB") const {
        const std::string err = fixtures::WritePxlibTable(File(name), spec);
        if (!err.empty())
            throw std::runtime_error(err);
    }
};

// Restores the engine hooks and ends the default session after each test.
struct EngineReset {
    TEnginePlatform saved = EnginePlatform();
    ~EngineReset() {
        TSession::Shutdown();
        EnginePlatform() = saved;
    }
};

}  // namespace playlist_test
