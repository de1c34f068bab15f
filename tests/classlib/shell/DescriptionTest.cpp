// The stored-description format and the reader: parse errors, stored order, values, handlers,
// fields, and the container creation step (fixups, then Loaded in read order).
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "ExpectThrow.h"
#include "Fakes.h"
#include "core/Description.h"
#include "core/Fixups.h"

namespace {

// The reader creates components by class name, and this object makes TFakePart known before the
// tests run. TFakeModule is not registered here, which one of the failure cases below relies on.
static TRegisterClass<TFakePart> registerPart("TFakePart");

// Pending fixups, the provider, the converter and the failure flag are shared by the whole
// program. SetUp puts each into a known state, so a test that ended early cannot affect the next.
class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen = &m_screen;
        Log().clear();
        fixups::Clear();
        TFakePart::failOnLoad = false;
        // The provider answers from m_texts, and a missing entry becomes the "not found" result.
        // The class name arrives in capitals, so the tests store their texts under keys such as
        // TFAKEFORM. It captures this fixture, so TearDown has to remove it.
        desc::SetProvider([this](std::string_view cls) -> std::optional<std::string> {
            auto it = m_texts.find(std::string(cls));
            if (it == m_texts.end()) return std::nullopt;
            return it->second;
        });
        desc::SetWideConverter(nullptr);
    }
    void TearDown() override {
        // The containers go first, while the screen and the fixup list that they may still be
        // entered in are in use. Screen is cleared last.
        m_root.reset();
        fixups::Clear();
        desc::SetProvider(nullptr);
        desc::SetWideConverter(nullptr);
        Screen = nullptr;
    }
    // Creates a container the way the application does: construct, then load.
    template <class T>
    T* Create(T*& ref) {
        // The caller's variable is set before loading starts, and m_root owns the new container.
        // Without a failure, the container lives until it is deleted or the fixture is torn down.
        ref = new T(m_root.get());
        try {
            desc::LoadContainer(*ref);
        } catch (...) {
            // Deleting the container also takes it out of m_root with whatever had been read into
            // it. The variable is then cleared and the same exception passed on, so tests see the
            // reader's own error.
            delete ref;
            ref = nullptr;
            throw;
        }
        return ref;
    }
    TScreen m_screen;
    std::unique_ptr<TComponent> m_root = std::make_unique<TComponent>(nullptr);
    std::map<std::string, std::string> m_texts;
};

TEST(DescriptionParse, ReadsObjectsPropertiesAndEveryValueType) {
    desc::Description d = desc::Parse(
        "player-desc 1\r\n"
        "# a comment\n"
        "container TFakeForm Form9\n"
        "Caption str audio|*.mp3; *.wav \\x41\\\\\n"
        "\n"
        "component TFakePart Part1\n"
        "Value int -11\n"
        "Flag bool true\n"
        "Mode ident alLeft\n"
        "Options set a b\n"
        "Empty set\n"
        "Title utf16 041E 0442 0041\n"
        "Link ref DataModule2.DataSource1\n"
        "OnPing handler Part1Ping\n");
    EXPECT_EQ(d.container.className, "TFakeForm");
    EXPECT_EQ(d.container.name, "Form9");
    ASSERT_EQ(d.container.properties.size(), 1u);
    // A text value runs to the end of its line, blanks and semicolons included. In it \x41 becomes
    // A and a doubled backslash becomes one.
    EXPECT_EQ(d.container.properties[0].value.text, "audio|*.mp3; *.wav A\\");
    ASSERT_EQ(d.components.size(), 1u);
    const auto& p = d.components[0].properties;
    // A set with nothing after it still counts as a property, one with no items.
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[0].value.number, -11);
    // A bool is kept in the number field, as 1 for true.
    EXPECT_EQ(p[1].value.number, 1);
    EXPECT_EQ(p[2].value.text, "alLeft");
    EXPECT_EQ(p[3].value.items, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(p[4].value.items.empty());
    // Each group of four hex digits is one UTF-16 code unit, so 0041 gives A.
    EXPECT_EQ(p[5].value.wide, (std::u16string{u'\u041E', u'\u0442', u'A'}));
    EXPECT_EQ(p[6].value.type, desc::RawValue::Type::Ref);
    EXPECT_EQ(p[6].value.text, "DataModule2.DataSource1");
    EXPECT_EQ(p[7].value.type, desc::RawValue::Type::Handler);
    EXPECT_EQ(p[7].line, 14);
}

TEST(DescriptionParse, RejectsMalformedLinesWithTheirNumber) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"", "Line 1: not a stored description"},
        {"player-desc 2\ncontainer A B\n", "Line 1: not a stored description"},
        {"player-desc 1\nLeft int 1\n", "Line 2: property before container"},
        {"player-desc 1\ncomponent A B\n", "Line 2: component before container"},
        {"player-desc 1\ncontainer A B\ncontainer C D\n", "Line 3: container must come first, once"},
        {"player-desc 1\ncontainer A\n", "Line 2: expected a class and a name"},
        {"player-desc 1\ncontainer A B\nLeft int 12x\n", "Line 3: bad number '12x'"},
        {"player-desc 1\ncontainer A B\nLeft int 99999999999\n", "Line 3: bad number '99999999999'"},
        {"player-desc 1\ncontainer A B\nLeft float 1.5\n", "Line 3: unknown value type 'float'"},
        {"player-desc 1\ncontainer A B\nLeft\n", "Line 3: missing value type"},
        {"player-desc 1\ncontainer A B\nT utf16 41\n", "Line 3: expected 4 hex digits per code unit"},
        {"player-desc 1\ncontainer A B\nT utf16 00G1\n", "Line 3: expected 4 hex digits per code unit"},
        {"player-desc 1\ncontainer A B\nT str \\q\n", "Line 3: bad escape in text"},
        {"player-desc 1\ncontainer A B\nT str ab\\x4\n", "Line 3: bad escape in text"},
        {"player-desc 1\ncontainer A B\nL ref A.B.C\n", "Line 3: a reference has at most one point"},
        {"player-desc 1\ncontainer A B\nL ref 1abc\n", "Line 3: expected one name"},
        {"player-desc 1\ncontainer A B\nF bool yes\n", "Line 3: expected true or false"},
        {"player-desc 1\ncontainer A B\n9x int 1\n", "Line 3: bad property name"},
        {"player-desc 1\n# only a comment\n", "Line 2: no container"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(test_support::ThrowsWithMessage<EReadError>([&] { desc::Parse(c.text); }, c.expected)) << c.text;
    }
}

TEST_F(ReaderTest, SetsPropertiesInStoredOrderFillsFieldsBindsHandlersThenLoadedInReadOrder) {
    // The result holds the number of code units received, so "conv2" shows that both units of the
    // stored text went through the converter together.
    desc::SetWideConverter([](std::u16string_view w) { return "conv" + std::to_string(w.size()); });
    m_texts["TFAKEFORM"] =
        "player-desc 1\ncontainer TFakeForm Form1\nCaption str Hello\n"
        "component TFakePart Part1\nValue int 7\nText utf16 041E 0442\nOnPing handler part1ping\n"
        "component TFakePart Part2\nLink ref part1\nFlag bool true\n";
    TFakeForm* form = nullptr;
    Create(form);
    EXPECT_EQ(form->Name(), "Form1");
    EXPECT_EQ(form->caption, "Hello");
    ASSERT_NE(form->Part1, nullptr);
    ASSERT_NE(form->Part2, nullptr);
    EXPECT_EQ(form->Part1->Owner(), form);
    EXPECT_EQ(form->Part1->text, "conv2");
    EXPECT_EQ(form->Part2->link, form->Part1);  // bare names resolve within the container, any case
    // Calling the event shows that the name in the text, although written in lower case, was bound
    // to the form's method and that the sender is passed on.
    form->Part1->onPing(form->Part1);
    ASSERT_EQ(form->pings.size(), 1u);
    EXPECT_EQ(form->pings[0], form->Part1);
    // Link stands before Flag in the text but is set after it, because references wait until the
    // components have been read. The Loaded calls come after the last property, first for the
    // container and then for its components, so Part2 already has its link there.
    EXPECT_EQ(Log(), (std::vector<std::string>{"set Part1.Value", "set Part1.Text", "set Part1.OnPing",
                                               "set Part2.Flag", "set Part2.Link", "loaded Form1",
                                               "loaded Part1", "loaded Part2 link=Part1"}));
    EXPECT_FALSE(form->Part2->InState(csLoading));
    EXPECT_FALSE(form->Part2->InState(csFixups));
}

TEST_F(ReaderTest, FailuresNameWhatWentWrongAndLeaveNoComponentBehind) {
    struct Case {
        const char* body;
        const char* expected;
    };
    const Case cases[] = {
        {"component TNoSuch Part1\n", "Class TNoSuch not found"},
        {"component TFakePart Part1\nColour int 1\n", "Error reading Part1.Colour: Property Colour does not exist"},
        {"component TFakePart Part1\nValue str x\n", "Error reading Part1.Value: Invalid property value"},
        {"component TFakePart Part1\nOnPing handler Nope\n", "Error reading Part1.OnPing: Method Nope not found"},
        {"component TFakePart Part1\ncomponent TFakePart PART1\n", "Line 4: A component named PART1 already exists"},
        {"component TFakeModule Part1\n", "Class TFakeModule not found"},
    };
    for (const Case& c : cases) {
        m_texts["TFAKEFORM"] = std::string("player-desc 1\ncontainer TFakeForm Form1\n") + c.body;
        TFakeForm* form = nullptr;
        EXPECT_TRUE(test_support::ThrowsWithMessage<EReadError>([&] { Create(form); }, c.expected)) << c.body;
        // These checks look at what is left after a failure: the variable is cleared, the owner
        // holds nothing, and the screen no longer lists the form.
        EXPECT_EQ(form, nullptr);
        EXPECT_EQ(m_root->ComponentCount(), 0);
        EXPECT_EQ(m_screen.FormCount(), 0);
    }
}

TEST_F(ReaderTest, MissingDescriptionAndClassMismatchAreErrors) {
    TFakeForm* form = nullptr;
    // No text has been stored yet, so the provider finds nothing and the error is of a different
    // type than a text that cannot be read.
    EXPECT_TRUE(test_support::ThrowsWithMessage<EResNotFound>([&] { Create(form); }, "Resource TFAKEFORM not found"));
    m_texts["TFAKEFORM"] = "player-desc 1\ncontainer TOther Form1\n";
    // The text is well formed but describes another class than the object being loaded.
    EXPECT_THROW(Create(form), EReadError);
}

TEST_F(ReaderTest, CrossContainerReferenceWaitsForItsContainerThenResolvesBeforeLoaded) {
    m_texts["TFAKEFORM"] =
        "player-desc 1\ncontainer TFakeForm Form1\ncomponent TFakePart Part1\nLink ref datamodule2.SOURCE\n";
    m_texts["TFAKEMODULE"] =
        "player-desc 1\ncontainer TFakeModule DataModule2\ncomponent TFakePart Source\nValue int 1\n";
    TFakeForm* form = nullptr;
    Create(form);
    // The module does not exist yet. That is no error: the form finishes loading with an empty
    // link, and the reference is kept as written until a container with a matching name arrives.
    EXPECT_EQ(form->Part1->link, nullptr);
    ASSERT_EQ(fixups::Pending().size(), 1u);
    EXPECT_EQ(fixups::Pending()[0].reference, "datamodule2.SOURCE");
    EXPECT_TRUE(form->Part1->InState(csFixups));

    // Cleared so that the order checked below holds just what loading the module caused.
    Log().clear();
    TFakeModule* module = nullptr;
    Create(module);
    // Loading the module filled in the waiting link of the form that was already there, although
    // the names differ in case.
    ASSERT_NE(form->Part1->link, nullptr);
    EXPECT_EQ(form->Part1->link->Owner(), module);
    EXPECT_TRUE(fixups::Pending().empty());
    EXPECT_FALSE(form->Part1->InState(csFixups));
    // resolved before anything of the module hears that loading has finished
    EXPECT_EQ(Log(), (std::vector<std::string>{"set Source.Value", "set Part1.Link", "loaded DataModule2",
                                               "loaded Source"}));

    // destroying the module clears the link that crosses containers
    delete module;
    EXPECT_EQ(form->Part1->link, nullptr);
}

TEST_F(ReaderTest, FormsAreSearchedBeforeDataModules) {
    auto* module = new TFakeModule(m_root.get());
    module->SetName("Shared");
    auto* inModule = new TFakePart(module);
    inModule->SetName("Target");
    TComponent otherOwner(nullptr);  // one owner cannot hold both names
    // The module was created first and also holds a Target, so creation order would have chosen
    // the module's part. The form wins because forms are searched first.
    auto* other = new TFakeForm(&otherOwner);
    other->SetName("SHARED");
    auto* inForm = new TFakePart(other);
    inForm->SetName("Target");
    m_texts["TFAKEFORM"] =
        "player-desc 1\ncontainer TFakeForm Form1\ncomponent TFakePart Part1\nLink ref shared.target\n";
    TFakeForm* form = nullptr;
    Create(form);
    EXPECT_EQ(form->Part1->link, inForm);
}

TEST_F(ReaderTest, UnresolvedReferencesStayPendingAndGoWithTheirComponent) {
    m_texts["TFAKEFORM"] =
        "player-desc 1\ncontainer TFakeForm Form1\ncomponent TFakePart Part1\nLink ref Nowhere.Part\n"
        "component TFakePart Part2\nLink ref Missing\n";
    TFakeForm* form = nullptr;
    Create(form);
    // One reference names a container that is not there, the other a component missing from its
    // own container. Both leave the link empty and stay on the list without failing the load.
    EXPECT_EQ(form->Part1->link, nullptr);
    EXPECT_EQ(form->Part2->link, nullptr);
    EXPECT_EQ(fixups::Pending().size(), 2u);
    // a later container of another name resolves nothing
    auto* module = new TFakeModule(m_root.get());
    module->SetName("Elsewhere");
    // The module was built by hand and not loaded, so the test has to start the resolving itself.
    fixups::ResolveGlobal();
    EXPECT_EQ(fixups::Pending().size(), 2u);
    delete form;  // no pending entry may outlive the component it would write to
    EXPECT_TRUE(fixups::Pending().empty());
}

TEST_F(ReaderTest, ContainerThatFailsInLoadedIsDestroyedAndItsReferenceReset) {
    m_texts["TFAKEFORM"] = "player-desc 1\ncontainer TFakeForm Form1\ncomponent TFakePart Part1\nLink ref Mod.X\n";
    // The failure comes in the Loaded step, when the reference to Mod.X is already waiting.
    // Deleting the form has to remove that entry as well. SetUp sets the flag back for later
    // tests.
    TFakePart::failOnLoad = true;
    TFakeForm* form = nullptr;
    EXPECT_THROW(Create(form), EDatabaseError);
    EXPECT_EQ(form, nullptr);
    EXPECT_TRUE(fixups::Pending().empty());
    EXPECT_EQ(m_screen.FormCount(), 0);
}

}  // namespace

namespace {

// Every single-byte change of a real description either parses or fails with EReadError; run
// under the sanitizers of the native tree this also shows no read outside the text.
TEST(DescriptionParse, DamagedTextsFailCleanly) {
    // The text uses several kinds of line and value, among them an escape, UTF-16 digits, a set, a
    // dotted property name and a reference, so the damage reaches many branches of the parser.
    const std::string good =
        "player-desc 1\ncontainer TForm1 Form1\nLeft int 192\nCaption str Form1\\x41\n"
        "component TButton Button1\nCaption utf16 041E 0442 043A\nOnClick handler Button1Click\n"
        "Font.Style set fsBold\ncomponent TDBLookupListBox L\nListSource ref DataModule2.DataSource1\n";
    // These include characters with a meaning in the format, a digit, a letter that is no hex
    // digit, a null byte, and a byte that is negative where char is signed.
    const char replacements[] = {'\0', '\n', ' ', '\\', 'x', '.', '-', '9', 'G', '\xFF'};
    int failures = 0;
    for (size_t i = 0; i < good.size(); ++i) {
        for (char r : replacements) {
            // Each position is damaged in a copy, so one change is tested at a time. Where the
            // replacement equals the original character, the text simply parses as before.
            std::string damaged = good;
            damaged[i] = r;
            try {
                desc::Parse(damaged);
            } catch (const EReadError&) {
                ++failures;
            }
        }
        // The text is also cut before each position, starting with the empty text, so it ends in
        // the middle of keywords, numbers and escapes.
        std::string cut = good.substr(0, i);
        try {
            // Just EReadError is caught, here and above; an exception of another type would leave
            // the loop and fail the test.
            desc::Parse(cut);
        } catch (const EReadError&) {
            ++failures;
        }
    }
    // Many damaged texts are still valid, so the exact count is not fixed. This guards against a
    // parser that accepts everything.
    EXPECT_GT(failures, 0);
}

}  // namespace
