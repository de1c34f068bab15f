// The tool's error lines against the player's error box: for each table that fails, the
// message of the class library's table (what the box shows, lines joined by CR LF) equals the
// lines tabledump prints on standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Dump.h"
#include "OwnWriter.h"
#include "ScratchDir.h"
#include "core/Component.h"
#include "core/Engine.h"
#include "core/Exceptions.h"
#include "core/Table.h"

namespace {

struct ScratchDir : fixtures::ScratchDir {
    ScratchDir() : fixtures::ScratchDir("tabledump-test") {}
};

fixtures::TableSpec Playlist() {
    fixtures::TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 60}};
    t.keyFields = 1;
    t.codePage = 1251;
    for (int i = 1; i <= 40; ++i)
        t.rows.push_back({fixtures::Int(i), fixtures::Text("\xCF\xE5\xF1\xED\xFF " + std::to_string(i))});
    return t;
}

// What the player's error box says when its table of this name fails to open.
std::string PlayerMessage(const std::string& name) {
    std::string message = "(opened)";
    {
        TComponent owner(nullptr);
        auto* table = new TTable(&owner);
        table->SetTableName(name);
        try {
            table->Open();
        } catch (const EDBEngineError& e) {
            message = e.Message();
        }
    }
    TSession::Shutdown();
    return message;
}

// tabledump's standard error for the same name, lines joined as the box joins them.
std::string ToolMessage(const std::string& name, int& code) {
    tabledump::Options options;
    options.path = name;
    std::string password;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    code = tabledump::Dump(options, password, out, err);
    std::string text;
    std::rewind(err);
    for (int c; (c = std::fgetc(err)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(out);
    std::fclose(err);
    std::string joined;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (!joined.empty())
            joined += "\r\n";
        joined += text.substr(start, end - start);
        start = end + 1;
    }
    return joined;
}

}  // namespace

TEST(TableDumpErrorBox, SameLinesAsThePlayersErrorBox) {
    ScratchDir dir;
    ASSERT_TRUE(fixtures::WriteOwnTable("PL.DB", Playlist()));
    std::vector<uint8_t> bytes = fixtures::ReadBytes("PL.DB");
    std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 100);
    ASSERT_TRUE(fixtures::WriteBytes("CUT.DB", header));  // fails while the header is read
    bytes.resize(0x800 + 100);
    ASSERT_TRUE(fixtures::WriteBytes("BLOCK.DB", bytes));  // fails while the first records are read
    fixtures::TableSpec locked = Playlist();
    locked.password = "Tajna-7";
    ASSERT_TRUE(fixtures::WriteOwnTable("LOCKED.DB", locked));
    ASSERT_TRUE(fixtures::WriteBytes("notes.txt", {'x'}));

    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"NONE.DB", tabledump::kExitNoSuchTable},
        {"NONE", tabledump::kExitNoSuchTable},
        {"missing/PL.DB", tabledump::kExitNoSuchTable},
        {"CUT.DB", tabledump::kExitDamaged},
        {"BLOCK.DB", tabledump::kExitDamaged},
        {"LOCKED.DB", tabledump::kExitPassword},
        {"notes.txt", tabledump::kExitFailure},
        {"data.dbf", tabledump::kExitFailure},
    };
    for (const auto& c : cases) {
        int code = -1;
        const std::string tool = ToolMessage(c.name, code);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(tool, PlayerMessage(c.name)) << c.name;
        EXPECT_FALSE(tool.empty()) << c.name;
    }
}
