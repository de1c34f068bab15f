// The Windows side of data access, in-process under Wine: dbengine.dll loaded beside the
// executable on first use, a table's text handed on in the program's ANSI code page, and the
// engine shut down with the session.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "OwnWriter.h"
#include "core/DataLink.h"
#include "core/DataSource.h"
#include "core/Engine.h"
#include "core/Exceptions.h"
#include "core/Table.h"
#include "win/EngineLoader.h"

namespace {

// The library's start-up does not run in a test: hand data access its Windows part here.
const bool g_platformHanded = (EnginePlatform() = WindowsEnginePlatform(), true);

// The first call, with no buffer, returns the size needed and the second fills it. The length is
// passed explicitly, so no terminator is counted.
std::string ToAnsi(const std::wstring& w) {
    const int n = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

// Works as ToAnsi does, but with the code page the fixture table is written in.
std::string ToCodePage(const std::wstring& w, UINT cp) {
    const int n = WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// Makes a new temporary directory the current one, so that the bare name "PL.DB" given to a table
// resolves inside it.
class ScratchDir {
public:
    ScratchDir() {
        char tmp[MAX_PATH], dir[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        // With 0 as its number this call also creates an empty file to claim the name, so the file
        // must go before a directory can take its place.
        GetTempFileNameA(tmp, "pl", 0, dir);
        DeleteFileA(dir);
        CreateDirectoryA(dir, nullptr);
        m_path = dir;
        // The buffer is reused: from here on it holds the previous current directory, not the
        // temporary path.
        GetCurrentDirectoryA(MAX_PATH, tmp);
        m_old = tmp;
        SetCurrentDirectoryA(dir);
    }
    ~ScratchDir() {
        // Windows does not remove a directory that is a process's current one, nor one that still
        // has files in it, so the old directory is restored and PL.DB deleted first.
        SetCurrentDirectoryA(m_old.c_str());
        DeleteFileA((m_path + "\\PL.DB").c_str());
        RemoveDirectoryA(m_path.c_str());
    }
    std::string File(const char* name) const { return m_path + "\\" + name; }

private:
    std::string m_path, m_old;
};

const wchar_t* const kTitles[] = {L"\x041F\x0435\x0441\x043D\x044F 1",        // Песня 1
                                  L"\x0412\x0430\x043B\x044C\x0441 2",        // Вальс 2
                                  L"\x041A\x0430\x043B\x0438\x043D\x043A\x0430 3"};  // Калинка 3

}  // namespace

TEST(WinData, TableTextArrivesInTheAnsiCodePageWhateverTheTables) {
    ASSERT_EQ(GetACP(), 1251u) << "run with LC_ALL=ru_RU.UTF-8";
    // Text from the 866 table has to be converted, while that from the 1251 table is already in
    // the ANSI code page; both must come out the same.
    for (UINT cp : {866u, 1251u}) {
        SCOPED_TRACE(cp);
        ScratchDir dir;
        fixtures::TableSpec t;
        t.fields = {{"Nom", 'I'}, {"Track", 'A', 40}};
        t.keyFields = 1;
        t.codePage = static_cast<uint16_t>(cp);
        for (int i = 0; i < 3; ++i)
            t.rows.push_back({fixtures::Int(i + 1), fixtures::Text(ToCodePage(kTitles[i], cp))});
        ASSERT_TRUE(fixtures::WriteOwnTable(dir.File("PL.DB"), t));

        TComponent owner(nullptr);
        auto* table = new TTable(&owner);
        auto* source = new TDataSource(&owner);
        source->SetDataSet(table);
        table->SetTableName("PL.DB");
        TDataLink link;
        link.SetBufferCount(34);
        link.SetDataSource(source);
        table->Open();
        EXPECT_TRUE(TSession::Running());
        // Field names are found whatever their case: the table calls this one "Track".
        TField* track = table->FieldByName("track");
        ASSERT_EQ(link.RecordCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(link.RecordDisplayText(i, *track), ToAnsi(kTitles[i]));
        // a lower-case prefix typed in the ANSI code page finds the record
        EXPECT_TRUE(table->Locate("Track", TFieldValue::FromText(ToAnsi(L"\x0432\x0430\x043B")),
                                  loCaseInsensitive | loPartialKey));
        // The typed prefix matches the second title, so the table now stands on the record with
        // Nom 2.
        EXPECT_EQ(table->FieldByName("Nom")->Value().i, 2);
        table->Close();
        // Ends the session in each pass, so the next code page begins with the engine stopped.
        TSession::Shutdown();
        EXPECT_FALSE(TSession::Running());
    }
}

TEST(WinData, MissingTableGivesTheEnginesMessageWithTheFile) {
    ScratchDir dir;
    TComponent owner(nullptr);
    auto* table = new TTable(&owner);
    table->SetTableName("PL.DB");
    try {
        table->Open();
        // Records the failure without leaving the test, so the shutdown at the end still runs.
        ADD_FAILURE() << "opened";
    } catch (const EDBEngineError& e) {
        // A match at position 0 means that the message begins with this text.
        EXPECT_EQ(e.Message().rfind("The table does not exist", 0), 0u) << e.Message();
        // The message must hold the full path, although the table was given just the bare name.
        EXPECT_NE(e.Message().find(dir.File("PL.DB")), std::string::npos) << e.Message();
    }
    TSession::Shutdown();
}
