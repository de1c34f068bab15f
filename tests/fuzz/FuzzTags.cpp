// Fuzz target: the audio tag readers over any bytes (as a file of any kind would give them).
// Built with libFuzzer under clang (tests/fuzz/run.sh); ReplayMain.cpp replays the corpus in
// tests/corpus/tags under ctest with any compiler.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Tags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mkplaylist::MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
    const mkplaylist::Tags tags = mkplaylist::ReadTags(source);
    // what comes out is bounded by the readers' own caps, never by a length in the input
    if (tags.title.text.size() > 65536 || tags.artist.text.size() > 65536) __builtin_trap();
    return 0;
}
