// Fuzz target: open a table from bytes in memory and walk and read it every way a caller can.
// The input is the table file, optionally followed by "\nPX:" and a primary index, and by
// "\nMB:" and a memo file.
// Built with libFuzzer under clang (tests/fuzz/run.sh); ReplayMain.cpp replays the corpus
// under ctest with any compiler.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BulkRead.h"
#include "Cursor.h"
#include "Errors.h"
#include "File.h"
#include "FieldDecode.h"

namespace {

// Splits off the part after `marker` (searched from the end); returns its bytes.
std::string_view Cut(std::string_view& all, std::string_view marker) {
    size_t at = all.rfind(marker);
    if (at == std::string_view::npos) return {};
    std::string_view part = all.substr(at + marker.size());
    all = all.substr(0, at);
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::string_view memo = Cut(all, "\nMB:");
    const std::string_view index = Cut(all, "\nPX:");
    auto bytes = [](std::string_view v) {
        return std::make_unique<dbe::MemoryFile>(reinterpret_cast<const uint8_t*>(v.data()), v.size());
    };
    dbe::CompanionOpener opener = [&](const std::string& path, std::unique_ptr<dbe::IFile>& out) {
        std::string_view part = path == "px" ? index : memo;
        if (part.empty()) return dbe::Fail(DBE_E_NO_MEMO_FILE);
        out = bytes(part);
        return dbe::Status{DBE_OK};
    };
    dbe::TablePaths paths;
    paths.index = "px";
    paths.memo = "mb";
    std::unique_ptr<dbe::Table> table;
    const std::vector<std::string_view> passwords = {"pw", "123"};
    dbe::ClearErrors();
    if (dbe::Table::Open(bytes(all), paths, passwords, opener, table)) return 0;
    const uint32_t recordSize = table->header().recordSize;
    const std::vector<dbe::Field> fields = table->fields();
    dbe::Cursor cursor(std::move(table));

    auto visit = [&](const uint8_t* rec) {
        dbe::TextBuffer text;
        bool blank;
        dbe_value v;
        for (const dbe::Field& f : fields) {
            dbe::DecodeValue(f, rec, v);
            dbe::FormatText(f, rec, text, blank);
            if (f.type >= DBE_FT_MEMO && f.type <= DBE_FT_GRAPHIC) {
                uint8_t buf[64];
                uint32_t copied, length;
                (void)cursor.table().ReadBlob(f, rec, 0, buf, sizeof buf, copied, length);
            }
        }
    };
    if (cursor.First() == DBE_OK) {
        for (int guard = 0; guard < 200000; ++guard) {
            visit(cursor.CurrentRecord());
            int32_t moved = 0;
            if (cursor.Move(1, moved) != DBE_OK || moved == 0) break;
        }
    }
    if (cursor.Last() == DBE_OK) {
        int32_t moved = 0;
        (void)cursor.Move(-7, moved);
        (void)cursor.Move(-1000000, moved);
        (void)cursor.Move(3, moved);
    }
    std::vector<uint8_t> rows(static_cast<size_t>(recordSize) * 34);
    uint32_t fetched;
    int32_t current;
    (void)cursor.Fetch(-17, 34, rows.data(), fetched, current);

    // The bulk path: every field of every record in batches, then a window around the end.
    // Each value's bytes are read, so that a pointer into freed or foreign memory shows.
    dbe::BulkReader bulk;
    const auto fieldCount = static_cast<uint16_t>(fields.size());
    std::vector<dbe_cell> cells(static_cast<size_t>(fieldCount) * 34);
    unsigned sum = 0;
    auto touch = [&](uint32_t n) {
        for (size_t i = 0; i < static_cast<size_t>(n) * fieldCount; ++i)
            for (uint32_t k = 0; cells[i].bytes && k < cells[i].length; ++k)
                sum += static_cast<uint8_t>(cells[i].bytes[k]);
    };
    if (cursor.First() == DBE_OK) {
        for (int32_t offset = 0, guard = 0; guard < 20000; offset = 1, ++guard) {
            uint32_t read = 0;
            dbe::Status st =
                bulk.Read(cursor, offset, 34, true, nullptr, fieldCount, cells.data(), rows.data(), read, current);
            touch(read);
            if (st != DBE_OK || read < 34) break;
        }
    }
    if (cursor.Last() == DBE_OK) {
        uint32_t read = 0;
        (void)bulk.Read(cursor, -20, 34, false, nullptr, fieldCount, cells.data(), nullptr, read, current);
        touch(read);
    }
    if (sum == 0xFFFFFFFFu) std::abort();
    if (!fields.empty()) {
        const dbe::Field first = fields.front();
        bool used = false;
        (void)cursor.LocateByIndex(
            {}, [&](const uint8_t* rec) {
                dbe_value v;
                dbe::DecodeValue(first, rec, v);
                return v.blank ? -1 : v.integer < 7 ? -1
                                  : v.integer > 7   ? 1
                                                    : 0;
            },
            used);
        (void)cursor.LocateScan(1, [&](const uint8_t* rec) {
            dbe_value v;
            dbe::DecodeValue(first, rec, v);
            return !v.blank && v.integer == 7;
        });
    }
    return 0;
}
