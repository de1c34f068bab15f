// A data module read from its stored description: the table opens at the end of loading,
// after the cross-container reference of a list in another container is resolved; the list's
// field linking errors; destruction closes the table and clears the list's source.
#include <gtest/gtest.h>

#include "ExpectThrow.h"
#include "TestSupport.h"
#include "core/ClassRegistry.h"
#include "core/DataModule.h"
#include "core/DataSource.h"
#include "core/Description.h"
#include "core/Exceptions.h"
#include "core/Fixups.h"
#include "core/LookupLink.h"
#include "core/Screen.h"
#include "core/Table.h"

using namespace playlist_test;

namespace {

// A stand-in for the lookup list: a lookup link behind a ListSource reference.
class TListStub : public TComponent {
public:
    // The link gets this component as its owner, and its errors begin with the component's name,
    // as in "DBLookupListBox1: Field 'Nom' not found". Both field names are set before a source
    // can arrive, since the link looks them up when it turns active.
    explicit TListStub(TComponent* owner) : TComponent(owner), link(this) {
        link.SetKeyFieldName("Nom");
        link.SetListFieldName("Track");
    }
    const char* ClassName() const override { return "TListStub"; }
    const TPropertyTable* Properties() const override {
        // Built on the first call and shared by all instances. It extends the base class's table,
        // so the inherited properties can still be read from a description.
        static const TPropertyTable table =
            TPropertyTable::Of<TListStub>(TComponent::Properties()).Prop("ListSource", &TListStub::SetListSource);
        return &table;
    }
    // The old source must be released before the link is changed, because afterwards
    // link.DataSource() already returns the new one. Asking for the free notification is what lets
    // Notification clear the link when the source is destroyed.
    void SetListSource(TDataSource* src) {
        if (link.DataSource())
            link.DataSource()->RemoveFreeNotification(this);
        link.SetDataSource(src);
        if (src)
            src->FreeNotification(this);
    }
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        // Removals of other components arrive here too, so the link is cleared just for its own
        // source.
        if (op == TOperation::opRemove && c == link.DataSource())
            link.SetDataSource(nullptr);
    }
    struct Link : TLookupLink {
        using TLookupLink::TLookupLink;
        // One entry for each change of activity, in order: opening and then closing the table
        // leaves {true, false}.
        std::vector<bool> notices;
        void LinkActiveChanged(bool active) override { notices.push_back(active); }
    } link;
};

class TFormStub : public TComponent {
public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TFormStub"; }
    const TPublishedTable* Published() const override {
        static const auto table =
            TPublishedTable::Of<TFormStub>().Field("DBLookupListBox1", &TFormStub::DBLookupListBox1);
        return &table;
    }
    // Null until loading creates the component of that name and stores it here through the
    // published table.
    TListStub* DBLookupListBox1{};
};

class TModuleStub : public TDataModule {
public:
    using TDataModule::TDataModule;
    const char* ClassName() const override { return "TModuleStub"; }
    const TPublishedTable* Published() const override {
        static const auto table = TPublishedTable::Of<TModuleStub>()
                                      .Field("DataSource1", &TModuleStub::DataSource1)
                                      .Field("Table1", &TModuleStub::Table1);
        return &table;
    }
    TDataSource* DataSource1{};
    TTable* Table1{};
};

// Names a source in a container that does not exist yet when the form is loaded, so the reference
// has to wait until DataModule2 is loaded.
const char* const kForm =
    "player-desc 1\n"
    "container TFormStub Form1\n"
    "component TListStub DBLookupListBox1\n"
    "ListSource ref DataModule2.DataSource1\n";

// The order is deliberately awkward: DataSource1 refers to Table1 before it appears, and Active
// comes before TableName. The table can therefore open only after the whole description has been
// read.
const char* const kModule =
    "player-desc 1\n"
    "container TModuleStub DataModule2\n"
    "component TDataSource DataSource1\n"
    "DataSet ref Table1\n"
    "component TTable Table1\n"
    "Active bool true\n"
    "TableName str PL.DB\n";

struct Rig {
    Rig() {
        Screen = &screen;
        // The provider is asked for class names in upper case, so TFormStub arrives as TFORMSTUB.
        desc::SetProvider([](std::string_view cls) -> std::optional<std::string> {
            if (cls == "TFORMSTUB") return std::string(kForm);
            if (cls == "TMODULESTUB") return std::string(kModule);
            return std::nullopt;
        });
        // The form is loaded before any module exists, which leaves its list waiting for the
        // source.
        form = new TFormStub(&app);
        form->SetName("Form1");
        screen.InsertForm(form);
        desc::LoadContainer(*form);
    }
    ~Rig() {
        // Components go first, while the screen is still in place. The pending references, the
        // provider and the Screen pointer are global and would otherwise carry over into the next
        // test.
        app.DestroyComponents();
        fixups::Clear();
        desc::SetProvider(nullptr);
        Screen = nullptr;
    }
    // Creates the module the way the application does: on failure it is destroyed again.
    void CreateModule() {
        module = new TModuleStub(&app);
        // The name has to be set before loading, since the form's reference finds the module by
        // it.
        module->SetName("DataModule2");
        try {
            desc::LoadContainer(*module);
        } catch (...) {
            delete module;
            // Cleared so that a test can see the failure as a null module after the exception has
            // passed on.
            module = nullptr;
            throw;
        }
    }
    TListStub& List() { return *form->DBLookupListBox1; }

    // Members are destroyed in reverse order: app before the screen, and the engine reset last,
    // when no table is left.
    EngineReset reset;
    TScreen screen;
    TComponent app{nullptr};
    TFormStub* form = nullptr;
    TModuleStub* module = nullptr;
};

}  // namespace

TEST(DataModule, TableOpensAtEndOfLoadingWithTheListAlreadyAttached) {
    // Declared before the rig so that it outlives it: the table is closed before its directory
    // goes.
    ScratchDir dir;
    dir.Write(PlaylistTable(10));
    Rig rig;
    EXPECT_EQ(rig.List().link.DataSource(), nullptr);  // still pending
    rig.CreateModule();
    ASSERT_NE(rig.module, nullptr);
    EXPECT_EQ(rig.List().link.DataSource(), rig.module->DataSource1);
    EXPECT_EQ(rig.module->DataSource1->DataSet(), rig.module->Table1);
    EXPECT_TRUE(rig.module->Table1->Active());
    EXPECT_EQ(rig.module->Table1->TableName(), "PL.DB");
    // one notice: the list went active once the table opened
    EXPECT_EQ(rig.List().link.notices, std::vector<bool>{true});
    EXPECT_EQ(rig.List().link.ListField()->FieldName(), "Track");
    EXPECT_EQ(rig.screen.DataModuleCount(), 1);

    // Destroying the module: the table closes (the list turns inactive), then the source goes
    // and the list's reference is cleared.
    delete rig.module;
    EXPECT_EQ(rig.List().link.notices, (std::vector<bool>{true, false}));
    EXPECT_EQ(rig.List().link.DataSource(), nullptr);
    EXPECT_EQ(rig.screen.DataModuleCount(), 0);
}

TEST(DataModule, MissingListFieldsEndCreationAndTheModuleGoesAgain) {
    // The key field is looked up before the list field: the second case lacks both and the third
    // has Track, yet both report Nom.
    struct Case {
        std::vector<fixtures::FieldSpec> fields;
        const char* message;
    };
    const Case cases[] = {
        {{{"Nom", 'I'}, {"Title", 'A', 20}}, "DBLookupListBox1: Field 'Track' not found"},
        {{{"Id", 'I'}, {"Title", 'A', 20}}, "DBLookupListBox1: Field 'Nom' not found"},
        {{{"Track", 'A', 20}}, "DBLookupListBox1: Field 'Nom' not found"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        fixtures::TableSpec t;
        t.fields = c.fields;
        dir.Write(t);
        Rig rig;
        EXPECT_TRUE(test_support::Throws<EDatabaseError>([&] { rig.CreateModule(); }, [&](const EDatabaseError& e) {
            EXPECT_STREQ(e.ClassName(), "EDatabaseError");
            EXPECT_EQ(e.Message(), c.message); }));
        EXPECT_EQ(rig.module, nullptr);
        EXPECT_FALSE(rig.List().link.Active());
        // The reference had been resolved before the table failed to open; deleting the module
        // cleared it again.
        EXPECT_EQ(rig.List().link.DataSource(), nullptr);
        EXPECT_EQ(rig.screen.DataModuleCount(), 0);
    }
}

TEST(DataModule, MissingTableEndsCreationWithTheEngineError) {
    ScratchDir dir;
    // The directory is left empty, so PL.DB cannot be found.
    Rig rig;
    EXPECT_THROW(rig.CreateModule(), EDBEngineError);
    EXPECT_EQ(rig.module, nullptr);
    EXPECT_EQ(rig.List().link.DataSource(), nullptr);
    // The failure comes before the link is told anything, so there is not even a false notice.
    EXPECT_TRUE(rig.List().link.notices.empty());
}
