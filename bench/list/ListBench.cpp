// listbench DIR: the playlist list's actions on DIR/PL.DB (opened as the program opens it, a list
// of 34 rows attached) and what each costs: records the engine handed over or stepped across,
// bytes the process read, heap allocations and time. Built natively and for Windows.
//
// Records read per action must not grow with the table, except for a type-ahead letter, which
// is a scan of the table at the engine's speed with no allocation per record.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "core/DataSource.h"
#include "core/Engine.h"
#include "core/LookupListLink.h"
#include "core/Table.h"

#include "Platform.h"

namespace {

// ---- allocation counter (every operator new of the process) -------------------------------
std::uint64_t g_allocations = 0;

// ---- engine work counter: the function table with counting wrappers ----------------------
struct Counters {
    std::uint64_t fetched = 0;  // records copied out by bulk reads
    std::uint64_t moved = 0;    // records stepped across by moves, first and last
    std::uint64_t locates = 0;
};
// Running totals that are never reset; Measure takes the difference of two snapshots.
Counters g_count;
const dbe_api* g_real = nullptr;
dbe_api g_wrapped;
// The loader that was installed before main put CountingLoad in its place; CountingLoad calls it
// to get the real table.
const dbe_api* (*g_realLoad)(dbe_status&) = nullptr;

dbe_status DBE_CALL CountRead(dbe_cursor c, int32_t offset, uint32_t count, uint32_t flags,
                              const uint16_t* fields, uint16_t fieldCount, dbe_cell* cells,
                              void* records, uint32_t* read, int32_t* current) {
    // The count goes to a local first, so reads are tallied even when the caller passes null for
    // read.
    uint32_t n = 0;
    const dbe_status s = g_real->cursor_read(c, offset, count, flags, fields, fieldCount, cells,
                                             records, &n, current);
    g_count.fetched += n;
    if (read) *read = n;
    return s;
}
dbe_status DBE_CALL CountMove(dbe_cursor c, int32_t count, int32_t* moved) {
    int32_t m = 0;
    const dbe_status s = g_real->cursor_move(c, count, &m);
    // Moves backwards come back negative, so the distance is counted: a move of -5 adds 5.
    g_count.moved += static_cast<std::uint64_t>(m < 0 ? -m : m);
    if (moved) *moved = m;
    return s;
}
dbe_status DBE_CALL CountFirst(dbe_cursor c) {
    // A jump to either end counts as one record, whatever status the engine returns.
    ++g_count.moved;
    return g_real->cursor_first(c);
}
dbe_status DBE_CALL CountLast(dbe_cursor c) {
    ++g_count.moved;
    return g_real->cursor_last(c);
}
dbe_status DBE_CALL CountLocateValue(dbe_cursor c, uint16_t n, const dbe_value* v, const void* b, uint32_t l) {
    // One per call, however many blocks or records the engine searches; that cost shows only in
    // the bytes and the time.
    ++g_count.locates;
    return g_real->cursor_locate_value(c, n, v, b, l);
}
dbe_status DBE_CALL CountLocateText(dbe_cursor c, uint16_t n, const char* t, uint32_t l, uint16_t cp, uint32_t f) {
    ++g_count.locates;
    return g_real->cursor_locate_text(c, n, t, l, cp, f);
}

const dbe_api* CountingLoad(dbe_status& status) {
    g_real = g_realLoad(status);
    if (!g_real) return nullptr;
    // The whole table is copied and six entries are replaced, so every other call goes straight to
    // the engine. The copy is static because the caller keeps using the pointer returned here.
    g_wrapped = *g_real;
    g_wrapped.cursor_read = CountRead;
    g_wrapped.cursor_move = CountMove;
    g_wrapped.cursor_first = CountFirst;
    g_wrapped.cursor_last = CountLast;
    g_wrapped.cursor_locate_value = CountLocateValue;
    g_wrapped.cursor_locate_text = CountLocateText;
    return &g_wrapped;
}

// A list without a window: table, data source, link and model wired together. Members are built in
// declaration order, so control exists before link takes its address, and link before source and
// model; destruction runs the other way.
struct Rig {
    Rig() : link(&control), source(link), model(&source) {
        control.SetName("DBLookupListBox1");
        table = new TTable(&owner);
        ds = new TDataSource(&owner);
        ds->SetDataSet(table);
        table->SetTableName("PL.DB");
        link.SetKeyFieldName("Nom");
        link.SetListFieldName("Track");
        // Set before the data source is attached and the table opened, so that the activation
        // reaches the model. Deactivation is ignored.
        link.OnActiveChanged = [this](bool active) { if (active) model.LinkActivated(); };
        // A height of 446 holds 34 whole rows of 13 (442), the page size the measurements assume.
        model.FitHeight(446, 13);
        link.SetDataSource(ds);
    }
    TComponent owner{nullptr};
    TComponent control{nullptr};
    TTable* table;
    TDataSource* ds;
    TLookupListLink link;
    LookupListLinkSource source;
    LookupListModel model;
};

// Runs `prepare` then `action` `repeats` times and prints the averages of `action` alone.
void Measure(const char* name, int repeats, const std::function<void()>& action,
             const std::function<void()>& prepare = {}) {
    Counters sum;
    std::uint64_t allocs = 0;
    long long bytes = 0;
    double ms = 0;
    for (int i = 0; i < repeats; ++i) {
        // Runs before the snapshots, so its work stays out of the figures. Without it each repeat
        // carries on from where the last one left the list.
        if (prepare) prepare();
        const Counters c0 = g_count;
        const std::uint64_t a0 = g_allocations;
        const long long b0 = BytesRead();
        const auto t0 = std::chrono::steady_clock::now();
        action();
        const auto t1 = std::chrono::steady_clock::now();
        ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
        // Read after t1, so the cost of asking for the byte count is not timed.
        bytes += BytesRead() - b0;
        allocs += g_allocations - a0;
        sum.fetched += g_count.fetched - c0.fetched;
        sum.moved += g_count.moved - c0.moved;
        sum.locates += g_count.locates - c0.locates;
    }
    // Records are those fetched plus those stepped across, per repeat: 680 fetched and 20 moved
    // over 20 repeats print as 35.0.
    std::printf("%-38s %9.3f ms %8.1f records %5.1f locates %10.0f bytes %7.1f allocs\n", name,
                ms / repeats, double(sum.fetched + sum.moved) / repeats, double(sum.locates) / repeats,
                double(bytes) / repeats, double(allocs) / repeats);
}

}  // namespace

void* operator new(std::size_t size) {
    ++g_allocations;
    // malloc(0) may return null, which would look like exhausted memory, so at least one byte is
    // asked for. The default array forms forward here and are counted too.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // malloc and free are the pair here
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

int main(int argc, char** argv) {
    if (argc < 2 || !EnterFolder(argv[1])) {
        std::fprintf(stderr, "usage: listbench DIR   (DIR holds PL.DB)\n");
        return 2;
    }
    SetUpEngine();  // no library start-up in this program
    // Save the real loader before replacing it, or CountingLoad would call itself. Both lines must
    // come before the engine starts, or the session would hold the uncounted table.
    g_realLoad = EnginePlatform().load;
    EnginePlatform().load = CountingLoad;
    try {
        Rig rig;
        TSession::Default();  // starting the engine is not the list's work
        // Run once: the table stays open for all the actions below.
        Measure("open (first 34 rows)", 1, [&] { rig.table->Open(); });
        std::printf("rows=%d\n", rig.model.Rows());
        const int reps = 20;
        LookupListModel& m = rig.model;
        // Once only, because after the first press something is selected.
        Measure("Down (nothing selected: the first)", 1, [&] { m.KeyDown(LookupNavKey::Down); });
        Measure(
            "End", reps, [&] { m.KeyDown(LookupNavKey::End); }, [&] { m.KeyDown(LookupNavKey::Home); });
        Measure(
            "Home", reps, [&] { m.KeyDown(LookupNavKey::Home); }, [&] { m.KeyDown(LookupNavKey::End); });
        Measure("Page Down", reps, [&] { m.KeyDown(LookupNavKey::PageDown); });
        Measure("Page Up", reps, [&] { m.KeyDown(LookupNavKey::PageUp); });
        Measure("Down", reps, [&] { m.KeyDown(LookupNavKey::Down); });
        // y is 263, three pixels into row 20 counted from zero (260 to 272).
        Measure(
            "click (row 20)", reps, [&] { m.MouseDown(20 * 13 + 3); m.MouseUp(); },
            [&] { m.Scroll(LookupScroll::PageDown); });
        Measure("scroll bar line down", reps, [&] { m.Scroll(LookupScroll::LineDown); });
        Measure("scroll bar page down", reps, [&] { m.Scroll(LookupScroll::PageDown); });
        Measure("wheel one notch down (3 rows)", reps, [&] { m.Wheel(-120, 3); });
        Measure("wheel one notch up (3 rows)", reps, [&] { m.Wheel(120, 3); });
        // A notch is 120, so 40 at three rows a notch makes one row.
        Measure("wheel, a third of a notch (1 row)", reps, [&] { m.Wheel(-40, 3); });
        m.KeyDown(LookupNavKey::End);
        // A copy, so the key stays that of the last record while later actions move the selection.
        // End must come first, since the pointer is dereferenced unchecked.
        const LookupKey lastKey = *m.SelectedKey();
        // The preparation selects the last record but one, then scrolls to the top, leaving the
        // selection out of view for Down to bring back.
        Measure(
            "key brings back an out-of-view record", reps, [&] { m.KeyDown(LookupNavKey::Down); },
            [&] { m.KeyDown(LookupNavKey::End); m.KeyDown(LookupNavKey::Up); m.Scroll(LookupScroll::Top); });
        Measure(
            "locate by Nom (the last record)", reps, [&] { rig.source.LocateKey(lastKey); },
            [&] { m.KeyDown(LookupNavKey::Home); });
        // A made-up time passed with each letter, shared by the three measurements: 5000, 10000
        // and so on, so letters are always 5000 apart however fast the loop runs.
        std::int64_t clock = 0;
        Measure("type-ahead 'Z', no match (full scan)", 5, [&] { m.Char('Z', clock += 5000); });
        Measure("type-ahead Cyrillic, no match (full scan)", 5, [&] { m.Char(0xC6, clock += 5000); });
        Measure("type-ahead Cyrillic, early match", reps, [&] { m.Char(0xEA, clock += 5000); });
        rig.table->Close();
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s: %s\n", e.ClassName(), e.Message().c_str());
        return 1;
    }
    // The rig went out of scope with the try block, so its table and link are gone before the
    // session ends.
    TSession::Shutdown();
    return 0;
}
