#include "win/Application.h"

#include "core/Description.h"
#include "core/Strings.h"
#include "win/WinControl.h"
#include "win/Form.h"
#include "win/ModalScope.h"

TApplication* Application = nullptr;

namespace {
constexpr char kAppClass[] = "TApplication";
}  // namespace

TApplication::TApplication(TComponent* owner) : TComponent(owner) {
    char path[MAX_PATH + 1] = {};
    // The path is in the ANSI code page already; an OEM conversion would garble its letters
    // outside ASCII.
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    m_title = TitleFromExePath(path, [](std::string& s) {
        if (!s.empty()) CharLowerA(s.data());
    });

    HINSTANCE inst = GetModuleHandleA(nullptr);
    m_icon = LoadIconA(inst, "MAINICON");
    if (!m_icon) m_icon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    const int sm = GetSystemMetrics(SM_CXSMICON), smy = GetSystemMetrics(SM_CYSMICON);
    m_smallIcon = static_cast<HICON>(LoadImageA(inst, "MAINICON", IMAGE_ICON, sm, smy, LR_SHARED));
    if (!m_smallIcon)
        m_smallIcon = static_cast<HICON>(
            LoadImageA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION), IMAGE_ICON, sm, smy, LR_SHARED));

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = AppWndProc;
    wc.hInstance = inst;
    wc.hIcon = m_icon;
    wc.hIconSm = m_smallIcon;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = kAppClass;
    RegisterClassExA(&wc);
    // Zero-size window in the middle of the screen: it only carries the task-bar button.
    int x = GetSystemMetrics(SM_CXSCREEN) / 2, y = GetSystemMetrics(SM_CYSCREEN) / 2;
    m_handle = CreateWindowExA(0, kAppClass, m_title.c_str(),
                               WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0, 0,
                               nullptr, nullptr, inst, nullptr);
    if (m_handle) {
        SetWindowLongPtrA(m_handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        HMENU menu = GetSystemMenu(m_handle, FALSE);
        DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
        DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
        DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND);
        // The title is read back from the window's caption from now on.
        char caption[512] = {};
        GetWindowTextA(m_handle, caption, sizeof caption);
        m_title = caption;
    }
}

TApplication::~TApplication() {
    Destroying();
    DestroyComponents();
    if (m_handle) {
        SetWindowLongPtrA(m_handle, GWLP_USERDATA, 0);
        DestroyWindow(m_handle);
    }
}

// The start-up hooks of the library's modules would run here; none of ours needs one.
void TApplication::Initialize() {}

void TApplication::FinishCreate(TComponent* container) {
    desc::LoadContainer(*container);
    if (auto* form = dynamic_cast<TForm*>(container); form && !m_mainForm) {
        form->HandleNeeded();
        m_mainForm = form;
    }
}

void TApplication::FormDestroyed(TForm* form) {
    if (m_mainForm == form) m_mainForm = nullptr;
}

void TApplication::Run() {
    m_running = true;
    m_shutdownPending = true;  // the exit procedure: Shutdown() when the program ends
    if (!m_mainForm) {
        m_running = false;
        return;
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    GetStartupInfoA(&si);
    int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWDEFAULT;
    if (show == SW_SHOWMAXIMIZED) m_mainForm->SetWindowState(wsMaximized);
    else if (show == SW_SHOWMINNOACTIVE) m_mainForm->m_windowState = wsMinimized;  // window untouched

    if (m_showMainForm) {
        if (m_mainForm->WindowState() == wsMinimized) {
            Minimize();
        } else {
            ShowWindow(m_handle, SW_SHOWNOACTIVATE);
            m_mainForm->Show();
            // Painted now, before the first message is taken: showing the window queues the window
            // system's focus events, whose handling (input method set-up under Wine, some 10 ms)
            // would otherwise run before the paint messages, which come last.
            UpdateWindow(m_mainForm->Handle());
        }
    }
    while (!m_terminated) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ProcessMessage(msg);
        } else {
            // Idle: nothing of ours to update; sleep until the next message.
            WaitMessage();
        }
    }
    m_running = false;
}

bool TApplication::ProcessMessage(MSG& msg) {
    if (msg.message == WM_QUIT) {
        m_terminated = true;
        return true;
    }
    try {
        if (!IsKeyMsg(msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    } catch (...) {
        HandleException(this);
    }
    return true;
}

// Dialog keys (Tab, arrows on buttons, Enter) are offered to the focused control of ours
// before translation, so that a used key makes no character message.
bool TApplication::IsKeyMsg(MSG& msg) {
    if (msg.message != WM_KEYDOWN) return false;
    switch (msg.wParam) {
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_RETURN:
    case VK_ESCAPE: break;
    default: return false;
    }
    TWinControl* control = TWinControl::FromHandle(msg.hwnd);
    if (!control) return false;
    return control->DialogKey(msg.wParam);
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            m_terminated = true;
            break;
        }
        ProcessMessage(msg);
    }
}

void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::HandleException(TObject*) {
    try {
        try {
            throw;
        } catch (const EAbort&) {
        } catch (const Exception& e) {
            ShowException(e);
        } catch (const std::exception& e) {
            ShowException(Exception(e.what()));
        } catch (...) {
            ShowException(Exception("Unknown exception"));
        }
    } catch (...) {
        // reporting failed; there is no one left to tell
    }
}

void TApplication::ShowException(const Exception& e) {
    ShowMessageBox(WithLoopPeriod(e.Message()), Title(), MB_OK | MB_ICONSTOP);
}

int TApplication::ShowMessageBox(const std::string& text, const std::string& caption, UINT flags) {
    if (MessageBoxHook) {
        MessageBoxHook(text, caption);
        return IDOK;
    }
    ModalScope modal(m_handle);
    return MessageBoxA(m_handle, text.c_str(), caption.c_str(), flags);
}

void TApplication::Minimize() {
    if (!IsIconic(m_handle)) {
        ShowWindow(m_handle, SW_SHOWMINNOACTIVE);
        ShowOwnedPopups(m_handle, FALSE);
    }
}

void TApplication::Restore() {
    if (IsIconic(m_handle)) {
        ShowWindow(m_handle, SW_RESTORE);
        ShowOwnedPopups(m_handle, TRUE);
    }
    if (m_mainForm && !m_mainForm->Visible()) {
        // Started minimised: the window comes up in its normal state.
        if (m_mainForm->WindowState() == wsMinimized) m_mainForm->m_windowState = wsNormal;
        m_mainForm->Show();
    }
    if (m_mainForm && m_mainForm->HandleAllocated()) SetForegroundWindow(m_mainForm->Handle());
}

void TApplication::Shutdown() {
    m_shutdownPending = false;
    if (m_handle) ShowOwnedPopups(m_handle, FALSE);
    Destroying();
    DestroyComponents();
}

LRESULT CALLBACK TApplication::AppWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<TApplication*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    try {
        return self->WndProc(msg, wp, lp);
    } catch (...) {
        self->HandleException(self);
        return 0;
    }
}

LRESULT TApplication::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SYSCOMMAND:
        switch (wp & 0xFFF0) {
        case SC_MINIMIZE:
            Minimize();
            return 0;
        case SC_RESTORE:
            Restore();
            return 0;
        case SC_CLOSE:
            // The task-bar button's Close goes to the main window.
            if (m_mainForm && m_mainForm->HandleAllocated()) PostMessageA(m_mainForm->Handle(), WM_CLOSE, 0, 0);
            return 0;
        default:
            break;
        }
        break;
    case WM_CLOSE:
        if (m_mainForm) m_mainForm->Close();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wp) m_terminated = true;
        return 0;
    case WM_ACTIVATE:
        // Activating the task-bar window hands the activation to the main window.
        if (LOWORD(wp) != WA_INACTIVE && m_mainForm && m_mainForm->HandleAllocated() &&
            IsWindowVisible(m_mainForm->Handle()) && !IsIconic(m_handle)) {
            SetActiveWindow(m_mainForm->Handle());
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(m_handle, msg, wp, lp);
}
