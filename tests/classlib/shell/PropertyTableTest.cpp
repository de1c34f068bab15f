// Stored properties through the class tables: one matching rule for names, a base class's
// properties reached from a derived class, and "no such property" told apart from a value the
// property does not take (a reference to a component of the wrong class among them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExpectThrow.h"
#include "core/ClassRegistry.h"
#include "core/DataSource.h"
#include "core/Exceptions.h"
#include "core/Fixups.h"
#include "core/Table.h"

namespace {

// Two small classes, one derived from the other, publish properties of several kinds, and
// table-driven cases store values in them by name. A value either lands in the object or raises
// EReadError with a text that says which of the two failures occurred. Later tests apply the same
// checks to the real data source and table, once through fixups that name their target and once
// through properties that accept nothing but their default. Most cases get a fresh target, so that
// one row cannot hide the result of another.
enum TShade { shLight,
              shDark };

class TShaded : public TComponent {
public:
    using TComponent::TComponent;
    const TPropertyTable* Properties() const override {
        // Static, so the setters below can use the lists without capturing them and the lists last
        // as long as the table.
        static const TIdentValue<TShade> kShades[] = {{"shLight", shLight}, {"shDark", shDark}};
        // The numbers are bits that are combined: {"sdTop", "sdleft"} gives 2 | 1 = 3.
        static const TIdentValue<unsigned> kSides[] = {{"sdLeft", 1}, {"sdTop", 2}};
        // "Key@" is there for the name matching. '@' and '`' differ by 0x20, just as 'A' and 'a'
        // do, so a comparison that merely masks that bit would wrongly treat "Key`" as this
        // property.
        static const TPropertyTable table =
            TPropertyTable::Of<TShaded>(TComponent::Properties())
                .Prop("Size", &TShaded::SetSize)
                .Prop("Shown", &TShaded::SetShown)
                .Prop("Peer", &TShaded::SetPeer)
                .Prop("Key@", &TShaded::SetSize)
                .Custom("Shade", [](TShaded& s, const TValue& v) { s.shade = IdentValue(v, kShades); })
                .Custom("Sides", [](TShaded& s, const TValue& v) { s.sides = SetValue(v, kSides); })
                .Unused("HorizontalOffset", TValue::Kind::Int);
        return &table;
    }
    void SetSize(int v) { size = v; }
    void SetShown(bool v) { shown = v; }
    // The parameter type decides which references are taken: a component that is no TShaded is
    // refused before this runs, while null gets through and clears the peer.
    void SetPeer(TShaded* v) { peer = v; }
    int size = 0;
    bool shown = false;
    TShaded* peer = nullptr;
    TShade shade = shLight;
    unsigned sides = 0;
};

class TLabelled : public TShaded {
public:
    using TShaded::TShaded;
    // Starting from TShaded's table, which itself starts from TComponent's, is what lets "size" be
    // found on a TLabelled.
    const TPropertyTable* Properties() const override {
        static const TPropertyTable table =
            TPropertyTable::Of<TLabelled>(TShaded::Properties()).Prop("Label", &TLabelled::SetLabel);
        return &table;
    }
    void SetLabel(const std::string& v) { label = v; }
    std::string label;
};

TEST(PropertyTable, SetsThroughTheTablesOfTheClassAndItsBases) {
    TComponent owner(nullptr);
    auto* other = new TShaded(&owner);
    // A bare TComponent, no TShaded, for the row that gives Peer a reference of the wrong class.
    auto* plain = new TComponent(&owner);
    struct Case {
        const char* name;
        TValue value;
        const char* error;  // empty: taken
    };
    const Case cases[] = {
        {"Label", TValue::String("Title"), ""},
        {"size", TValue::Int(12), ""},  // names without regard to case
        {"SHOWN", TValue::Bool(true), ""},
        {"Shade", TValue::Ident("SHDARK"), ""},
        {"Sides", TValue::Set({"sdTop", "sdleft"}), ""},
        {"Peer", TValue::Component(other), ""},
        {"HorizontalOffset", TValue::Int(5), ""},
        {"Colour", TValue::Int(1), "Error reading Obj.Colour: Property Colour does not exist"},
        {"Key`", TValue::Int(1), "Error reading Obj.Key`: Property Key` does not exist"},  // '`' is no '@'
        {"Size", TValue::String("12"), "Error reading Obj.Size: Invalid property value"},
        {"Shade", TValue::Ident("shMedium"), "Error reading Obj.Shade: Invalid property value"},
        {"Sides", TValue::Set({"sdLeft", "sdBottom"}), "Error reading Obj.Sides: Invalid property value"},
        {"Peer", TValue::Component(plain), "Error reading Obj.Peer: Invalid property value"},
        {"HorizontalOffset", TValue::Bool(true), "Error reading Obj.HorizontalOffset: Invalid property value"},
    };
    // First pass: each row is judged alone on a new object, for the error text or for the lack of
    // one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLabelled target(nullptr);
        auto set = [&] { SetStoredProperty(target, "Obj", c.name, c.value); };
        if (*c.error) {
            EXPECT_TRUE(test_support::ThrowsWithMessage<EReadError>(set, c.error));
            continue;
        }
        EXPECT_NO_THROW(set());
    }
    TLabelled target(nullptr);
    // Second pass: the accepted rows are stored together in one object, because the targets of the
    // first pass are gone and their values were not looked at.
    for (const Case& c : cases)
        if (!*c.error) SetStoredProperty(target, "Obj", c.name, c.value);
    EXPECT_EQ(target.label, "Title");
    EXPECT_EQ(target.size, 12);
    EXPECT_TRUE(target.shown);
    // The field starts as shLight, so this value can only have come from the "SHDARK" row.
    EXPECT_EQ(target.shade, shDark);
    EXPECT_EQ(target.sides, 3u);
    EXPECT_EQ(target.peer, other);
    // Peer still holds other at this point, so the null that follows shows a real change.
    SetStoredProperty(target, "Obj", "Peer", TValue::Component(nullptr));  // a cleared reference
    EXPECT_EQ(target.peer, nullptr);
    // SetProperty by itself answers an unknown name with false; the exception seen in the rows
    // above comes with SetStoredProperty.
    EXPECT_FALSE(TComponent(nullptr).SetProperty("Size", TValue::Int(1)));
}

TEST(PropertyTable, AReferenceToTheWrongClassIsAnInvalidValueWhenResolved) {
    TComponent module(nullptr);
    module.SetName("DataModule2");
    auto* source = new TDataSource(&module);
    source->SetName("DataSource1");
    auto* table = new TTable(&module);
    table->SetName("Table1");
    // A fixup holds the component to change, its property, and the name of the component to put
    // there, which is looked up in module.
    std::vector<fixups::Fixup> pending{{source, "DataSet", "Table1"}};
    fixups::ResolveLocal(module, pending);
    EXPECT_EQ(source->DataSet(), table);

    // Captures pending by reference, so each new assignment below is what the next call resolves.
    auto resolve = [&] { fixups::ResolveLocal(module, pending); };
    // The name does exist in the module, so the lookup succeeds and the failure is about the
    // class: a data source is not a data set.
    pending = {{source, "DataSet", "DataSource1"}};
    EXPECT_TRUE(test_support::ThrowsWithMessage<EReadError>(
        resolve, "Error reading DataSource1.DataSet: Invalid property value"));
    // Here the target is right and the property is wrong. "Data" is the start of "DataSet", so
    // this also shows that a partial name does not match.
    pending = {{source, "Data", "Table1"}};
    EXPECT_TRUE(test_support::ThrowsWithMessage<EReadError>(
        resolve, "Error reading DataSource1.Data: Property Data does not exist"));
    // Takes no list, so it acts on the fixups kept by the module itself and not on pending; later
    // tests start without leftovers.
    fixups::Clear();
}

// The table opens on the engine's default session and the table's default index: a description
// may state those, and nothing else.
TEST(PropertyTable, TableTakesItsSessionAndIndexOnlyAtTheirDefaults) {
    struct Case {
        const char* name;
        TValue value;
        bool taken;
    };
    // Rows come in pairs of the default and some other value. The last one shows that an integer
    // is not converted to a boolean, even though Active does take false.
    const Case cases[] = {
        {"SessionName", TValue::String(""), true},
        {"SessionName", TValue::String("Other"), false},
        {"IndexName", TValue::String(""), true},
        {"IndexName", TValue::String("ByTrack"), false},
        {"DefaultIndex", TValue::Bool(true), true},
        {"DefaultIndex", TValue::Bool(false), false},
        {"TableType", TValue::Ident("ttparadox"), true},
        {"TableType", TValue::Ident("ttOracle"), false},
        {"TableName", TValue::String("PL.DB"), true},
        {"Active", TValue::Bool(false), true},
        {"Active", TValue::Int(1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new table for each row, so an accepted value cannot influence the next one.
        TTable table(nullptr);
        auto set = [&] { SetStoredProperty(table, "Table1", c.name, c.value); };
        if (c.taken) EXPECT_NO_THROW(set());
        else EXPECT_TRUE(test_support::ThrowsWithMessage<EReadError>(
            set, std::string("Error reading Table1.") + c.name + ": Invalid property value"));
    }
    TTable table(nullptr);
    // Reads the value back, since the loop above checks acceptance and not what was stored.
    SetStoredProperty(table, "Table1", "tabletype", TValue::Ident("ttParadox"));
    EXPECT_EQ(table.TableType(), TTableType::ttParadox);
}

}  // namespace
