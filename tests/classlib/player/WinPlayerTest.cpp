// The Win32 half of the player under wine: the open dialog's settings as the system receives
// them, and the bar control on a form with the real multimedia system.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>
#include <oleacc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ExpectThrow.h"
#include "ScratchDir.h"
#include "core/Exceptions.h"
#include "core/Screen.h"
#include "win/Application.h"
#include "win/Form.h"
#include "win/MediaPlayer.h"
#include "win/OpenDialog.h"
#include "win/SystemLibrary.h"
#include "textconv/TextConv.h"

namespace {

// The message box hook set in SetUp captures nothing, so the texts it receives have to be kept at
// namespace scope. SetUp empties the list, and a test therefore sees just its own boxes.
std::vector<std::string> g_boxes;

// Screen and Application are globals that the controls rely on. They are created in this order and
// taken down in reverse. The dialogs and bars are locals of the test bodies, so they are gone
// before TearDown deletes either global.
class WinPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        Screen = new TScreen;
        Application = new TApplication(nullptr);
        Application->MessageBoxHook = [](const std::string& text, const std::string&) {
            g_boxes.push_back(text);
        };
        g_boxes.clear();
    }
    void TearDown() override {
        // The hook is a static member, and the tests give it lambdas that capture their locals by
        // reference. Left in place, it would refer to variables that died with the test.
        TOpenDialog::ShowHook = nullptr;
        delete Application;
        Application = nullptr;
        delete Screen;
        Screen = nullptr;
    }
};

TEST_F(WinPlayer, OpenDialogHandsTheSystemItsSettings) {
    TOpenDialog dialog(nullptr);
    dialog.SetFilter("audio|*.mp3; *.wav; *.ogg; *.acc; *.wma");
    std::vector<wchar_t> filter;
    OPENFILENAMEW seen{};
    // The hook stands in for the system dialog: it sees the structure as filled by Execute, and
    // its return value is taken as the user's answer. FALSE means cancelled, which is why Execute
    // returns false and FileName stays empty.
    TOpenDialog::ShowHook = [&](OPENFILENAMEW& ofn) {
        // This copies the structure but not the strings it points to. The filter text is therefore
        // copied inside the hook, and after Execute the test reads just numbers from the copy and
        // compares pointers with null.
        seen = ofn;
        const wchar_t* f = ofn.lpstrFilter;
        size_t n = 0;
        while (f[n] || f[n + 1]) ++n;  // up to the double null
        // The loop stops with n at the first of the two closing nulls, so n + 2 characters take in
        // both of them as well as the single null between the label and the patterns.
        filter.assign(f, f + n + 2);
        return FALSE;
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(seen.Flags,
              static_cast<DWORD>(OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER | OFN_ENABLEHOOK));
    // The literal spells out one null at its end and the language adds another. std::size counts
    // both, so the comparison covers the double null that closes a filter list.
    const wchar_t expected[] = L"audio\0*.mp3; *.wav; *.ogg; *.acc; *.wma\0";
    EXPECT_EQ(std::wstring(filter.begin(), filter.end()), std::wstring(expected, std::size(expected)));
    EXPECT_EQ(seen.nFilterIndex, 1u);
    // The length counts the terminator, which leaves 259 characters for a name. The cut name in
    // the next test depends on this.
    EXPECT_EQ(seen.nMaxFile, 260u);
    EXPECT_NE(seen.lpfnHook, nullptr);
    EXPECT_EQ(seen.lpstrTitle, nullptr);
    EXPECT_EQ(seen.lpstrInitialDir, nullptr);
    EXPECT_EQ(seen.lpstrDefExt, nullptr);
    EXPECT_EQ(dialog.FileName(), "");
}

TEST_F(WinPlayer, OpenDialogKeepsTheConfirmedNameAndPrefillsIt) {
    TOpenDialog dialog(nullptr);
    std::wstring prefilled;
    TOpenDialog::ShowHook = [&](OPENFILENAMEW& ofn) {
        // The buffer is read before it is overwritten, so prefilled holds what the user would have
        // been shown when the dialog opened.
        prefilled = ofn.lpstrFile;
        std::wcscpy(ofn.lpstrFile, L"C:\\music\\a.wav");
        return TRUE;
    };
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), "C:\\music\\a.wav");
    TOpenDialog::ShowHook = [&](OPENFILENAMEW& ofn) {
        prefilled = ofn.lpstrFile;
        std::wcscpy(ofn.lpstrFile, L"C:\\other.wav");  // typed, then cancelled
        return FALSE;
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(prefilled, L"C:\\music\\a.wav");
    EXPECT_EQ(dialog.FileName(), "C:\\music\\a.wav");
    // a name longer than the buffer is cut to fit it, terminator included
    dialog.SetFileName(std::string(400, 'x'));
    // The cancelling hook is still installed, so this run returns false as well. Of the 400
    // letters, 259 arrive: the 260 of the buffer less the terminator.
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(prefilled, std::wstring(259, L'x'));
}

// A chosen name with letters the ANSI page lacks: FileName is the file's short name, which opens
// the same file through the ANSI calls, and the next dialog shows the real name again.
TEST_F(WinPlayer, OpenDialogNamesAFileBeyondTheAnsiPageByItsShortName) {
    test_support::ScratchDir dir;
    // The name mixes Japanese and Greek letters with a character above U+FFFF, which takes two
    // wchar_t units here. The conversion thus has to cope with surrogate pairs too.
    const std::wstring chosen = textconv::Wide(dir.path() + "\\") + L"\u65E5\u672C \u0395\u03BB\u03BB\U0001F3B5.wav";
    // The file has to exist before the dialog runs, because a short name belongs to a file on disk
    // and cannot be worked out from the text alone. CREATE_NEW fails if the name is taken, and the
    // assertion then stops the test.
    HANDLE h = CreateFileW(chosen.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, "RIFF", 4, &written, nullptr);
    CloseHandle(h);
    TOpenDialog dialog(nullptr);
    std::wstring prefilled;
    bool confirm = true;
    TOpenDialog::ShowHook = [&](OPENFILENAMEW& ofn) {
        prefilled = ofn.lpstrFile;
        if (!confirm) return FALSE;
        std::wcscpy(ofn.lpstrFile, chosen.c_str());
        return TRUE;
    };
    ASSERT_TRUE(dialog.Execute());
    const std::string name = dialog.FileName();
    // A question mark is what the ANSI conversion usually puts in place of a letter it cannot
    // express, and it cannot occur in a Windows file name. Finding none shows that the name was
    // not simply converted with losses.
    EXPECT_EQ(name.find('?'), std::string::npos) << name;
    char read[4] = {};
    // fopen takes the narrow name, so reading the four bytes back shows that the short name leads
    // to the very file created above.
    FILE* f = std::fopen(name.c_str(), "rb");
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(std::fread(read, 1, 4, f), 4u);
    std::fclose(f);
    EXPECT_EQ(std::string(read, 4), "RIFF");
    // The same hook now cancels. The dialog must be offered the long name although FileName
    // returns the short one, and cancelling must leave that short name unchanged.
    confirm = false;
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(prefilled, chosen);
    EXPECT_EQ(dialog.FileName(), name);
    // Setting a name has to replace the remembered wide name too, or the next dialog would still
    // open with the earlier choice.
    dialog.SetFileName("C:\\typed.wav");  // set by the program: shown as it is
    dialog.Execute();
    EXPECT_EQ(prefilled, L"C:\\typed.wav");
}

// A short silent wave file at `path`.
void MakeWave(const std::string& path, uint32_t samples = 800) {
    const uint32_t rate = 8000;  // 0.1 s by default, 8-bit mono
    FILE* f = std::fopen(path.c_str(), "wb");
    // The values are written in the byte order of the machine. On Windows that is little-endian,
    // as the RIFF format requires.
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size counts what follows this field: 4 bytes for WAVE, 8 + 16 for the format chunk
    // and 8 for the data header make 36, plus the samples. With 800 samples it is 836, and the
    // whole file has 844 bytes.
    u32(36 + samples);
    std::fwrite("WAVEfmt ", 1, 8, f);
    // The format chunk is 16 bytes: PCM, one channel, sample rate, bytes per second, bytes per
    // frame, bits per sample. A frame is one byte, so the sample rate and the byte rate are the
    // same number.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate);
    u16(1);
    u16(8);
    std::fwrite("data", 1, 4, f);
    u32(samples);
    // Samples of 8 bits are unsigned in a wave file, so silence is the midpoint 128 and not 0.
    // Both lengths used here, 800 and 16000, are even, so the data chunk needs no padding byte.
    std::vector<unsigned char> silence(samples, 128);
    std::fwrite(silence.data(), 1, samples, f);
    std::fclose(f);
}

// The form owns the player, so the destructor deletes just the form. Members are initialised in
// the order they are declared, and form has to stay above player because the player's constructor
// receives it.
struct Bar {
    TForm* form = new TForm(nullptr);
    TMediaPlayer* player = new TMediaPlayer(form);
    Bar() {
        player->SetParent(form);
        form->SetBounds(10, 10, 400, 200);
        form->HandleNeeded();
    }
    ~Bar() { delete form; }
    HWND Window() { return player->Handle(); }
    // The window answers the probe message with a mask of the buttons that can be pressed now, one
    // bit per button as built by Bit below. SendMessageA returns after the window has handled it,
    // so the answer is current.
    unsigned Usable() { return static_cast<unsigned>(SendMessageA(Window(), kPlayerProbeMessage, 0, 0)); }
    void Click(int index) {
        // Buttons start every 28 pixels, so this is about the middle of one: x = 14 for index 0
        // and 42 for index 1. It holds for a bar of the default size, 253 by 30, with its nine
        // buttons shown.
        LPARAM at = MAKELPARAM(index * 28 + 14, 15);
        // Press and release go to the same point and are both handled before Click returns, so a
        // test can check the result straight away.
        SendMessageA(Window(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(Window(), WM_LBUTTONUP, 0, at);
    }
};

// The enumerator's value is the bit's position: a button with the value 3 gives 8.
constexpr unsigned Bit(TMPBtnType b) { return 1u << b; }

TEST(SystemLibrary, FunctionsComeFromTheSystemFolderOrRaiseNamingWhatIsMissing) {
    FARPROC found = syslib::Function("comdlg32.dll", "GetOpenFileNameA");
    // GetModuleHandleA does not load anything, so the library must still be in the process after
    // the call above. Equal addresses show that the function came from that same module.
    EXPECT_EQ(reinterpret_cast<void*>(found),
              reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("comdlg32.dll"),
                                                     "GetOpenFileNameA")));
    struct Missing {
        const char* dll;
        const char* function;
        const char* message;
    };
    // The two failures happen at different steps. The first library cannot be loaded, and the
    // message carries the system's error number; the second loads, but the lookup in it finds
    // nothing.
    const Missing cases[] = {
        {"nosuchlib.dll", "F", "Cannot load the system library nosuchlib.dll (error 126)"},
        {"winmm.dll", "NoSuchFunction", "The system library winmm.dll has no function NoSuchFunction"},
    };
    for (const Missing& c : cases) {
        EXPECT_TRUE(test_support::ThrowsWithMessage<Exception>([&] { syslib::Function(c.dll, c.function); }, c.message))
            << c.dll << " " << c.function;
    }
}

TEST_F(WinPlayer, BarKeepsSharedFramesWhenResized) {
    Bar bar;
    RECT r;
    GetClientRect(bar.Window(), &r);
    // Neighbours share a one-pixel frame line, so nine buttons of 29 pixels take 9 x 28 + 1 = 253.
    EXPECT_EQ(r.right, 253);
    EXPECT_EQ(r.bottom, 30);
    // The width is cut to equal steps: (300 - 1) / 9 gives 33 whole pixels and one requested pixel
    // or two is dropped. The height of 10 is raised to 20.
    bar.player->SetBounds(0, 0, 300, 10);
    GetClientRect(bar.Window(), &r);
    EXPECT_EQ(r.right, 298);  // 9 x 33 + 1
    EXPECT_EQ(r.bottom, 20);
    bar.player->SetVisibleButtons(TButtonSet{btPlay, btPause, btStop});
    EXPECT_EQ(bar.player->Width(), 298);  // 3 x 99 + 1
    // (50 - 1) / 3 would give steps of 16. The step stays at 28 instead, so the bar becomes wider
    // than asked: 3 x 28 + 1 = 85.
    bar.player->SetBounds(0, 0, 50, 30);
    EXPECT_EQ(bar.player->Width(), 85);  // never below 29-pixel buttons
}

TEST_F(WinPlayer, WithoutADeviceClicksDoNothingAndSpaceReportsIt) {
    Bar bar;
    EXPECT_EQ(bar.Usable(), 0u);
    bar.Click(0);
    EXPECT_TRUE(g_boxes.empty());
    // The click above was ignored because its button was not usable, while the key goes on to the
    // missing device. The error arrives as a message box text, not as an exception out of
    // SendMessageA.
    SendMessageA(bar.Window(), WM_KEYDOWN, VK_SPACE, 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "No MCI device open.");
}

TEST_F(WinPlayer, FileThatCannotBeOpenedRaisesTheSystemText) {
    Bar bar;
    bar.player->SetFileName("C:\\no such folder\\missing.wav");
    // The expected text is fetched from the multimedia system, so the test does not depend on its
    // language or wording.
    char text[256] = "";
    mciGetErrorStringA(MCIERR_FILE_NOT_FOUND, text, sizeof text);
    EXPECT_TRUE(test_support::ThrowsWithMessage<EMCIDeviceError>([&] { bar.player->Open(); }, text));
    EXPECT_EQ(bar.Usable(), 0u);
}

TEST_F(WinPlayer, OpenPlayNotifyAndCloseOnDestruction) {
    test_support::ScratchDir dir("player");
    const std::string path = dir / "player_test.wav";
    MakeWave(path);
    // Kept outside the block so that the device can still be asked for after its bar has been
    // destroyed.
    uint32_t id = 0;
    {
        Bar bar;
        bar.player->SetFileName(path);
        bar.player->Open();
        id = bar.player->DeviceID();
        ASSERT_NE(id, 0u);
        unsigned usable = bar.Usable();
        // The mask leaves out the buttons whose state is not under test. A stopped device offers
        // Play, Next and Prev but neither Pause nor Stop.
        EXPECT_EQ(usable & (Bit(btPlay) | Bit(btPause) | Bit(btStop) | Bit(btNext) | Bit(btPrev)),
                  Bit(btPlay) | Bit(btNext) | Bit(btPrev));
        bar.Click(0);  // Play
        EXPECT_EQ(bar.player->Error(), 0u);
        EXPECT_EQ(bar.Usable() & (Bit(btPlay) | Bit(btPause) | Bit(btStop)), Bit(btPause) | Bit(btStop));
        // the end of playback arrives as MM_MCINOTIFY at the bar's window
        DWORD start = GetTickCount();
        bool notified = false;
        // Waiting is limited to five seconds, so a lost notification fails the test instead of
        // hanging it. The unsigned subtraction stays right even when the tick counter wraps round.
        while (!notified && GetTickCount() - start < 5000) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // The message is noted and then still dispatched, because the bar has to handle it
                // to bring Play back and turn Pause and Stop off, which is checked after the loop.
                if (msg.message == MM_MCINOTIFY && msg.hwnd == bar.Window()) notified = true;
                DispatchMessageA(&msg);
            }
            Sleep(10);
        }
        EXPECT_TRUE(notified);
        EXPECT_EQ(bar.Usable() & (Bit(btPlay) | Bit(btPause) | Bit(btStop)), Bit(btPlay));
    }
    // destroyed with the form: the device is gone
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_MODE;
    // A result of 0 would mean that the status was read, so the identifier would still name an
    // open device.
    EXPECT_NE(mciSendCommandA(id, MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM,
                              reinterpret_cast<DWORD_PTR>(&status)),
              0u);
}

// Events the window system raised for the bar: "event:child", e.g. "statechange:1".
std::vector<std::string> g_events;
// Reports about other parts of a window, such as its frame or caret, are dropped. The child number
// is 0 for the bar itself and counts from 1 for its buttons. The hook is set out of context, so
// this runs while the test's own thread fetches messages.
void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD event, HWND, LONG object, LONG child, DWORD, DWORD) {
    if (object != OBJID_CLIENT) return;
    const char* name = event == EVENT_OBJECT_FOCUS ? "focus" : event == EVENT_OBJECT_STATECHANGE ? "statechange"
                                                                                                 : "other";
    g_events.push_back(std::string(name) + ":" + std::to_string(child));
}
// Handles what is queued and returns when nothing is left, without waiting for more. Both posted
// clicks and recorded events depend on it.
void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}
VARIANT Child(LONG id) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// In-process, as the accessibility library hands the object back to its own apartment; another
// process reads it in tests/e2e/access.sh.
TEST_F(WinPlayer, ScreenReaderReadsPressesAndHearsTheBar) {
    test_support::ScratchDir dir("player");
    const std::string path = dir / "access_test.wav";
    MakeWave(path, 16000);  // two seconds: still playing when pressed
    g_events.clear();
    // The range also takes in event codes between focus and state change, which RecordEvent stores
    // as "other". Limiting it to this process and thread keeps out events of other programs.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_STATECHANGE, nullptr, RecordEvent,
                                         GetCurrentProcessId(), GetCurrentThreadId(), WINEVENT_OUTOFCONTEXT);
    // Declared outside the block because the object is used once more after the bar is gone. The
    // reference obtained below belongs to the test and is released at the end.
    IAccessible* acc = nullptr;
    {
        Bar bar;
        ASSERT_EQ(syslib::AccessibleObjectFromWindow(bar.Window(), static_cast<DWORD>(OBJID_CLIENT),
                                                     __uuidof(IAccessible), reinterpret_cast<void**>(&acc)),
                  S_OK);
        VARIANT v{};
        ASSERT_EQ(acc->get_accRole(Child(CHILDID_SELF), &v), S_OK);
        EXPECT_EQ(v.lVal, ROLE_SYSTEM_TOOLBAR);
        LONG count = 0;
        acc->get_accChildCount(&count);
        EXPECT_EQ(count, 9);
        BSTR name = nullptr;
        ASSERT_EQ(acc->get_accName(Child(9), &name), S_OK);
        EXPECT_EQ(std::wstring(name), L"Eject");
        SysFreeString(name);
        acc->get_accState(Child(1), &v);
        EXPECT_EQ(v.lVal, STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_FOCUSABLE);
        // Buttons are numbered from 1 to 9, so 10 is the first number past the end.
        EXPECT_EQ(acc->get_accState(Child(10), &v), E_INVALIDARG);
        LONG x = 0, y = 0, w = 0, h = 0;
        acc->accLocation(&x, &y, &w, &h, Child(2));
        // The second button starts at x = 28 in the bar, and the interface reports screen
        // coordinates. Its width is 29 because the shared frame line is counted in.
        POINT origin{28, 0};
        ClientToScreen(bar.Window(), &origin);
        EXPECT_EQ((std::vector<LONG>{x, y, w, h}), (std::vector<LONG>{origin.x, origin.y, 29, 30}));

        bar.player->SetFileName(path);
        bar.player->Open();
        PumpMessages();
        // Play, Next and Prev became usable (Record too where the device records)
        std::vector<std::string> opened(g_events.begin(), g_events.end());
        std::erase(opened, "statechange:8");
        EXPECT_EQ(opened, (std::vector<std::string>{"statechange:1", "statechange:4", "statechange:5"}));

        // "Press" is a click, done from the message loop
        g_events.clear();
        ASSERT_EQ(acc->accDoDefaultAction(Child(1)), S_OK);
        // The call has succeeded, yet Play is still usable and Pause is not: nothing has been
        // pressed until the messages are pumped.
        EXPECT_EQ(bar.Usable() & (Bit(btPlay) | Bit(btPause)), Bit(btPlay));
        PumpMessages();
        EXPECT_EQ(bar.player->Error(), 0u);
        EXPECT_EQ(bar.Usable() & (Bit(btPlay) | Bit(btPause) | Bit(btStop)), Bit(btPause) | Bit(btStop));
        acc->get_accState(Child(1), &v);
        EXPECT_TRUE(v.lVal & STATE_SYSTEM_UNAVAILABLE);
        // Each event is looked for separately, so their order does not matter and others, such as
        // a focus change, may lie between them.
        for (const char* e : {"statechange:1", "statechange:2", "statechange:3"})
            EXPECT_NE(std::find(g_events.begin(), g_events.end(), e), g_events.end()) << e;
    }
    // the control is gone: the object a client still holds says so
    LONG count = 0;
    // The test's reference keeps the object itself alive, but it no longer has a control behind
    // it. It must answer with an error and not reach for the destroyed bar.
    EXPECT_EQ(acc->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
    acc->Release();
    UnhookWinEvent(hook);
}

}  // namespace
