// The real TDBLookupListBox window under Wine: its size, scroll bar, painting and input, over
// the class library's data set with an in-memory record source.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleacc.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MemTable.h"
#include "core/DataSource.h"
#include "win/Application.h"
#include "win/DBLookupListBox.h"
#include "win/Form.h"
#include "win/SystemLibrary.h"

namespace {

// The list as the program's main window has it: 249 x 446 at the form's corner, Track by Nom.
TDBLookupListBox* NewPlaylistList(TForm& form, TDataSource* source) {
    // The form owns the list, so the returned pointer is valid until the form is destroyed.
    auto* list = new TDBLookupListBox(&form);
    list->SetName("DBLookupListBox1");
    list->SetParent(&form);
    list->SetBounds(0, 0, 249, 446);
    list->SetKeyField("Nom");
    list->SetListField("Track");
    list->SetListSource(source);
    return list;
}

// The client area painted into a 32-bit top-down bitmap.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> px;
    COLORREF At(int x, int y) const {
        // The bitmap stores a pixel as 0x00RRGGBB while COLORREF is 0x00BBGGRR, so the channels
        // are taken apart and reassembled: 0x00FF0000 becomes RGB(255, 0, 0). The result can then
        // be compared with GetSysColor.
        const uint32_t v = px[static_cast<size_t>(y) * width + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
};

// Has the list draw itself into a memory bitmap instead of reading the screen, so what covers the
// window does not matter. The Shot is a copy: after input that changes the list, a test has to
// call Paint again.
Shot Paint(TDBLookupListBox& list) {
    RECT rc{};
    GetClientRect(list.Handle(), &rc);
    Shot s;
    s.width = rc.right;
    s.height = rc.bottom;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = s.width;
    // A negative height makes the first row in memory the top one, which the index in Shot::At
    // relies on. At 32 bits a pixel the rows need no padding, so width is also the stride.
    bi.bmiHeader.biHeight = -s.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    RECT all{0, 0, s.width, s.height};
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));  // shows anything left unpainted
    FillRect(dc, &all, magenta);
    DeleteObject(magenta);
    list.PaintContent(dc, all);
    // GDI may batch drawing calls; without the flush the pixels read straight from memory could
    // lack the last ones.
    GdiFlush();
    s.px.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + s.width * s.height);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first. The pixels were copied out above because deleting the section frees them.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    return s;
}

// What one row of the painting shows.
struct RowLook {
    bool blank = true;                // every pixel the window colour
    bool highlighted = false;         // the background is the highlight colour
    int firstInk = -1, lastInk = -1;  // text pixels' columns
};

// Examines the pixels of one row, for row 4 the lines y = 52 to 64. blank is judged against the
// window colour but ink against the row's own background, so a highlighted row is not blank and
// its ink columns still describe the text.
RowLook LookAt(const Shot& s, int row, int lineHeight = 13) {
    RowLook r;
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    // The background is sampled in the last column of the row's top line, which works as long as
    // the text does not reach that corner.
    const COLORREF back = s.At(s.width - 1, row * lineHeight);
    r.highlighted = back == GetSysColor(COLOR_HIGHLIGHT);
    for (int y = row * lineHeight; y < (row + 1) * lineHeight; ++y)
        for (int x = 0; x < s.width; ++x) {
            const COLORREF c = s.At(x, y);
            if (c != window) r.blank = false;
            if (c != back) {
                if (r.firstInk < 0 || x < r.firstInk) r.firstInk = x;
                if (x > r.lastInk) r.lastInk = x;
            }
        }
    return r;
}

// Shows a list over an in-memory table and drives it with messages sent straight to its window, so
// each one has been handled when the helper returns. Records added by Open have keys from 0 and
// titles "Track 0", "Track 1" and so on.
class ListWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The application object is global and stays for the rest of the process, so it is created
        // just when no earlier suite has done so.
        if (!Application) Application = new TApplication(nullptr);
    }

    void SetUp() override {
        // Collects error texts instead of showing a box that would wait for a user. The hook
        // captures this fixture, which is why TearDown removes it.
        Application->MessageBoxHook = [this](const std::string& text, const std::string&) {
            errors.push_back(text);
        };
        module = std::make_unique<TComponent>(nullptr);
        module->SetName("DataModule2");
        table = new TMemTable(module.get());
        table->SetName("Table1");
        source = new TDataSource(module.get());
        source->SetName("DataSource1");
        source->SetDataSet(table);
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(192, 114, 696, 480);
        list = NewPlaylistList(*form, source);
        form->Show();
        // The list takes its time from now, so a test can let a typing pause pass by adding to the
        // number instead of sleeping.
        list->SetClock([this] { return now; });
    }

    void TearDown() override {
        // The form goes first, and the list with it, while the data source is still alive.
        // ClosingEmptiesAndDestroyingTheSourceClearsIt covers the opposite order.
        form.reset();
        module.reset();
        Application->MessageBoxHook = nullptr;
    }

    void Open(int records) {
        table->AddRows(records);
        table->Open();
    }
    HWND H() { return list->Handle(); }
    void Key(WPARAM vk) { SendMessageA(H(), WM_KEYDOWN, vk, 0); }
    // Without the cast a character above 0x7F would be sign-extended into a wrong WPARAM where
    // char is signed.
    void Char(char c) { SendMessageA(H(), WM_CHAR, static_cast<unsigned char>(c), 0); }
    // Presses and releases 20 pixels from the left and dy pixels into the given row, so row 20
    // means y = 266. The row need not hold a record.
    void Click(int row, int dy = 6) {
        const LPARAM at = MAKELPARAM(20, row * 13 + dy);
        SendMessageA(H(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(H(), WM_LBUTTONUP, 0, at);
    }
    bool BarShown() { return (GetWindowLongA(H(), GWL_STYLE) & WS_VSCROLL) != 0; }
    int ThumbPos() {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_POS | SIF_RANGE;
        GetScrollInfo(H(), SB_VERT, &si);
        return si.nPos;
    }
    // Requires a selection, since it dereferences the optional. Tests that expect none ask
    // SelectedKey() directly. The overload with an argument sends a key press instead.
    long long Key() { return std::get<long long>(*list->SelectedKey()); }

    std::unique_ptr<TComponent> module;
    std::unique_ptr<TForm> form;
    // These three are owned by module and form and dangle once their owner is reset.
    TMemTable* table = nullptr;
    TDataSource* source = nullptr;
    TDBLookupListBox* list = nullptr;
    std::vector<std::string> errors;
    std::int64_t now = 100000;
};

TEST_F(ListWindow, HeightIsWholeRowsOfTheFontsLineHeight) {
    RECT w{}, c{};
    GetWindowRect(H(), &w);
    GetClientRect(H(), &c);
    EXPECT_EQ(list->Height(), 446);
    EXPECT_EQ(w.bottom - w.top, 446);
    EXPECT_EQ(c.bottom, 34 * 13) << "a 2-pixel edge above and below";
    EXPECT_EQ(list->RowCount(), 34);
    // Heights round down to whole rows plus 4 pixels of edge: (458 - 4) / 13 gives 34 rows, so 34
    // * 13 + 4 = 446.
    list->SetBounds(0, 0, 249, 458);
    EXPECT_EQ(list->Height(), 446);
    // 42 pixels inside the edges hold 3 rows, and 3 * 13 + 4 = 43.
    list->SetBounds(0, 0, 249, 46);
    EXPECT_EQ(list->Height(), 43);
    EXPECT_EQ(list->RowCount(), 3);
    // One row is the minimum, even where none would fit: 13 + 4 = 17.
    list->SetBounds(0, 0, 249, 5);
    EXPECT_EQ(list->Height(), 17);
}

TEST_F(ListWindow, SunkenEdgeAndTabStop) {
    EXPECT_TRUE(GetWindowLongA(H(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_TRUE(list->TabStop());
    EXPECT_EQ(list->Color(), clWindow);
}

TEST_F(ListWindow, EmptyTableShowsBlankRowsAndSelectsNothing) {
    Open(0);
    EXPECT_TRUE(list->ListActive());
    EXPECT_FALSE(BarShown());
    const Shot s = Paint(*list);
    for (int row = 0; row < 34; ++row) EXPECT_TRUE(LookAt(s, row).blank) << row;
    Click(3);
    Key(VK_DOWN);
    Key(VK_END);
    Char('t');
    EXPECT_FALSE(list->SelectedKey().has_value());
}

TEST_F(ListWindow, FewerRecordsThanRowsBlankRowsAndClickBelowSelectsTheLast) {
    Open(5);
    EXPECT_FALSE(BarShown());
    Shot s = Paint(*list);
    for (int row = 0; row < 5; ++row) {
        const RowLook r = LookAt(s, row);
        EXPECT_FALSE(r.blank) << row;
        EXPECT_FALSE(r.highlighted) << "nothing selected at start";
        // The range from 2 to 4 leaves room for the blank columns a glyph may have before its
        // first inked pixel.
        EXPECT_GE(r.firstInk, 2) << "text starts 2 pixels from the left";
        EXPECT_LE(r.firstInk, 4);
    }
    for (int row = 5; row < 34; ++row) EXPECT_TRUE(LookAt(s, row).blank) << row;
    Click(20);
    EXPECT_EQ(Key(), 4);
    EXPECT_EQ(table->Cursor(), 4);
    s = Paint(*list);
    EXPECT_TRUE(LookAt(s, 4).highlighted);
    EXPECT_FALSE(LookAt(s, 3).highlighted);
    EXPECT_TRUE(LookAt(s, 20).blank);
}

// The bar appears as soon as the records fill the rows, although all 34 are visible; the next test
// has one fewer and no bar. The thumb has three places here: 0 at the start, 4 at the end and 2 in
// between.
TEST_F(ListWindow, ExactlyAsManyRecordsAsRowsShowTheScrollBar) {
    Open(34);
    EXPECT_TRUE(BarShown());
    EXPECT_EQ(ThumbPos(), 0);
    RECT c{};
    GetClientRect(H(), &c);
    EXPECT_EQ(c.right, 249 - 4 - GetSystemMetrics(SM_CXVSCROLL));
    Key(VK_END);
    EXPECT_EQ(ThumbPos(), 4);
    Key(VK_UP);
    EXPECT_EQ(ThumbPos(), 2);
}

TEST_F(ListWindow, ThirtyThreeRecordsHideTheScrollBar) {
    Open(33);
    EXPECT_FALSE(BarShown());
}

TEST_F(ListWindow, DuplicateKeysHighlightBothRows) {
    table->rows = {
        {TFieldValue::FromInt(7), "first"}, {TFieldValue::FromInt(8), "other"}, {TFieldValue::FromInt(7), "second"}};
    table->Open();
    // The click picks the second record with key 7. Highlighting goes by key value, so row 0
    // lights up too, while the table's cursor tells which record was really clicked.
    Click(2);
    const Shot s = Paint(*list);
    EXPECT_TRUE(LookAt(s, 0).highlighted);
    EXPECT_FALSE(LookAt(s, 1).highlighted);
    EXPECT_TRUE(LookAt(s, 2).highlighted);
    EXPECT_EQ(table->Cursor(), 2);
}

TEST_F(ListWindow, KeysMoveTheSelectionAndTheFirstSelectsTheFirstRecord) {
    Open(100);
    Key(VK_DOWN);
    EXPECT_EQ(Key(), 0) << "Down with nothing selected selects the first record";
    Key(VK_DOWN);
    EXPECT_EQ(Key(), 1);
    // A page is one row less than the list shows: 1 + 33 = 34, and Page Up returns to 1.
    Key(VK_NEXT);
    EXPECT_EQ(Key(), 34);
    Key(VK_PRIOR);
    EXPECT_EQ(Key(), 1);
    Key(VK_END);
    EXPECT_EQ(Key(), 99);
    Key(VK_HOME);
    EXPECT_EQ(Key(), 0);
    // Right and Left act as Down and Up: from 0 to 1, to 2, and back to 1.
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Key(VK_LEFT);
    EXPECT_EQ(Key(), 1);
    // Without this flag, dialog keyboard handling would use the arrow keys to move between
    // controls and the list would not receive them.
    EXPECT_EQ(SendMessageA(H(), WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
}

// Focus and selection events the window system raised for the list: "selection:2".
std::vector<std::string> g_listEvents;
// The callback has no parameter for user data, hence the global list. The hook covers just the two
// adjacent events for focus and selection, so whatever is not focus is selection. Events for
// objects other than the client area are dropped.
void CALLBACK RecordListEvent(HWINEVENTHOOK, DWORD event, HWND, LONG object, LONG child, DWORD, DWORD) {
    if (object == OBJID_CLIENT)
        g_listEvents.push_back((event == EVENT_OBJECT_FOCUS ? "focus:" : "selection:") + std::to_string(child));
}

// In-process; another process reads the running program's list in tests/e2e/access.sh.
TEST_F(ListWindow, ScreenReaderReadsTheRowsAndHearsTheSelectionMove) {
    Open(100);
    list->SetFocus();
    g_listEvents.clear();
    // An out-of-context hook delivers its events through the message queue of the thread that set
    // it, so nothing is recorded until pump runs. The list already has the focus by now, which
    // keeps that first focus event out of the result.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_SELECTION, nullptr, RecordListEvent,
                                         GetCurrentProcessId(), GetCurrentThreadId(), WINEVENT_OUTOFCONTEXT);
    auto pump = [] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    };
    Key(VK_DOWN);
    Key(VK_DOWN);
    SendMessageA(H(), WM_VSCROLL, SB_LINEDOWN, 0);  // the rows move, the selection does not
    pump();
    // Child numbers are visible rows counted from 1, so records 0 and 1 give 1 and 2. The scroll
    // adds no entry.
    EXPECT_EQ(g_listEvents, (std::vector<std::string>{"selection:1", "focus:1", "selection:2", "focus:2"}));
    UnhookWinEvent(hook);

    IAccessible* acc = nullptr;
    ASSERT_EQ(syslib::AccessibleObjectFromWindow(H(), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                 reinterpret_cast<void**>(&acc)),
              S_OK);
    VARIANT v{}, self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    acc->get_accRole(self, &v);
    EXPECT_EQ(v.lVal, ROLE_SYSTEM_LIST);
    LONG count = 0;
    acc->get_accChildCount(&count);
    // The children are the visible rows, not the 100 records.
    EXPECT_EQ(count, 34);
    VARIANT first = self;
    first.lVal = 1;  // scrolled by one row: the selected record 1 is the first row
    BSTR name = nullptr;
    ASSERT_EQ(acc->get_accName(first, &name), S_OK);
    EXPECT_EQ(std::wstring(name), L"Track 1");
    // The caller owns the returned string, as it does the IAccessible reference released at the
    // end.
    SysFreeString(name);
    acc->get_accState(first, &v);
    EXPECT_EQ(v.lVal, STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED | STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE);
    acc->get_accFocus(&v);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 1);
    acc->Release();
}

TEST_F(ListWindow, ScrollBarScrollsWithoutChangingTheSelection) {
    Open(100);
    Click(1);
    // The page scrolls 33 rows and the line one more, so record 34 comes to the top and the
    // selected record 1 is out of view.
    SendMessageA(H(), WM_VSCROLL, SB_PAGEDOWN, 0);
    SendMessageA(H(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(Key(), 1);
    EXPECT_EQ(ThumbPos(), 2);
    Shot s = Paint(*list);
    for (int row = 0; row < 34; ++row) EXPECT_FALSE(LookAt(s, row).highlighted) << row;
    EXPECT_EQ(list->Model().Row(0).text, "Track 34");
    SendMessageA(H(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(ThumbPos(), 4);
    Key(VK_DOWN);  // brings the selection back into view without moving it
    EXPECT_EQ(Key(), 1);
    s = Paint(*list);
    // The list is back at its start, with record 0 in the first row and the selected record 1 in
    // the second.
    EXPECT_TRUE(LookAt(s, 1).highlighted);
}

TEST_F(ListWindow, DragAboveTheListScrollsAndSelects) {
    Open(100);
    SendMessageA(H(), WM_VSCROLL, SB_PAGEDOWN, 0);  // rows show 33..66
    const int top = 33;
    ASSERT_EQ(list->Model().Row(0).text, "Track 33");
    // Row 5 of a list that starts at record 33 is record 38; the move to row 2 then selects record
    // 35.
    SendMessageA(H(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 5 * 13 + 2));
    EXPECT_EQ(Key(), top + 5);
    SendMessageA(H(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 2 * 13 + 2));
    EXPECT_EQ(Key(), top + 2);
    // MAKELPARAM packs 16-bit halves, so -10 travels as 65526 and the list has to read it back as
    // a signed number.
    SendMessageA(H(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, static_cast<WORD>(-10)));
    // The ticks are sent by hand rather than waited for. Each moves the selection up one record,
    // 35 to 31, and the list scrolls along once record 33 at its top is passed.
    for (int i = 0; i < 4; ++i) SendMessageA(H(), WM_TIMER, 1, 0);
    EXPECT_EQ(Key(), top - 2) << "record by record above the list";
    EXPECT_EQ(list->Model().Row(0).text, "Track " + std::to_string(top - 2));
    SendMessageA(H(), WM_LBUTTONUP, 0, MAKELPARAM(20, static_cast<WORD>(-10)));
    SendMessageA(H(), WM_TIMER, 1, 0);
    EXPECT_EQ(Key(), top - 2) << "released: no more scrolling";
}

TEST_F(ListWindow, TypeAheadKeepsTheSelectionOnAMissAndExtendsTheLastMatch) {
    table->rows = {{TFieldValue::FromInt(1), "Abba"},
                   {TFieldValue::FromInt(2), "Bach"},
                   {TFieldValue::FromInt(3), "Bartok"},
                   {TFieldValue::FromInt(4), "Berg"}};
    table->Open();
    Char('b');
    EXPECT_EQ(Key(), 2);
    Char('a');
    EXPECT_EQ(Key(), 2);
    // The dropped letter leaves "ba" as the typed text; had it been kept, the next letter would
    // give "baxr" and find nothing.
    Char('x');  // nothing starts with "bax": dropped
    EXPECT_EQ(Key(), 2);
    Char('R');  // "bar"
    EXPECT_EQ(Key(), 3);
    // Moves the list's clock past the typing pause. Without it the next letter would extend "bar"
    // to "barb", a miss that leaves key 3 selected.
    now += 2500;
    Char('b');  // after a pause: "b" afresh
    EXPECT_EQ(Key(), 2);
    Char('e');
    EXPECT_EQ(Key(), 4);
    // Escape discards the typed "be"; otherwise the following letter would make "bea" and the
    // selection would stay on Berg.
    Char(27);
    Char('a');
    EXPECT_EQ(Key(), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ListWindow, EngineErrorWhileMovingGoesToTheErrorBoxAndTheListGoesOn) {
    Open(100);
    Key(VK_DOWN);
    table->failMoves = true;
    Key(VK_DOWN);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Cannot read the record.");
    table->failMoves = false;
    Key(VK_DOWN);
    // The failed move left the selection on record 0, so this Down reaches 1 and not 2.
    EXPECT_EQ(Key(), 1);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(ListWindow, ClosingEmptiesAndDestroyingTheSourceClearsIt) {
    Open(10);
    table->Close();
    EXPECT_FALSE(list->ListActive());
    Shot s = Paint(*list);
    EXPECT_TRUE(LookAt(s, 0).blank);
    EXPECT_FALSE(BarShown());
    // Destroys the data source while the list is still alive; the list must drop its pointer.
    // table and source dangle from here on, and the reset in TearDown finds nothing left to do.
    module.reset();
    EXPECT_EQ(list->ListSource(), nullptr);
}

TEST_F(ListWindow, NumericListFieldIsRightAligned) {
    // The column types have to be in place before the table opens.
    table->defs = {{"Nom", TFieldType::ftInteger, 4}, {"Track", TFieldType::ftInteger, 4}};
    Open(3);
    RECT c{};
    GetClientRect(H(), &c);
    const Shot s = Paint(*list);
    const RowLook r = LookAt(s, 1);
    EXPECT_FALSE(r.blank);
    // The last column is c.right - 1, so 3 free pixels put the ink at c.right - 4 at most. The
    // lower bound allows 2 more for the blank edge of a digit.
    EXPECT_LE(r.lastInk, c.right - 1 - 3) << "ends 3 pixels from the right";
    EXPECT_GE(r.lastInk, c.right - 1 - 5);
    EXPECT_GT(r.firstInk, c.right / 2);
}

}  // namespace

// ---- over a real table through the engine ------------------------------------------------

#include <optional>

#include "OwnWriter.h"
#include "ScratchDir.h"
#include "core/Engine.h"
#include "core/Table.h"
#include "win/EngineLoader.h"

namespace {

// The same list over a PL.DB file read through the engine. SetUp makes just the directory; a test
// calls Show to write the table and build the window.
class ListOverTable : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Application) Application = new TApplication(nullptr);
        EnginePlatform() = WindowsEnginePlatform();  // as the library's start-up would
        dir.emplace("list-table");
    }
    void TearDown() override {
        form.reset();
        module.reset();
        // The session ends after the table is gone and before the directory, so the engine is shut
        // down while the directory with its files still exists.
        TSession::Shutdown();
        dir.reset();
    }
    // Writes PL.DB with the titles (bytes in `codePage`) and shows it in a list of 34 rows.
    void Show(uint16_t codePage, const std::vector<std::string>& titles) {
        fixtures::TableSpec t;
        t.fields = {{"Nom", 'I'}, {"Track", 'A', 60}};
        t.keyFields = 1;
        t.codePage = codePage;
        // Keys start at 1 here, unlike the in-memory table: the title at index i has key i + 1.
        for (size_t i = 0; i < titles.size(); ++i)
            t.rows.push_back({fixtures::Int(static_cast<int64_t>(i) + 1), fixtures::Text(titles[i])});
        ASSERT_TRUE(fixtures::WriteOwnTable(*dir / "PL.DB", t));
        module = std::make_unique<TComponent>(nullptr);
        module->SetName("DataModule2");
        table = new TTable(module.get());
        table->SetTableName("PL.DB");
        auto* source = new TDataSource(module.get());
        source->SetDataSet(table);
        form = std::make_unique<TForm>(nullptr);
        list = NewPlaylistList(*form, source);
        form->Show();
        table->Open();
    }
    // The row as the list paints it against the text drawn 2 pixels from the left.
    bool RowShows(const Shot& s, int row, const std::string& text) {
        Shot ref = s;
        HDC dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = s.width;
        bi.bmiHeader.biHeight = -13;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ oldBmp = SelectObject(dc, bmp);
        HGDIOBJ oldFont = SelectObject(dc, list->Font().Handle());
        RECT r{0, 0, s.width, 13};
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        ExtTextOutA(dc, 2, 0, ETO_OPAQUE | ETO_CLIPPED, &r, text.data(), static_cast<UINT>(text.size()), nullptr);
        GdiFlush();
        const auto* p = static_cast<const uint32_t*>(bits);
        bool same = true;
        for (int y = 0; y < 13 && same; ++y)
            for (int x = 0; x < s.width && same; ++x)
                same = (p[y * s.width + x] & 0xFFFFFF) == (s.px[(row * 13 + y) * s.width + x] & 0xFFFFFF);
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBmp);
        DeleteObject(bmp);
        DeleteDC(dc);
        return same;
    }

    std::optional<test_support::CurrentScratchDir> dir;
    std::unique_ptr<TComponent> module;
    std::unique_ptr<TForm> form;
    TTable* table = nullptr;
    TDBLookupListBox* list = nullptr;
};

TEST_F(ListOverTable, CyrillicTitlesAppearInTheProgramsCodePage) {
    if (GetACP() != 1251) GTEST_SKIP() << "needs the Russian ANSI code page (LC_ALL=ru_RU.UTF-8)";
    const std::string song1251 = "\xCF\xE5\xF1\xED\xFF 1";   // Песня 1
    const std::string waltz1251 = "\xC2\xE0\xEB\xFC\xF1 2";  // Вальс 2
    struct Case {
        uint16_t codePage;
        std::vector<std::string> stored;
    };
    // Both tables must read back as the same 1251 bytes: "Песня" is stored as CF E5 F1 ED FF in
    // one and 8F A5 E1 AD EF in the other.
    const Case cases[] = {
        {1251, {song1251, waltz1251}},
        {866, {"\x8F\xA5\xE1\xAD\xEF 1", "\x82\xA0\xAB\xEC\xE1 2"}},  // the same titles in 866
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        Show(c.codePage, c.stored);
        ASSERT_TRUE(list->ListActive());
        EXPECT_EQ(list->Model().Row(0).text, song1251);
        EXPECT_EQ(list->Model().Row(1).text, waltz1251);
        const Shot s = Paint(*list);
        EXPECT_TRUE(RowShows(s, 0, song1251));
        EXPECT_TRUE(RowShows(s, 1, waltz1251));
        EXPECT_FALSE(RowShows(s, 0, "????? 1")) << "the font has the Cyrillic letters";
        EXPECT_TRUE(LookAt(s, 2).blank);
        // type-ahead in the program's code page: "в" finds "Вальс"
        SendMessageA(list->Handle(), WM_CHAR, 0xE2, 0);
        // The typed 0xE2 is the lower-case letter and the title begins with 0xC2, so the match
        // also ignores case beyond ASCII.
        ASSERT_TRUE(list->SelectedKey().has_value());
        EXPECT_EQ(std::get<long long>(*list->SelectedKey()), 2);
        // Gives each code page a fresh directory, session and window. SetUp has to follow because
        // the next round, or the framework's own TearDown after the last one, expects a prepared
        // fixture.
        TearDown();
        SetUp();
    }
}

TEST_F(ListOverTable, TableOfExactlyThirtyFourRecordsShowsTheScrollBar) {
    std::vector<std::string> titles;
    for (int i = 0; i < 34; ++i) titles.push_back("Title " + std::to_string(i));
    Show(1252, titles);
    EXPECT_TRUE(GetWindowLongA(list->Handle(), GWL_STYLE) & WS_VSCROLL);
    SendMessageA(list->Handle(), WM_KEYDOWN, VK_END, 0);
    // With keys counted from 1 the last of the 34 records has key 34, while its title and its row
    // are numbered 33.
    EXPECT_EQ(std::get<long long>(*list->SelectedKey()), 34);
    EXPECT_EQ(list->Model().Row(33).text, "Title 33");
}

}  // namespace
