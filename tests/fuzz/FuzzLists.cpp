// Fuzz target: the readers of lists and tables of titles (M3U, PLS, WPL and XSPF through the
// XML reader, CSV with its dialect) and the junk test of audio files, over any bytes. Built with
// libFuzzer under clang (tests/fuzz/run.sh); ReplayMain.cpp replays tests/corpus/lists under
// ctest with any compiler.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Junk.h"
#include "Lists.h"
#include "Sources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mkplaylist;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const LegacyDecoder latin = [](std::string_view b) { return std::string(b.size(), '?'); };
    for (ListFormat f : {ListFormat::kM3u8, ListFormat::kPls, ListFormat::kWpl, ListFormat::kXspf}) {
        const std::string text = DecodeListBytes(f, bytes, latin);
        std::vector<ListEntry> entries;
        std::string error;
        ParseList(f, text, entries, error);
        // no entry is made of more than the text holds: nothing expands
        size_t total = 0;
        for (const ListEntry& e : entries) total += e.title.size() + e.artist.size() + e.location.size();
        if (total > 4 * text.size() + 16) __builtin_trap();
    }
    std::vector<TitleRow> rows;
    std::string error;
    ParseTitleTable(DecodeListText(bytes, true, latin), false, rows, error);
    for (const char* extension : {".mp3", ".wav", ".ogg", ".acc", ".wma"}) {
        MemorySource file(bytes);
        JunkByContent(extension, file);
    }
    return 0;
}
