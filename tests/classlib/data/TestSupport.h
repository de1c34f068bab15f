// Shared helpers of the playlist tests: a scratch directory that is the current directory
// while a test runs, and fixture tables written by pxlib.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "Playlist.h"
#include "PxlibWriter.h"
#include "ScratchDir.h"
#include "core/Engine.h"

namespace playlist_test {

// The Cyrillic test titles in code page 1251: "Песня о родине 1", "Вечерний вальс 2", ...
inline std::string Title(int n) { return test_support::PlaylistTitle(n, 1251); }

using test_support::PlaylistTable;

// The scratch directory, plus writing fixture tables into it with pxlib.
class ScratchDir : public test_support::CurrentScratchDir {
public:
    ScratchDir() : CurrentScratchDir("playlist-test") {}
    void Write(const fixtures::TableSpec& spec, const std::string& name = "PL.DB") const {
        const std::string err = fixtures::WritePxlibTable(*this / name, spec);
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
