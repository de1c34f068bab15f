// The Win32 half under wine: application window, container creation, error reporting at the
// window-procedure boundary, reflection and keyboard navigation.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/ClassRegistry.h"
#include "core/DataSource.h"
#include "core/Description.h"
#include "core/Exceptions.h"
#include "core/Screen.h"
#include "win/Application.h"
#include "win/Button.h"
#include "win/DBLookupListBox.h"
#include "win/Form.h"
#include "win/MediaPlayer.h"
#include "win/ModalScope.h"
#include "win/OpenDialog.h"

namespace {

// Runs real windows against a fresh Screen and Application for each test. Form descriptions are
// read from this map instead of from resources, and error boxes are collected in a list instead of
// being shown, so a test can swap a description or count the reports without a user. Tests usually
// create the form through Application, drive it with messages or direct calls, and then compare
// window state with object state. The fixture resets the shared globals, because the forms belong
// to an Application that is deleted after each test.
std::map<std::string, std::string> g_texts;
// Text first, caption second, in the order the errors were reported.
std::vector<std::pair<std::string, std::string>> g_boxes;

class TTestForm;
// The variable that CreateForm fills; it is global so that the form's constructor can look at it.
TTestForm* TestForm = nullptr;
// Overwritten by each TTestForm that is built, so it tells about the latest one.
bool g_refSetDuringConstruction = false;

class TTestForm : public TForm {
public:
    // True only if the reference was assigned before this body ran, which is what code that uses
    // the global during construction relies on.
    explicit TTestForm(TComponent* owner) : TForm(owner) { g_refSetDuringConstruction = TestForm == this; }
    const char* ClassName() const override { return "TTestForm"; }
    const TPublishedTable* Published() const override {
        // The names must match those in kForm: components A, B and C fill the fields, and "BClick"
        // is found as the handler of B.
        static const TPublishedTable table = TPublishedTable::Of<TTestForm>()
                                                 .Field("A", &TTestForm::A)
                                                 .Field("B", &TTestForm::B)
                                                 .Field("C", &TTestForm::C)
                                                 .Method("BClick", &TTestForm::BClick);
        return &table;
    }
    void BClick(TObject*) { ++clicks; }
    TButton* A = nullptr;
    TButton* B = nullptr;
    TButton* C = nullptr;
    int clicks = 0;
};

// A control whose window procedure raises on a private message.
constexpr UINT kRaise = WM_APP + 1;
// Both exceptions leave WndProc uncaught on purpose, so that whatever calls it has to deal with
// them.
class TRaiser : public TWinControl {
public:
    using TWinControl::TWinControl;
    const char* ClassName() const override { return "TRaiser"; }
    // Chooses the exception that must not lead to a box.
    bool abort = false;

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == kRaise) {
            if (abort) throw EAbort();
            throw EMCIDeviceError("The specified device is not open");
        }
        return TWinControl::WndProc(msg, wp, lp);
    }
};

// A button that notes whether its window could already be seen when its font arrived.
class TFontWatch : public TButton {
public:
    using TButton::TButton;
    const char* ClassName() const override { return "TFontWatch"; }
    int fonts = 0;
    bool visibleAtFirstFont = false;

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override {
        // The count goes up for WM_SETFONT alone, because && stops at any other message.
        // Visibility is noted for the first font only, before the base class handles it.
        if (msg == WM_SETFONT && fonts++ == 0) visibleAtFirstFont = IsWindowVisible(Handle()) != 0;
        return TButton::WndProc(msg, wp, lp);
    }
};

// The tab orders are 2, 0 and 1 for A, B and C, so tab order differs from creation order and a
// test can tell the two apart. Properties belong to the container or component line above them.
const char kForm[] =
    "player-desc 1\ncontainer TTestForm TestForm\nLeft int 10\nTop int 10\nWidth int 400\nHeight int 300\n"
    "component TButton A\nLeft int 10\nTop int 10\nTabOrder int 2\nCaption str A\n"
    "component TButton B\nLeft int 100\nTop int 10\nTabOrder int 0\nCaption str B\nOnClick handler BClick\n"
    "component TButton C\nLeft int 200\nTop int 10\nTabOrder int 1\nCaption str C\n";

class WinShell : public ::testing::Test {
protected:
    void SetUp() override {
        // Screen comes before Application because forms are counted in it as they are created.
        Screen = new TScreen;
        // Captures nothing and reads the global map at call time, so a test may change a
        // description after SetUp. A class without an entry yields nullopt.
        desc::SetProvider([](std::string_view cls) -> std::optional<std::string> {
            auto it = g_texts.find(std::string(cls));
            if (it == g_texts.end()) return std::nullopt;
            return it->second;
        });
        Application = new TApplication(nullptr);
        // Takes the place of the modal box, which would hold up the test until someone closed it.
        Application->MessageBoxHook = [](const std::string& text, const std::string& caption) {
            g_boxes.emplace_back(text, caption);
        };
        // The key is the class name in upper case. It is written again for each test, because one
        // of them replaces it with a description that fails.
        g_texts["TTESTFORM"] = kForm;
        g_boxes.clear();
    }
    void TearDown() override {
        // Application goes first, since the forms it owns still have to leave Screen when they are
        // destroyed.
        delete Application;
        Application = nullptr;
        delete Screen;
        Screen = nullptr;
        // The form went with Application, so the global would otherwise point to freed memory in
        // the next test.
        TestForm = nullptr;
    }
};

TEST_F(WinShell, ApplicationWindowCarriesTitleAndHasNoMaximizeSizeOrMove) {
    HWND app = Application->Handle();
    ASSERT_NE(app, nullptr);
    // Nothing here sets a title, so it comes from the name of the test executable; renaming that
    // breaks this test.
    EXPECT_EQ(Application->Title(), "shell_win_tests");
    char caption[64] = {};
    GetWindowTextA(app, caption, sizeof caption);
    EXPECT_STREQ(caption, "shell_win_tests");
    RECT r;
    GetWindowRect(app, &r);
    // The window exists as an owner for others and has no area of its own.
    EXPECT_EQ(r.right - r.left, 0);
    EXPECT_EQ(r.bottom - r.top, 0);
    HMENU menu = GetSystemMenu(app, FALSE);
    // GetMenuState returns -1 for an item that is not in the menu, so this tells a removed command
    // from a disabled one. Minimize has to remain.
    EXPECT_EQ(GetMenuState(menu, SC_MAXIMIZE, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuState(menu, SC_SIZE, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuState(menu, SC_MOVE, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_NE(GetMenuState(menu, SC_MINIMIZE, MF_BYCOMMAND), static_cast<UINT>(-1));
}

TEST_F(WinShell, CreateFormSetsTheReferenceFirstAndMakesTheFirstFormTheHiddenMainWindow) {
    Application->CreateForm(TestForm);
    ASSERT_NE(TestForm, nullptr);
    EXPECT_TRUE(g_refSetDuringConstruction);
    EXPECT_EQ(Application->MainForm(), TestForm);
    EXPECT_TRUE(TestForm->HandleAllocated());
    EXPECT_FALSE(IsWindowVisible(TestForm->Handle()));
    // A form is a top-level window owned by the application's window, which is why GW_OWNER is
    // asked here and GetParent for the button below.
    EXPECT_EQ(GetWindow(TestForm->Handle(), GW_OWNER), Application->Handle());
    // no icon of its own: the application's
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(TestForm->Handle(), GCLP_HICON)), Application->Icon());
    // Rules out that the comparison above passed because both icons were null.
    EXPECT_NE(Application->Icon(), nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(TestForm->Handle(), WM_GETICON, ICON_BIG, 0)), Application->Icon());
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(TestForm->Handle(), GCLP_HICONSM)), Application->SmallIcon());
    EXPECT_NE(Application->SmallIcon(), nullptr);
    EXPECT_EQ(Screen->FormCount(), 1);
    ASSERT_NE(TestForm->B, nullptr);
    EXPECT_EQ(GetParent(TestForm->B->Handle()), TestForm->Handle());
    RECT r;
    GetWindowRect(TestForm->Handle(), &r);
    // Position and width come from kForm, so the stored properties have reached the real window.
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right - r.left, 400);
}

TEST_F(WinShell, CreateFormFailureDestroysTheHalfBuiltFormAndResetsTheReference) {
    // The unknown property sits on the last component, so the form, A, B and C already exist when
    // reading fails.
    g_texts["TTESTFORM"] = std::string(kForm) + "component TButton D\nNoSuch int 1\n";
    EXPECT_THROW(Application->CreateForm(TestForm), EReadError);
    // Shows that the constructor ran with the reference set, so the null that follows is a reset
    // and not a value that was never assigned.
    EXPECT_TRUE(g_refSetDuringConstruction);
    EXPECT_EQ(TestForm, nullptr);
    // Nothing of the failed form may stay behind: not as an owned component, not in Screen, and
    // not as the main form.
    EXPECT_EQ(Application->ComponentCount(), 0);
    EXPECT_EQ(Screen->FormCount(), 0);
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(WinShell, ExceptionInAWindowProcedureIsReportedAndTheProgramGoesOn) {
    Application->CreateForm(TestForm);
    auto* raiser = new TRaiser(TestForm);
    raiser->SetParent(TestForm);
    // SendMessage returns after the window procedure is done, so the box is already recorded on
    // the next line.
    SendMessageA(raiser->Handle(), kRaise, 0, 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    // The point is added by the loop rule, because the message ends in a letter.
    EXPECT_EQ(g_boxes[0].first, "The specified device is not open.");
    EXPECT_EQ(g_boxes[0].second, Application->Title());
    raiser->abort = true;
    SendMessageA(raiser->Handle(), kRaise, 0, 0);
    EXPECT_EQ(g_boxes.size(), 1u);  // EAbort is silent
}

TEST_F(WinShell, HandleExceptionAppliesTheLoopPeriodRule) {
    const std::pair<const char*, const char*> cases[] = {
        {"Cannot open", "Cannot open."}, {"Stop!", "Stop!"}, {"Done.", "Done."}, {"", ""}};
    for (const auto& [in, out] : cases) {
        // HandleException is not given the exception, it picks up the one being handled, so it has
        // to be called from inside a catch block.
        try {
            throw EDatabaseError(in);
        } catch (...) {
            Application->HandleException(nullptr);
        }
        ASSERT_FALSE(g_boxes.empty());
        // The list grows from row to row and the newest entry counts. An empty message must still
        // make a box, or the last row would find "Done." here.
        EXPECT_EQ(g_boxes.back().first, out);
    }
}

TEST_F(WinShell, ButtonClickReachesItsHandlerThroughTheParent) {
    Application->CreateForm(TestForm);
    // On BM_CLICK the button sends WM_COMMAND to its parent, so the click passes through the form
    // before it reaches BClick.
    SendMessageA(TestForm->B->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(TestForm->clicks, 1);
    // Enter on the focused button clicks it; arrows move in tab order B(0) -> C(1) -> A(2)
    EXPECT_TRUE(TestForm->B->DialogKey(VK_RETURN));
    // The count goes from 1 to 2, so the key ran the same handler once more.
    EXPECT_EQ(TestForm->clicks, 2);
}

TEST_F(WinShell, TabOrderWalksStoredOrderAndWraps) {
    Application->CreateForm(TestForm);
    TestForm->Show();
    std::vector<TWinControl*> order;
    TestForm->GetTabOrderList(order);
    // Asserted before indexing, since a shorter list would be read past its end.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], TestForm->B);
    EXPECT_EQ(order[1], TestForm->C);
    EXPECT_EQ(order[2], TestForm->A);
    // A is last in tab order, so going forward wraps to B; going back from B, the first, wraps to
    // A.
    TestForm->SelectNext(TestForm->A, true);
    EXPECT_EQ(TestForm->ActiveControl(), TestForm->B);
    TestForm->SelectNext(TestForm->B, false);
    EXPECT_EQ(TestForm->ActiveControl(), TestForm->A);
    // The move starts from the control that gets the key, not from the active one: A is active
    // here, yet left from C leads to B and down from C leads to A.
    TestForm->C->DialogKey(VK_LEFT);
    EXPECT_EQ(TestForm->ActiveControl(), TestForm->B);
    TestForm->C->DialogKey(VK_DOWN);
    EXPECT_EQ(TestForm->ActiveControl(), TestForm->A);
}

// A system control (or any window not of our classes) may keep anything in its user data: it is
// never taken for one of our controls, so its notifications reach no object of ours.
TEST_F(WinShell, ReflectionAndLookupTrustOnlyWindowsOfOurClasses) {
    Application->CreateForm(TestForm);
    HWND form = TestForm->Handle();
    HWND system = CreateWindowExA(0, "BUTTON", "system", WS_CHILD | WS_VISIBLE, 0, 50, 50, 20, form,
                                  reinterpret_cast<HMENU>(77), GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(system, nullptr);
    // Plants a pointer to B, whose handler counts clicks. A lookup that believed user data alone
    // would return B, and the message below would raise the count.
    SetWindowLongPtrA(system, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(TestForm->B));
    // Sent by hand in the form a real button uses to report a click: id and code in one parameter,
    // its window in the other.
    SendMessageA(form, WM_COMMAND, MAKEWPARAM(77, BN_CLICKED), reinterpret_cast<LPARAM>(system));
    EXPECT_EQ(TestForm->clicks, 0);
    EXPECT_EQ(TWinControl::FromHandle(system), nullptr);
    EXPECT_EQ(TWinControl::FromHandle(Application->Handle()), nullptr) << "its user data is the application";
    // The counterpart to the refusals above: windows of our own classes must still be found.
    EXPECT_EQ(TWinControl::FromHandle(TestForm->B->Handle()), TestForm->B);
    EXPECT_EQ(TWinControl::FromHandle(form), TestForm);
    // No object wraps this window, so the test removes it itself.
    DestroyWindow(system);
}

// Disabling the window that holds the focus takes the focus away; the scope gives it back.
TEST_F(WinShell, ModalScopeDisablesTheOtherWindowsAndGivesActivationAndFocusBack) {
    Application->CreateForm(TestForm);
    TestForm->Show();
    HWND form = TestForm->Handle();
    SetForegroundWindow(form);
    TestForm->C->SetFocus();
    // Has to hold before the scope begins, otherwise getting the focus back at the end would prove
    // nothing.
    ASSERT_EQ(GetFocus(), TestForm->C->Handle());
    {
        // Works through its lifetime: the windows are disabled here and restored at the closing
        // brace.
        ModalScope modal(Application->Handle());
        EXPECT_FALSE(IsWindowEnabled(form));
        EXPECT_TRUE(IsWindowEnabled(Application->Handle())) << "the box's owner is left to the system";
        // a box owned by the application's window takes the focus and goes, as a message box does
        HWND box = CreateWindowExA(0, "BUTTON", "box", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20,
                                   Application->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
        // Moves activation and focus away from the form, so that they must really be given back.
        SetActiveWindow(box);
        SetFocus(box);
        // The box is gone before the scope ends, the same order in which a message box returns to
        // its caller.
        DestroyWindow(box);
    }
    EXPECT_TRUE(IsWindowEnabled(form));
    EXPECT_EQ(GetActiveWindow(), form);
    // The focus returns to C itself and not merely to the form.
    EXPECT_EQ(GetFocus(), TestForm->C->Handle());
}

// A control made on a window that is already shown gets its font before it can be painted:
// a caption drawn in the system font shows boxes for letters that font lacks.
TEST_F(WinShell, ControlGetsItsFontBeforeItShows) {
    Application->CreateForm(TestForm);
    TestForm->Show();
    auto* late = new TFontWatch(TestForm);
    // No window exists yet, so the caption is in place when SetParent makes one.
    late->SetCaption("Late");
    late->SetParent(TestForm);  // its window is made at once
    ASSERT_TRUE(late->HandleAllocated());
    // Exactly one font message: at least one is needed for the check below to mean anything, and a
    // second would be needless.
    EXPECT_EQ(late->fonts, 1);
    EXPECT_FALSE(late->visibleAtFirstFont);
    // Shows that the window does become visible, so the false above reflects the order and not a
    // control that stayed hidden.
    EXPECT_TRUE(IsWindowVisible(late->Handle()));
    // Asks the window itself, to see that the font it received is the one the control holds.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(late->Handle(), WM_GETFONT, 0, 0)), late->Font().Handle());
}

// The controls' stored properties: names without regard to case, the values each takes, and a
// value it does not take told apart from a property it does not have.
TEST_F(WinShell, ControlsTakeTheirStoredPropertiesAndRefuseWhatTheyCannotHonour) {
    TComponent owner(nullptr);
    auto* source = new TDataSource(&owner);
    // A button serves as the component of the wrong class for ListSource.
    auto* other = new TButton(&owner);
    auto* button = new TButton(&owner);
    auto* list = new TDBLookupListBox(&owner);
    auto* player = new TMediaPlayer(&owner);
    auto* dialog = new TOpenDialog(&owner);
    auto* form = new TForm(&owner);
    const std::string invalid = "Invalid property value";
    struct Case {
        TComponent* target;
        const char* name;
        TValue value;
        std::string error;  // empty: taken
    };
    // The rows run in order on shared objects, and a refused value usually follows an accepted
    // one. A refusal must leave the old value alone: {"akLeft", "akAround"} may not store akLeft
    // on its way to failing, or the anchors read back at the end would be wrong.
    const Case cases[] = {
        {button, "align", TValue::Ident("ALCLIENT"), ""},
        {button, "Align", TValue::Ident("alMiddle"), invalid},
        {button, "Anchors", TValue::Set({"akLeft", "akRight"}), ""},
        {button, "Anchors", TValue::Set({"akLeft", "akAround"}), invalid},
        {button, "Color", TValue::Ident("clwindow"), ""},
        {button, "Color", TValue::Ident("clPurpleHaze"), invalid},
        {button, "Font.Style", TValue::Set({"fsBold"}), ""},
        {button, "Font.Charset", TValue::Ident("RUSSIAN_CHARSET"), ""},
        {button, "Font.Charset", TValue::Ident("KLINGON_CHARSET"), invalid},
        {button, "Default", TValue::Bool(false), ""},
        {button, "Default", TValue::Bool(true), invalid},  // no default button: not a missing property
        {button, "Cancel", TValue::Bool(true), invalid},
        {button, "TabOrder", TValue::String("1"), invalid},
        {button, "TabOrdre", TValue::Int(1), "Property TabOrdre does not exist"},
        {list, "LISTSOURCE", TValue::Component(source), ""},
        {list, "ListSource", TValue::Component(other), invalid},  // a reference of the wrong class
        {list, "KEYFIELD", TValue::String("Nom"), ""},
        {player, "VisibleButtons", TValue::Set({"btPlay", "BTSTOP"}), ""},
        {player, "EnabledButtons", TValue::Set({"btRewind"}), invalid},
        {player, "DeviceType", TValue::Ident("dtAutoSelect"), ""},
        {player, "DeviceType", TValue::Ident("dtWaveAudio"), invalid},
        {dialog, "options", TValue::Set({"ofFileMustExist"}), ""},
        {dialog, "Options", TValue::Set({"ofMaybe"}), invalid},
        {dialog, "Top", TValue::Int(40), ""},
        {form, "HorzScrollBar.Increment", TValue::Int(16), ""},
        {form, "vertscrollbar.tracking", TValue::Bool(true), ""},
        {form, "BorderIcons", TValue::Set({"biSystemMenu", "biHelp"}), ""},
        {form, "Position", TValue::Ident("poCentre"), invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // If a row that expects an error is accepted, the next line fails on its non-empty
            // text.
            SetStoredProperty(*c.target, "Obj", c.name, c.value);
            EXPECT_EQ(c.error, "");
        } catch (const EReadError& e) {
            // If an accepted row throws instead, the expected text ends after the colon and cannot
            // match, so this line reports it. Other exception types are not caught and fail the
            // test.
            EXPECT_EQ(e.Message(), "Error reading Obj." + std::string(c.name) + ": " + c.error);
        }
    }
    // From here the accepted values are read back, which also shows that the refused rows in
    // between changed nothing.
    EXPECT_EQ(button->Align(), alClient);
    // The getter returns an unsigned set of bits, so the flags are converted to the same type for
    // the comparison.
    EXPECT_EQ(button->Anchors(), unsigned{akLeft | akRight});
    EXPECT_EQ(button->Color(), clWindow);
    EXPECT_EQ(button->Font().Style(), unsigned{fsBold});
    EXPECT_EQ(button->Font().Charset(), RUSSIAN_CHARSET);
    EXPECT_EQ(list->ListSource(), source);
    // "BTSTOP" was stored in another case and still has to yield btStop.
    EXPECT_EQ(player->VisibleButtons(), (TButtonSet{btPlay, btStop}));
    EXPECT_EQ(dialog->Options(), unsigned{ofFileMustExist});
    // The dotted names lead into a sub-object: "HorzScrollBar.Increment" lands in the form's
    // scroll bar, not in the form itself.
    EXPECT_EQ(form->HorzScrollBar().Increment(), 16);
    EXPECT_TRUE(form->VertScrollBar().Tracking());
    EXPECT_EQ(form->BorderIcons(), unsigned{biSystemMenu | biHelp});
}

}  // namespace
