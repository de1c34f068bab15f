// TTable and TDataSource over the engine: opening, the record window, navigation, locating,
// and the failures of opening, on tables written by pxlib.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "ExpectThrow.h"
#include "TestSupport.h"
#include "core/DataLink.h"
#include "core/DataSource.h"
#include "core/Exceptions.h"
#include "core/Table.h"

using namespace playlist_test;
using test_support::Throws;
using test_support::ThrowsWithMessage;

namespace {

// Counts the notices a link receives, so that the tests can tell an opening or closing from a
// refill of the window.
struct Link : TDataLink {
    int activeChanges = 0, changes = 0, scrolls = 0;
    void ActiveChanged() override { ++activeChanges; }
    void DataSetChanged() override { ++changes; }
    void DataSetScrolled(int) override { ++scrolls; }
};

struct Rig {
    // The source is joined to the table, and the link to the source, while the table is still
    // closed, so opening it reaches the link as a change of activity. The default of 34 rows is
    // more than the small tables hold; tests of scrolling pass 10.
    explicit Rig(int rows = 34) {
        table = new TTable(&owner);
        table->SetName("Table1");
        source = new TDataSource(&owner);
        source->SetDataSet(table);
        table->SetTableName("PL.DB");
        link.SetBufferCount(rows);
        link.SetDataSource(source);
    }
    // Nom of each buffered record, and the window index of the current one.
    std::vector<long long> Keys() const {
        // Reads as many entries as the window really holds, which can be fewer than the rows asked
        // for. The table must be open, since the fields exist only then.
        std::vector<long long> out;
        TField* nom = table->FieldByName("nom");
        for (int i = 0; i < link.RecordCount(); ++i)
            out.push_back(link.RecordValue(i, *nom).i);
        return out;
    }
    // Goes through the field rather than the link, so the table's position is checked
    // independently of the window.
    long long Current() const { return table->FieldByName("Nom")->Value().i; }

    // Destruction runs upwards from the link: it goes while its source still exists, then the
    // owner destroys table and source, and the engine reset comes last.
    EngineReset reset;
    TComponent owner{nullptr};
    TTable* table;
    TDataSource* source;
    Link link;
};

// Binary mode keeps the bytes as they are, so two results can be compared exactly.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

}  // namespace

TEST(Table, OpensByBareNameInTheCurrentDirectoryAndFillsTheWindow) {
    ScratchDir dir;
    dir.Write(PlaylistTable(10));
    Rig rig;
    rig.table->Open();
    EXPECT_TRUE(rig.link.Active());
    EXPECT_EQ(rig.link.activeChanges, 1);
    ASSERT_EQ(rig.table->FieldCount(), 2);
    EXPECT_EQ(rig.table->Fields(0)->FieldName(), "Nom");
    EXPECT_EQ(rig.table->Fields(0)->DataType(), TFieldType::ftInteger);
    EXPECT_EQ(rig.table->Fields(0)->Alignment(), TAlignment::taRightJustify);
    EXPECT_EQ(rig.table->Fields(1)->DataType(), TFieldType::ftString);
    EXPECT_EQ(rig.table->Fields(1)->Size(), 60);
    EXPECT_EQ(rig.link.RecordCount(), 10);  // fewer records than rows
    EXPECT_EQ(rig.link.ActiveRecord(), 0);
    EXPECT_TRUE(rig.table->Bof());
    // All ten records are already in the window, but the end counts as reached only when a move
    // runs into it or Last is called.
    EXPECT_FALSE(rig.table->Eof());
    // Field names are matched without regard to case. FindField gives null for an unknown name,
    // hence the check before the pointer is used.
    TField* track = rig.table->FindField("TRACK");
    ASSERT_NE(track, nullptr);
    // Window indexes start at 0 and the numbering of titles at 1.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rig.link.RecordDisplayText(i, *track), Title(i + 1));
    EXPECT_EQ(track->DisplayText(), Title(1));
    EXPECT_FALSE(rig.table->OpenedReadOnly());
}

TEST(Table, WindowFollowsMovesAndStopsAtEitherEnd) {
    ScratchDir dir;
    dir.Write(PlaylistTable(100));
    // Ten rows over 100 records, so the window has room to move both ways.
    Rig rig(10);
    rig.table->Open();
    EXPECT_EQ(rig.Keys(), (std::vector<long long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    EXPECT_EQ(rig.table->MoveBy(3), 3);  // inside the window: only the current record moves
    EXPECT_EQ(rig.link.ActiveRecord(), 3);
    // The window still starts at record 1: the current record went from row 0 to row 3 within it.
    EXPECT_EQ(rig.Keys().front(), 1);
    EXPECT_FALSE(rig.table->Bof());

    EXPECT_EQ(rig.table->MoveBy(10), 10);  // past the bottom: window ends at the current record
    // 4 + 10 = 14, and ten rows ending there start at record 5.
    EXPECT_EQ(rig.Current(), 14);
    EXPECT_EQ(rig.link.ActiveRecord(), 9);
    EXPECT_EQ(rig.Keys().front(), 5);

    EXPECT_EQ(rig.table->MoveBy(-12), -12);  // past the top: window starts at it
    // 14 - 12 = 2, which is above the window's first record 5, so the window now starts at record
    // 2.
    EXPECT_EQ(rig.Current(), 2);
    EXPECT_EQ(rig.link.ActiveRecord(), 0);
    EXPECT_EQ(rig.Keys().front(), 2);
    // Being at the top of the window is not the beginning of the table: record 1 still lies above.
    EXPECT_FALSE(rig.table->Bof());

    // The result is the distance really moved: from record 2 there is one step back, not five.
    EXPECT_EQ(rig.table->MoveBy(-5), -1);  // stops at the first record
    EXPECT_TRUE(rig.table->Bof());
    EXPECT_EQ(rig.Current(), 1);

    rig.table->Last();
    EXPECT_TRUE(rig.table->Eof());
    EXPECT_FALSE(rig.table->Bof());
    // The last window is filled with the final ten records rather than starting at record 100.
    EXPECT_EQ(rig.Keys(), (std::vector<long long>{91, 92, 93, 94, 95, 96, 97, 98, 99, 100}));
    EXPECT_EQ(rig.link.ActiveRecord(), 9);
    // A move that cannot go anywhere returns 0 and leaves the end flag set; the step back below
    // clears it.
    EXPECT_EQ(rig.table->MoveBy(1), 0);
    EXPECT_TRUE(rig.table->Eof());
    EXPECT_EQ(rig.table->MoveBy(-1), -1);
    EXPECT_FALSE(rig.table->Eof());

    rig.table->First();
    EXPECT_TRUE(rig.table->Bof());
    EXPECT_EQ(rig.Keys().front(), 1);
    // From record 1 there are 99 steps to record 100, however many are asked for.
    EXPECT_EQ(rig.table->MoveBy(1000), 99);
    EXPECT_TRUE(rig.table->Eof());
    EXPECT_EQ(rig.Keys().back(), 100);
}

TEST(Table, LocateByKeyAndByCaseInsensitivePrefixCentresTheRecord) {
    ScratchDir dir;
    dir.Write(PlaylistTable(100));
    Rig rig(10);
    rig.table->Open();

    ASSERT_TRUE(rig.table->Locate("Nom", TFieldValue::FromInt(50)));
    EXPECT_EQ(rig.Current(), 50);
    // The record is placed at row 10 / 2 = 5, so the window starts at 50 - 5 = 45.
    EXPECT_EQ(rig.link.ActiveRecord(), 5);
    EXPECT_EQ(rig.Keys().front(), 45);

    // Near the end the window stays full: the record moves down instead.
    ASSERT_TRUE(rig.table->Locate("nom", TFieldValue::FromInt(99)));
    // Centring 99 would need records 94 to 103. The window stops at 91 to 100 instead, which puts
    // 99 at row 8.
    EXPECT_EQ(rig.Keys().front(), 91);
    EXPECT_EQ(rig.link.ActiveRecord(), 8);

    // in lower case: the first title starting "Калинка 2" is record 27 (3, 11 and 19 come before)
    const std::string lower = test_support::ToCodePage("калинка 2", 1251);
    ASSERT_TRUE(rig.table->Locate("Track", TFieldValue::FromText(lower),
                                  loCaseInsensitive | loPartialKey));
    EXPECT_EQ(rig.Current(), 27);
    EXPECT_EQ(rig.link.ActiveRecord(), 5);

    // A search without a match must leave the current record alone; an unknown field name is an
    // error and not just a failed search.
    const long long before = rig.Current();
    EXPECT_FALSE(rig.table->Locate("Track", TFieldValue::FromText("zzz"),
                                   loCaseInsensitive | loPartialKey));
    EXPECT_FALSE(rig.table->Locate("Nom", TFieldValue::FromInt(1000)));
    EXPECT_EQ(rig.Current(), before);
    EXPECT_THROW(rig.table->Locate("Missing", TFieldValue::FromInt(1)), EDatabaseError);
}

TEST(Table, EmptyTableOpensWithBothEndsSet) {
    ScratchDir dir;
    dir.Write(PlaylistTable(0));
    Rig rig;
    rig.table->Open();
    EXPECT_TRUE(rig.link.Active());
    // The link is active with no records, so an active link does not promise that a row can be
    // read.
    EXPECT_EQ(rig.link.RecordCount(), 0);
    EXPECT_TRUE(rig.table->Bof());
    EXPECT_TRUE(rig.table->Eof());
    EXPECT_TRUE(rig.table->IsEmpty());
    // With nothing to move to, both MoveBy and Last leave the table as it was.
    EXPECT_EQ(rig.table->MoveBy(1), 0);
    rig.table->Last();
    EXPECT_EQ(rig.link.RecordCount(), 0);
    // The fields exist although there is no record, and their text is then empty.
    EXPECT_TRUE(rig.table->Fields(1)->DisplayText().empty());
}

TEST(Table, BufferCountChangeRefillsAndClosingEmptiesAndNotifies) {
    ScratchDir dir;
    dir.Write(PlaylistTable(40));
    Rig rig(1);
    rig.table->Open();
    EXPECT_EQ(rig.link.RecordCount(), 1);
    // Resizing an open window reads the extra records at once, without reopening the table.
    rig.link.SetBufferCount(34);
    EXPECT_EQ(rig.link.RecordCount(), 34);
    // One change in all: the opening was reported through ActiveChanged and did not count here.
    EXPECT_EQ(rig.link.changes, 1);
    rig.table->Close();
    EXPECT_FALSE(rig.link.Active());
    // One notice for opening and one for closing.
    EXPECT_EQ(rig.link.activeChanges, 2);
    EXPECT_EQ(rig.link.RecordCount(), 0);
    // Closing removes the fields, so they have to be looked up again after the table is reopened.
    EXPECT_EQ(rig.table->FieldCount(), 0);
}

TEST(Table, DisabledSourceKeepsItsLinksInactive) {
    ScratchDir dir;
    dir.Write(PlaylistTable(3));
    Rig rig;
    // The table itself opens; the disabled source just keeps that from its links. Enabling it
    // later activates them without another Open.
    rig.source->SetEnabled(false);
    rig.table->Open();
    EXPECT_FALSE(rig.link.Active());
    rig.source->SetEnabled(true);
    EXPECT_TRUE(rig.link.Active());
    EXPECT_EQ(rig.link.RecordCount(), 3);
}

TEST(Table, OtherFieldsTypesAndCapitalNamesServeAsWell) {
    ScratchDir dir;
    fixtures::TableSpec t;
    // The two fields are neither first nor adjacent, their names are in capitals, and NOM is a
    // floating-point number, so nothing may depend on position, case or an integer key.
    t.fields = {{"ID", 'S'}, {"NOM", 'N'}, {"Rating", '#', 2}, {"TRACK", 'A', 20}, {"Day", 'D'}};
    t.codePage = 1251;
    t.rows = {{fixtures::Int(1), fixtures::Real(7), fixtures::Text("1.50"), fixtures::Text("One"),
               fixtures::Date(2020, 2, 1)},
              {fixtures::Int(2), fixtures::Blank(), fixtures::Blank(), fixtures::Blank(),
               fixtures::Blank()}};
    dir.Write(t);
    Rig rig;
    rig.table->Open();
    ASSERT_EQ(rig.table->FieldCount(), 5);
    TField* nom = rig.table->FindField("Nom");
    TField* track = rig.table->FindField("Track");
    ASSERT_TRUE(nom && track);
    EXPECT_EQ(nom->DataType(), TFieldType::ftFloat);
    // The field is of a float type, yet its value equals an integer 7: numbers compare across the
    // two kinds, which the search by integer below relies on too.
    EXPECT_EQ(rig.link.RecordValue(0, *nom), TFieldValue::FromInt(7));
    EXPECT_EQ(rig.link.RecordDisplayText(0, *track), "One");
    EXPECT_TRUE(rig.link.RecordValue(1, *nom).IsNull());
    // A blank is null as a value but an empty string as display text.
    EXPECT_TRUE(rig.link.RecordValue(1, *track).IsNull());
    EXPECT_EQ(rig.link.RecordDisplayText(1, *track), "");
    ASSERT_TRUE(rig.table->Locate("Nom", TFieldValue::FromInt(7)));
    EXPECT_EQ(rig.table->FieldByName("ID")->Value().i, 1);
}

// The window's values and display texts of every field type, blanks and zeros among them, are
// those the engine gives record by record.
TEST(Table, ValuesAndDisplayTextsOfEveryTypeAreTheEnginesOwn) {
    using fixtures::Blank;
    using fixtures::Int;
    using fixtures::Real;
    using fixtures::Text;
    // Three records cover the kinds of content: ordinary values, blanks in all fields but the key,
    // and zeros or near-zeros. The third guards against taking a stored zero for a blank.
    ScratchDir dir;
    fixtures::TableSpec t;
    t.fields = {
        {"Nom", 'I'},
        {"Track", 'A', 20},
        {"Born", 'D'},
        {"Small", 'S'},
        {"Cash", '$'},
        {"Num", 'N'},
        {"Flag", 'L'},
        {"At", 'T'},
        {"Stamp", '@'},
        {"Dec", '#', 2},
        {"Raw", 'Y', 4},
        {"Note", 'M', 10},
        {"Auto", '+'},
    };
    t.keyFields = 1;
    t.rows = {
        {Int(1), Text("Alpha"), fixtures::Date(1996, 5, 4), Int(-5), Real(12.5), Real(-3.25),
         Int(1), fixtures::Time(10, 30, 0), fixtures::Stamp(2020, 2, 1, 1, 0, 1), Text("123.45"),
         Text("\xDE\xAD\xBE\xEF"), Text("short"), Int(7)},
        {Int(2), Blank(), Blank(), Blank(), Blank(), Blank(), Blank(), Blank(), Blank(), Blank(),
         Blank(), Blank(), Blank()},
        {Int(3), Text(""), fixtures::Date(1970, 1, 1), Int(0), Real(0), Real(0), Int(0),
         fixtures::Time(0, 0, 0), fixtures::Stamp(1, 1, 1, 0, 0, 0), Text("-7.10"),
         Text(std::string("\x01\x00\x00\x00", 4)), Blank(), Int(-2147483647)},
    };
    dir.Write(t);
    Rig rig;
    rig.table->Open();
    ASSERT_EQ(rig.link.RecordCount(), 3);
    TSession& session = TSession::Default();
    // A second, read-only cursor goes to the engine directly and walks the same table beside the
    // window, so the expected values do not pass through TTable.
    const dbe_api& api = session.Api();
    dbe_database db = nullptr;
    ASSERT_TRUE(session.Engine().Database("", db).Ok());
    dbe_cursor c = nullptr;
    ASSERT_EQ(api.table_open(db, "PL.DB", nullptr, DBE_OPEN_READ_ONLY, &c), DBE_OK);
    // The kind of value each field type gives, in field order (blanks are Null).
    using K = TFieldValue::Kind;
    // Must stay in the order of the field list above. Dates and times come as integers, but
    // timestamps, money and decimals as floats, and memos as bytes.
    const K kinds[] = {K::Integer, K::Text, K::Integer, K::Integer, K::Float, K::Float, K::Boolean,
                       K::Integer, K::Float, K::Float, K::Bytes, K::Bytes, K::Integer};
    // A field added to one list but not the other stops the test here, before the table of kinds
    // is read past its end.
    ASSERT_EQ(rig.table->FieldCount(), static_cast<int>(std::size(kinds)));
    for (int r = 0; r < 3; ++r) {
        // A new cursor stands before the first record, so the first step lands on the record at
        // window index 0.
        ASSERT_EQ(api.cursor_move(c, 1, nullptr), DBE_OK);
        for (int f = 0; f < rig.table->FieldCount(); ++f) {
            const TField& field = *rig.table->Fields(f);
            // The engine counts fields from 1, the table from 0.
            const auto number = static_cast<uint16_t>(f + 1);
            SCOPED_TRACE(field.FieldName() + " of record " + std::to_string(r + 1));
            char text[256];
            uint32_t length = 0;
            ASSERT_EQ(api.cursor_text(c, number, text, sizeof text, &length, nullptr), DBE_OK);
            EXPECT_EQ(rig.link.RecordDisplayText(r, field), std::string(text, length));
            dbe_value v{};
            ASSERT_EQ(api.cursor_value(c, number, &v), DBE_OK);
            const TFieldValue value = rig.link.RecordValue(r, field);
            EXPECT_EQ(value.IsNull(), v.blank != 0);
            // A blank gives Null whatever the field's type is; otherwise the kind depends on the
            // type alone.
            EXPECT_EQ(value.kind, v.blank ? K::Null : kinds[f]);
            if (value.kind == K::Integer) {
                EXPECT_EQ(value.i, v.integer);
            } else if (value.kind == K::Float) {
                EXPECT_EQ(value.f, v.number);
            } else if (value.kind == K::Boolean) {
                EXPECT_EQ(value.b, v.integer != 0);
            } else if (value.kind == K::Text) {
                EXPECT_EQ(value.s, std::string(text, length));
            } else if (value.kind == K::Bytes && field.DataType() == TFieldType::ftBytes) {
                // Only fixed byte fields are read this way; memos, also of kind Bytes, are left
                // out by the condition. The length is passed along because the data contains zero
                // bytes, as in 01 00 00 00.
                char raw[8];
                uint32_t copied = 0;
                ASSERT_EQ(api.cursor_bytes(c, number, 0, raw, sizeof raw, &copied, nullptr), DBE_OK);
                EXPECT_EQ(value.s, std::string(raw, copied));
            }
        }
    }
    (void)api.cursor_close(c);
}

// Each failure to open: the exception class, the engine's first line, and a context line
// naming the file.
TEST(Table, OpenFailuresRaiseTheEnginesError) {
    // Each case prepares the directory in its own way. The lambdas capture nothing, which is what
    // allows them to be stored as plain function pointers.
    struct Case {
        const char* what;
        void (*prepare)(const ScratchDir&);
        const char* firstLine;
    };
    const Case cases[] = {
        {"missing", [](const ScratchDir&) {}, "The table does not exist"},
        {"truncated header",
         [](const ScratchDir& d) {
             d.Write(PlaylistTable(10));
             // Cuts the file inside its header, before the field descriptions are complete.
             std::filesystem::resize_file(d / "PL.DB", 40);
         },
         "The table is damaged"},
        {"record size overwritten",
         [](const ScratchDir& d) {
             d.Write(PlaylistTable(10));
             std::fstream f(d / "PL.DB", std::ios::in | std::ios::out | std::ios::binary);
             // The header starts with the record size. Nom takes 4 bytes and Track 60, so 7
             // contradicts the fields' total of 64.
             f.seekp(0);
             f.put('\x07');
         },
         "The table is damaged"},
        {"not a table",
         [](const ScratchDir& d) {
             std::ofstream f(d / "PL.DB", std::ios::binary);
             // Filler with no structure: which complaint comes first is left open, so just the
             // start of the message is compared.
             f << std::string(3000, 'x');
         },
         "The table "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        c.prepare(dir);
        Rig rig;
        EXPECT_TRUE(Throws<EDBEngineError>([&] { rig.table->Open(); }, [&](const EDBEngineError& e) {
            EXPECT_STREQ(e.ClassName(), "EDBEngineError");
            // Searching backwards from position 0 can match there alone, which makes this a test
            // for the beginning of the message.
            EXPECT_EQ(e.Message().rfind(c.firstLine, 0), 0u) << e.Message();
            EXPECT_NE(e.Message().find("PL.DB"), std::string::npos) << e.Message();
            EXPECT_FALSE(e.Errors().empty()); }));
        EXPECT_FALSE(rig.table->Active());
        EXPECT_FALSE(rig.link.Active());
        // A link hears nothing of a failed opening: not even an activation followed by a
        // deactivation.
        EXPECT_EQ(rig.link.activeChanges, 0);
    }
}

// The engine driver comes from the name's extension unless the table type is set.
TEST(Table, TableTypeFromTheNameOrAsSet) {
    struct Case {
        const char* name;
        TTableType type;
        const char* message;  // empty: opens
    };
    // PL.DB is the one file present, yet the other two names fail because of their type, not
    // because they are missing: the driver is chosen before the file is looked for. The extension
    // is matched without regard to case, and a type set explicitly overrides it.
    const Case cases[] = {
        {"PL.DB", TTableType::ttDefault, ""},
        {"notes.txt", TTableType::ttDefault, "The table type is not supported\r\nType: ASCIIDRV"},
        {"data.Dbf", TTableType::ttDefault, "The table type is not supported\r\nType: DBASE"},
        {"PL.DB", TTableType::ttDBase, "The table type is not supported\r\nType: DBASE"},
        {"PL.DB", TTableType::ttASCII, "The table type is not supported\r\nType: ASCIIDRV"},
        {"PL.DB", TTableType::ttParadox, ""},
    };
    ScratchDir dir;
    dir.Write(PlaylistTable(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case keeps a failed opening from affecting the next; the name set
        // here replaces the rig's own.
        Rig rig;
        rig.table->SetTableName(c.name);
        rig.table->SetTableType(c.type);
        if (*c.message)
            EXPECT_TRUE(ThrowsWithMessage<EDBEngineError>([&] { rig.table->Open(); }, c.message));
        else
            EXPECT_NO_THROW(rig.table->Open());
    }
}

TEST(Table, WriteProtectedTableOpensReadOnlyWithoutError) {
    ScratchDir dir;
    dir.Write(PlaylistTable(5));
    {
        // header byte 0x38: the table's write-protect flag
        std::fstream f(dir / "PL.DB", std::ios::in | std::ios::out | std::ios::binary);
        // Written after the table is complete, so the flag is the single difference from an
        // ordinary table.
        f.seekp(0x38);
        f.put('\x01');
    }
    Rig rig;
    rig.table->Open();
    EXPECT_TRUE(rig.table->OpenedReadOnly());
    EXPECT_EQ(rig.link.RecordCount(), 5);
}

namespace {
// The prompt keeps its state here, outside any test, so AnswerWith has to be called before each
// opening that may ask.
std::vector<std::string> g_answers;
int g_asked = 0;
bool Answer(std::string& password) {
    // A cancelled prompt is counted as well: one wrong answer followed by a cancel makes two.
    ++g_asked;
    if (g_answers.empty())
        return false;  // cancelled
    password = g_answers.front();
    g_answers.erase(g_answers.begin());
    return true;
}
// The prompt answers with these entries in turn, then cancels.
void AnswerWith(std::vector<std::string> answers) {
    EnginePlatform().askPassword = Answer;
    g_answers = std::move(answers);
    // Starts the count again, so each check covers just the openings since this call.
    g_asked = 0;
}
// A playlist of n records protected by the password "Secret1".
void WriteProtected(const ScratchDir& dir, int n) {
    fixtures::TableSpec t = PlaylistTable(n);
    t.password = "Secret1";
    dir.Write(t);
}
}  // namespace

TEST(Table, PasswordProtectedTableAsksUntilAPasswordFitsOrTheUserCancels) {
    ScratchDir dir;
    WriteProtected(dir, 5);
    {
        Rig rig;
        // more than the engine takes (1..255 bytes) is asked again like a wrong one
        AnswerWith({"wrong", "", std::string(256, 'S'), std::string(300, 'x') + "Secret1", "Secret1"});
        // The fourth entry ends in the right password but is too long as a whole, so it must not
        // be accepted; the fifth fits and ends the asking.
        rig.table->Open();
        EXPECT_EQ(g_asked, 5);
        EXPECT_EQ(rig.link.RecordCount(), 5);
        EXPECT_EQ(rig.link.RecordDisplayText(0, *rig.table->FieldByName("Track")), Title(1));
        // The session remembers it: reopening asks nothing.
        rig.table->Close();
        // The count stays at 5, although the table is as protected as before.
        rig.table->Open();
        EXPECT_EQ(g_asked, 5);
    }
    {
        Rig rig;  // new session: the password is gone
        AnswerWith({"wrong"});
        EXPECT_TRUE(Throws<EDBEngineError>([&] { rig.table->Open(); }, [](const EDBEngineError& e) {
            // a cancel reports the engine's last answer: to the wrong password tried before it
            EXPECT_EQ(e.ErrorCode(), DBE_E_WRONG_PASSWORD);
            EXPECT_EQ(e.Message().rfind("Wrong password", 0), 0u) << e.Message(); }));
        // The first prompt got "wrong", the second found no entry left and cancelled.
        EXPECT_EQ(g_asked, 2);
        EXPECT_FALSE(rig.table->Active());
    }
}

namespace {
// The engine as it answers when the session holds passwords but none opens the table.
const dbe_api* g_realApi = nullptr;
// A full copy of the engine's function table with one entry replaced. It is global because the
// session goes on using the pointer after the loader has returned.
dbe_api g_wrongPasswordApi;
// Passes the call on and changes a single answer: insufficient rights becomes wrong password once
// a prompt has been shown. The first attempt keeps its real answer, which is what starts the
// asking.
dbe_status DBE_CALL OpenSayingWrongPassword(dbe_database db, const char* name, const char* driver,
                                            uint32_t flags, dbe_cursor* out) {
    const dbe_status st = g_realApi->table_open(db, name, driver, flags, out);
    if (st == DBE_E_INSUFFICIENT_RIGHTS && g_asked > 0)
        return DBE_E_WRONG_PASSWORD;
    return st;
}
}  // namespace

TEST(Table, WrongPasswordAnswerAsksAgainUntilCancelled) {
    ScratchDir dir;
    WriteProtected(dir, 3);
    Rig rig;
    // Static, so that the lambda below can use it without capturing. It must be read before the
    // loader is replaced, or the new loader would call itself.
    static const auto realLoad = EnginePlatform().load;
    EnginePlatform().load = [](dbe_status& status) -> const dbe_api* {
        g_realApi = realLoad(status);
        // A failed load is passed on with its status instead of copying from a null table.
        if (!g_realApi) return nullptr;
        g_wrongPasswordApi = *g_realApi;
        g_wrongPasswordApi.table_open = OpenSayingWrongPassword;
        return &g_wrongPasswordApi;
    };
    AnswerWith({"wrong", "Secret1"});
    rig.table->Open();
    // The first password leads to the altered answer and must bring up a second prompt, not an
    // error; the second password opens the table.
    EXPECT_EQ(g_asked, 2);
    EXPECT_EQ(rig.link.RecordCount(), 3);
    rig.table->Close();
    // Ending the session drops the remembered password. Otherwise the next opening would succeed
    // without asking.
    TSession::Shutdown();

    // Also sets the count back to 0, so the next attempt again gets the real answer first and the
    // altered one after the prompt.
    AnswerWith({"wrong"});
    EXPECT_THROW(rig.table->Open(), EDBEngineError) << "cancelled after the wrong-password answer";
    EXPECT_EQ(g_asked, 2);
    EXPECT_FALSE(rig.table->Active());
}

TEST(Table, EngineThatCannotStartRaisesTheInitialisationError) {
    // Stands alone here because no rig is used; declared first, it is destroyed after the table
    // and its owner.
    EngineReset reset;
    // Reports failure in both ways a loader can: a status and a null function table.
    EnginePlatform().load = [](dbe_status& status) -> const dbe_api* {
        status = DBE_E_ENGINE_UNAVAILABLE;
        return nullptr;
    };
    ScratchDir dir;
    dir.Write(PlaylistTable(3));
    TComponent owner(nullptr);
    auto* table = new TTable(&owner);
    table->SetTableName("PL.DB");
    EXPECT_TRUE(ThrowsWithMessage<EDBEngineError>(
        [&] { table->Open(); }, "An error occurred while the database engine was being initialised (error $0109)"));
    // The failed start must not leave a half-built session behind.
    EXPECT_FALSE(TSession::Running());
}

TEST(Table, ReadingNeverChangesTheFile) {
    ScratchDir dir;
    dir.Write(PlaylistTable(300));
    // Content and time are taken before the table is first opened, as the state to compare with.
    const std::string before = ReadFile(dir / "PL.DB");
    struct stat st0 {};
    stat((dir / "PL.DB").c_str(), &st0);
    {
        // The inner block destroys the rig, and with it the table and link, before the file is
        // examined again.
        Rig rig;
        rig.table->Open();
        rig.table->Last();
        // The search reads through the records by text, adding to the reads made by opening and
        // Last.
        rig.table->Locate("Track", TFieldValue::FromText("blue"), loCaseInsensitive | loPartialKey);
        rig.table->Close();
    }
    struct stat st1 {};
    stat((dir / "PL.DB").c_str(), &st1);
    EXPECT_EQ(ReadFile(dir / "PL.DB"), before);
    // Comparing the time down to nanoseconds also catches a rewrite that puts back the same bytes.
    EXPECT_EQ(st0.st_mtim.tv_sec, st1.st_mtim.tv_sec);
    EXPECT_EQ(st0.st_mtim.tv_nsec, st1.st_mtim.tv_nsec);
    // Reading must not leave a lock file beside the table either.
    EXPECT_FALSE(std::filesystem::exists(dir / "PDOXUSRS.LCK"));
}

// A block that turns out damaged only when the cursor gets there: the move raises the engine's
// error, and the data set stays usable from its first record.
TEST(Table, DamagedLaterBlockRaisesOnTheMoveAndTheDataSetGoesOn) {
    ScratchDir dir;
    fixtures::TableSpec t = PlaylistTable(200, 1251, false);
    // A record takes 64 bytes, so a block of 1024 holds 15 and the 200 records need 14 blocks;
    // block 5 holds records 61 to 75.
    t.blockKiB = 1;  // 15 records per block
    dir.Write(t);
    {
        // block 5's "next block" link points far past the end of the file
        std::fstream f(dir / "PL.DB", std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(2);
        const int header = f.get() | (f.get() << 8);
        // Block 5 starts four blocks after the header, and its link is the first two bytes there.
        // FF 7F, low byte first, is block 32767, far beyond the 14 that exist.
        f.seekp(header + 4 * 1024);
        f.put('\xFF');
        f.put('\x7F');
    }
    Rig rig(10);
    // Opening reads just the first ten records, all in block 1, so the damage goes unnoticed.
    rig.table->Open();
    EXPECT_EQ(rig.Keys().front(), 1);
    // Record 151 lies in block 11, and the way there leads over the broken link of block 5.
    EXPECT_THROW(rig.table->MoveBy(150), EDBEngineError);
    // the cursor still agrees with the window: moving on reads the right records
    EXPECT_EQ(rig.table->MoveBy(12), 12);
    // 1 + 12 = 13: the failed move has left the current record at 1 instead of somewhere on the
    // way.
    EXPECT_EQ(rig.Current(), 13);
    // Ten rows ending at record 13 start at record 4, the same rule as in an undamaged table.
    EXPECT_EQ(rig.Keys().front(), 4);
    rig.table->First();
    // Going back to the start and moving on once more shows that the error leaves no lasting mark
    // on the records before the damage.
    EXPECT_EQ(rig.Current(), 1);
    EXPECT_EQ(rig.Keys(), (std::vector<long long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(rig.table->MoveBy(3), 3);
    EXPECT_EQ(rig.Current(), 4);
}
