// Fuzz target: the readers of lists and tables of titles (M3U, PLS, WPL and XSPF through the
// XML reader, CSV with its dialect; M3U and tables also fed in pieces, which must read as the
// whole text does) and the junk test of audio files, over any bytes. Built with
// libFuzzer under clang (tests/fuzz/run.sh); ReplayMain.cpp replays tests/corpus/lists under
// ctest with any compiler.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Junk.h"
#include "Lists.h"
#include "Sources.h"

namespace {

// The text fed as a run feeds a large source: in pieces of `step` bytes, what a reader leaves
// unused coming again with the next piece.
template <typename Row, typename Reader>
bool InPieces(Reader& reader, std::string_view text, size_t step, std::vector<Row>& out) {
    std::string pending, error;
    size_t at = 0;
    for (bool atEnd = false; !atEnd;) {
        const size_t n = std::min(step, text.size() - at);
        pending.append(text.substr(at, n));
        at += n;
        atEnd = at == text.size();
        size_t used = 0;
        const auto take = [&](Row&& r) {
            out.push_back(std::move(r));
            return true;
        };
        if (!reader.Feed(pending, atEnd, used, take, error)) return false;
        pending.erase(0, used);
    }
    return true;
}

}  // namespace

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
    // read in pieces, a list or table gives what it gives read whole
    const size_t step = size ? 1 + data[0] % 13 : 1;
    const std::string text = DecodeListText(bytes, true, latin);
    std::vector<ListEntry> whole, pieced;
    std::string error;
    // A source that fails is refused whole (its table is never put in place), so only success
    // and failure must agree then: a reader fed in pieces has handed out the rows before the fault.
    M3uReader m3u;
    const bool m3uRead = ParseM3u(text, whole, error);
    if (m3uRead != InPieces(m3u, text, step, pieced)) __builtin_trap();
    if (m3uRead && whole.size() != pieced.size()) __builtin_trap();
    for (size_t i = 0; m3uRead && i < whole.size(); ++i)
        if (whole[i].title != pieced[i].title || whole[i].location != pieced[i].location ||
            whole[i].line != pieced[i].line)
            __builtin_trap();
    for (const bool tabs : {false, true}) {
        std::vector<TitleRow> rows, rowsPieced;
        TitleTableReader table(tabs);
        const bool tableRead = ParseTitleTable(text, tabs, rows, error);
        if (tableRead != InPieces(table, text, step, rowsPieced)) __builtin_trap();
        if (!tableRead) continue;
        if (rows.size() != rowsPieced.size()) __builtin_trap();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].key != rowsPieced[i].key || rows[i].title != rowsPieced[i].title ||
                rows[i].artist != rowsPieced[i].artist || rows[i].path != rowsPieced[i].path ||
                rows[i].line != rowsPieced[i].line)
                __builtin_trap();
    }
    for (const char* extension : {".mp3", ".wav", ".ogg", ".acc", ".wma"}) {
        MemorySource file(bytes);
        JunkByContent(extension, file);
    }
    return 0;
}
