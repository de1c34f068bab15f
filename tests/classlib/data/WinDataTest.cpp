// The Windows side of data access, in-process under Wine: dbengine.dll loaded beside the
// executable on first use, a table's text handed on in the program's ANSI code page, and the
// engine shut down with the session.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ExpectThrow.h"
#include "OwnWriter.h"
#include "Playlist.h"
#include "ScratchDir.h"
#include "core/DataLink.h"
#include "core/DataSource.h"
#include "core/Engine.h"
#include "core/Exceptions.h"
#include "core/Table.h"
#include "win/EngineLoader.h"

namespace {

// The library's start-up does not run in a test: hand data access its Windows part here.
const bool g_platformHanded = (EnginePlatform() = WindowsEnginePlatform(), true);

// The system's conversion to the program's ANSI code page.
std::string ToAnsi(const std::wstring& w) {
    const int n = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

using ScratchDir = test_support::CurrentScratchDir;

// Record n of the Cyrillic test playlist, as the system's wide text.
std::wstring Title(int n) {
    const std::string utf8 = test_support::PlaylistTitle(n);
    std::wstring w(utf8.size(), L'\0');
    w.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                                          w.data(), static_cast<int>(w.size()))));
    return w;
}

}  // namespace

TEST(WinData, TableTextArrivesInTheAnsiCodePageWhateverTheTables) {
    ASSERT_EQ(GetACP(), 1251u) << "run with LC_ALL=ru_RU.UTF-8";
    for (UINT cp : {866u, 1251u}) {
        SCOPED_TRACE(cp);
        ScratchDir dir;
        ASSERT_TRUE(fixtures::WriteOwnTable(dir / "PL.DB", test_support::PlaylistTable(3, static_cast<int>(cp))));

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
        TField* track = table->FieldByName("track");
        ASSERT_EQ(link.RecordCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(link.RecordDisplayText(i, *track), ToAnsi(Title(i + 1)));
        // a lower-case prefix typed in the ANSI code page finds the record
        EXPECT_TRUE(table->Locate("Track", TFieldValue::FromText(ToAnsi(L"\x0432\x0435\x0447")),  // "веч"
                                  loCaseInsensitive | loPartialKey));
        EXPECT_EQ(table->FieldByName("Nom")->Value().i, 2);
        table->Close();
        TSession::Shutdown();
        EXPECT_FALSE(TSession::Running());
    }
}

TEST(WinData, MissingTableGivesTheEnginesMessageWithTheFile) {
    ScratchDir dir;
    TComponent owner(nullptr);
    auto* table = new TTable(&owner);
    table->SetTableName("PL.DB");
    EXPECT_TRUE(test_support::Throws<EDBEngineError>([&] { table->Open(); }, [&](const EDBEngineError& e) {
        EXPECT_EQ(e.Message().rfind("The table does not exist", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find(dir / "PL.DB"), std::string::npos) << e.Message(); }));
    TSession::Shutdown();
}
