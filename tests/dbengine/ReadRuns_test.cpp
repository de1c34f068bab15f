// Tables read in runs of many blocks: scans that span several runs, of every block size, ending
// anywhere in a run or inside a block, encrypted or with the chain jumping between runs, give
// every record, in bulk and one at a time, forwards and backwards; a forward scan reads the file
// in few calls and holds no more than two longest runs.
#include <dbengine/dbengine.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ApiInternal.h"
#include "EngineRig.h"
#include "OwnWriter.h"

using namespace enginetest;

namespace {

constexpr int kPerBlock2K = 30;  // Numbered's 66-byte records in a 2 KiB block

// Nom and Track of every record by bulk reads of `batch`, from a freshly opened cursor.
std::vector<std::string> BulkScan(dbe_cursor c, uint32_t batch) {
    std::vector<dbe_cell> cells(static_cast<size_t>(batch) * 2);
    std::vector<std::string> out;
    for (uint32_t read = batch; read == batch;) {
        const dbe_status st = dbe_cursor_read(c, 1, batch, DBE_READ_ADVANCE, nullptr, 2, cells.data(), nullptr,
                                              &read, nullptr);
        if (st != DBE_OK) {
            out.push_back("<read error " + std::to_string(st) + ">");
            break;
        }
        for (uint32_t i = 0; i < read; ++i)
            out.push_back(std::to_string(cells[2 * i].integer) + " " +
                          std::string(cells[2 * i + 1].bytes, cells[2 * i + 1].length));
    }
    return out;
}

std::vector<std::string> Expected(int records) {
    std::vector<std::string> out;
    for (int i = 1; i <= records; ++i) out.push_back(std::to_string(i * 10) + " Track " + std::to_string(i));
    return out;
}

std::vector<std::string> Noms(int records) {
    std::vector<std::string> out;
    for (int i = 1; i <= records; ++i) out.push_back(std::to_string(i * 10));
    return out;
}

}  // namespace

TEST(ReadRuns, ScansOverManyRunsGiveEveryRecord) {
    struct Case {
        const char* what;
        int records;
        int blockKiB;
        fixtures::OwnLayout layout;
        const char* password;
    };
    fixtures::OwnLayout cut;
    cut.padLastBlock = false;
    fixtures::OwnLayout jumping;  // forward through runs, then back, then on past the end of both
    jumping.recordsPerBlock = kPerBlock2K;
    for (int b = 1; b <= 300; ++b) jumping.physicalOrder.push_back(b);
    for (int b = 500; b <= 667; ++b) jumping.physicalOrder.push_back(b);
    for (int b = 301; b <= 499; ++b) jumping.physicalOrder.push_back(b);
    const Case cases[] = {
        {"2 KiB blocks, 1.3 MiB: many runs, the last one short", 20000, 2, {}, nullptr},
        {"32 KiB blocks, some runs not whole blocks long", 20000, 32, {}, nullptr},
        {"4 KiB blocks, the file ends after the last record", 12345, 4, cut, nullptr},
        {"encrypted, decrypted block by block within each run", 20000, 2, {}, "pw"},
        {"the chain jumps between runs", 667 * kPerBlock2K, 2, jumping, nullptr},
    };
    ScratchDir dir;
    Engine e(dir.path());
    ASSERT_EQ(dbe_session_add_password(e.session(), "pw"), DBE_OK);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fixtures::TableSpec t = Numbered(k.records);
        t.blockKiB = k.blockKiB;
        if (k.password) t.password = k.password;
        ASSERT_TRUE(fixtures::WriteOwnTable(dir / "T.DB", t, k.layout));
        const uint64_t fileBytes = std::filesystem::file_size(dir / "T.DB");
        const std::vector<std::string> expected = Expected(k.records);
        for (uint32_t batch : {97u, 1000u}) {
            dbe_cursor c;
            ASSERT_EQ(e.Open("T.DB", c), DBE_OK) << ErrorStack();
            EXPECT_EQ(BulkScan(c, batch), expected) << "in batches of " << batch;
            const dbe::TableFile& file = dbe::CursorOf(c)->table().data();
            if (k.layout.physicalOrder.empty()) {
                // Runs double from 48 KiB to 256 KiB: a handful to reach the longest, and two
                // carry the walk.
                EXPECT_LE(file.readCalls(), 5 + fileBytes / (256 * 1024)) << fileBytes << " bytes";
                EXPECT_LE(file.runMemory(), 512u * 1024);
            }
            ASSERT_EQ(dbe_cursor_close(c), DBE_OK);
        }
        dbe_cursor c;
        ASSERT_EQ(e.Open("T.DB", c), DBE_OK) << ErrorStack();
        std::vector<std::string> noms = Noms(k.records);
        EXPECT_EQ(Column(c, 1), noms);
        ASSERT_EQ(dbe_cursor_last(c), DBE_OK) << ErrorStack();
        std::vector<std::string> back = {Text(c, 1)};
        for (int32_t moved = -1; dbe_cursor_move(c, -1, &moved) == DBE_OK && moved == -1;) back.push_back(Text(c, 1));
        std::reverse(noms.begin(), noms.end());
        EXPECT_EQ(back, noms);
        // The same cursor once more from the start: the runs left by the walk back serve again.
        EXPECT_EQ(Column(c, 1), Noms(k.records));
        ASSERT_EQ(dbe_cursor_close(c), DBE_OK);
    }
}
