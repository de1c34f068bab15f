/*
 * Builds a small dialog in memory, shows it modally over the active window and copies the typed
 * password into the caller's string. ShowPasswordDialog writes the template with TemplateBuilder
 * and passes the address of a DialogState as the dialog's creation parameter; DialogProc keeps
 * that pointer in the dialog on WM_INITDIALOG and writes through it on OK. State and template are
 * locals of ShowPasswordDialog, which is enough because the modal call returns only after the
 * dialog has ended.
 */
#include "win/PasswordDialog.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include <dbengine/dbengine.h>
#include <engineclient/Secret.h>

#include "win/ModalScope.h"

namespace {

constexpr int kEditId = 100;

struct DialogState {
    std::string* password;
};

// Overwrites the edit's text in place, then empties it, so no copy stays in its buffer.
void ClearEdit(HWND edit) {
    const int len = GetWindowTextLengthA(edit);
    if (len > 0) {
        std::string blanks(static_cast<std::size_t>(len), ' ');
        SetWindowTextA(edit, blanks.c_str());
    }
    SetWindowTextA(edit, "");
}

// The system calls this, so no exception may leave it: the catch ends the dialog as cancelled and
// ShowPasswordDialog returns false.
INT_PTR CALLBACK DialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    try {
        switch (msg) {
        case WM_INITDIALOG: {
            SetWindowLongPtrA(dlg, DWLP_USER, lp);
            HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
            // The template names no font, so the controls are given the GUI font here.
            for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            SendDlgItemMessageA(dlg, kEditId, EM_LIMITTEXT, DBE_PASSWORD_MAX, 0);
            // centre on the screen: there is no main window yet at start-up
            RECT r;
            GetWindowRect(dlg, &r);
            const int w = r.right - r.left, h = r.bottom - r.top;
            SetWindowPos(dlg, HWND_TOP, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                         (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0, SWP_NOSIZE);
            SetForegroundWindow(dlg);
            return TRUE;  // focus to the edit (first tab stop)
        }
        case WM_COMMAND: {
            auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dlg, DWLP_USER));
            const int id = LOWORD(wp);
            HWND edit = GetDlgItem(dlg, kEditId);
            if (id == IDOK) {
                // One byte more than the text for the terminating NUL: six letters need seven
                // bytes.
                std::vector<char> buf(static_cast<std::size_t>(GetWindowTextLengthA(edit)) + 1);
                GetWindowTextA(edit, buf.data(), static_cast<int>(buf.size()));
                state->password->assign(buf.data());
                engineclient::Wipe(buf.data(), buf.size());
                ClearEdit(edit);
                EndDialog(dlg, IDOK);
                return TRUE;
            }
            // Esc and the caption's close box arrive as IDCANCEL too; the caller's string stays as
            // it was.
            if (id == IDCANCEL) {
                ClearEdit(edit);
                EndDialog(dlg, IDCANCEL);
                return TRUE;
            }
            break;
        }
        }
    } catch (...) {
        EndDialog(dlg, IDCANCEL);
    }
    return FALSE;
}

// An in-memory dialog template: DLGTEMPLATE, then its items, each DWORD-aligned.
class TemplateBuilder {
public:
    void Header(DWORD style, short items, short x, short y, short cx, short cy,
                const wchar_t* title) {
        DLGTEMPLATE t{};
        t.style = style;
        t.cdit = static_cast<WORD>(items);
        t.x = x;
        t.y = y;
        t.cx = cx;
        t.cy = cy;
        Append(&t, sizeof t);
        Word(0);  // no menu
        Word(0);  // default class
        String(title);
    }
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD cls,
              const wchar_t* text) {
        Align();
        DLGITEMTEMPLATE it{};
        it.style = style | WS_CHILD | WS_VISIBLE;
        it.x = x;
        it.y = y;
        it.cx = cx;
        it.cy = cy;
        it.id = id;
        Append(&it, sizeof it);
        // 0xFFFF announces that a predefined class follows as a number instead of a class name.
        Word(0xFFFF);
        Word(cls);
        String(text);
        Word(0);  // no creation data
    }
    const DLGTEMPLATE* Get() const {
        return reinterpret_cast<const DLGTEMPLATE*>(m_data.data());
    }

private:
    void Append(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        m_data.insert(m_data.end(), b, b + n);
    }
    void Word(WORD w) { Append(&w, sizeof w); }
    void String(const wchar_t* s) { Append(s, (std::wcslen(s) + 1) * sizeof(wchar_t)); }
    // Runs before an item, since the strings leave odd lengths: the edit's item ends at byte 122,
    // so two zero bytes bring the OK button to 124.
    void Align() {
        while (m_data.size() % 4)
            m_data.push_back(0);
    }
    std::vector<unsigned char> m_data;
};

}  // namespace

bool ShowPasswordDialog(std::string& password) {
    TemplateBuilder t;
    // The 4 must equal the number of Item calls below, because the system reads that many items
    // from the buffer.
    t.Header(DS_MODALFRAME | DS_SETFOREGROUND | WS_POPUP | WS_CAPTION | WS_SYSMENU, 4, 0, 0, 180,
             62, L"Enter password");
    t.Item(SS_LEFT, 8, 8, 164, 9, 0xFFFF, 0x0082, L"Password:");
    t.Item(ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 19, 164, 12, kEditId, 0x0081,
           L"");
    t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 68, 40, 50, 14, IDOK, 0x0080, L"OK");
    t.Item(BS_PUSHBUTTON | WS_TABSTOP, 122, 40, 50, 14, IDCANCEL, 0x0080, L"Cancel");
    DialogState state{&password};
    HWND owner = GetActiveWindow();
    // Must exist before the dialog opens, or the dialog itself would be among the windows it
    // disables.
    ModalScope modal(owner);
    const INT_PTR r = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), t.Get(), owner,
                                              DialogProc, reinterpret_cast<LPARAM>(&state));
    // A dialog that could not be created gives -1, which counts as not confirmed.
    return r == IDOK;
}
