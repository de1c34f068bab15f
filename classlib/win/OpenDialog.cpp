#include "win/OpenDialog.h"

#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include <textconv/TextConv.h>

#include "core/ClassRegistry.h"
#include "core/Exceptions.h"
#include "core/OpenDialogFilter.h"
#include "core/Strings.h"
#include "win/Application.h"
#include "win/Form.h"
#include "win/ModalScope.h"
#include "win/SystemLibrary.h"

static TRegisterClass<TOpenDialog> registerOpenDialog("TOpenDialog");

std::function<BOOL(OPENFILENAMEW&)> TOpenDialog::ShowHook;

namespace {
struct OptionName {
    const char* name;
    unsigned option;
    DWORD flag;
};
const OptionName kOptions[] = {
    {"ofReadOnly", ofReadOnly, OFN_READONLY},
    {"ofOverwritePrompt", ofOverwritePrompt, OFN_OVERWRITEPROMPT},
    {"ofHideReadOnly", ofHideReadOnly, OFN_HIDEREADONLY},
    {"ofNoChangeDir", ofNoChangeDir, OFN_NOCHANGEDIR},
    {"ofShowHelp", ofShowHelp, OFN_SHOWHELP},
    {"ofNoValidate", ofNoValidate, OFN_NOVALIDATE},
    {"ofAllowMultiSelect", ofAllowMultiSelect, OFN_ALLOWMULTISELECT},
    {"ofExtensionDifferent", ofExtensionDifferent, OFN_EXTENSIONDIFFERENT},
    {"ofPathMustExist", ofPathMustExist, OFN_PATHMUSTEXIST},
    {"ofFileMustExist", ofFileMustExist, OFN_FILEMUSTEXIST},
    {"ofCreatePrompt", ofCreatePrompt, OFN_CREATEPROMPT},
    {"ofShareAware", ofShareAware, OFN_SHAREAWARE},
    {"ofNoReadOnlyReturn", ofNoReadOnlyReturn, OFN_NOREADONLYRETURN},
    {"ofNoTestFileCreate", ofNoTestFileCreate, OFN_NOTESTFILECREATE},
    {"ofNoNetworkButton", ofNoNetworkButton, OFN_NONETWORKBUTTON},
    {"ofNoLongNames", ofNoLongNames, OFN_NOLONGNAMES},
    {"ofNoDereferenceLinks", ofNoDereferenceLinks, OFN_NODEREFERENCELINKS},
    {"ofEnableSizing", ofEnableSizing, OFN_ENABLESIZING},
};

// ANSI text (the stored settings, FileName) for the wide dialog.
std::wstring Wide(std::string_view ansi) { return textconv::Wide(textconv::AnsiToUtf8(ansi)); }

// A path of the ANSI code page that names the file `wide` names: itself where the page holds
// every letter, else the file's short name; failing both, what the page makes of it.
std::string AnsiPath(const std::wstring& wide) {
    const unsigned page = textconv::SystemAnsiCodePage();
    std::string ansi;
    if (textconv::FromUtf8(page, textconv::FromWide(wide), ansi, textconv::Fit::kExact)) return ansi;
    wchar_t shortName[MAX_PATH];
    const DWORD n = GetShortPathNameW(wide.c_str(), shortName, MAX_PATH);
    if (n > 0 && n < MAX_PATH &&
        textconv::FromUtf8(page, textconv::FromWide(shortName), ansi, textconv::Fit::kExact))
        return ansi;
    textconv::FromUtf8(page, textconv::FromWide(wide), ansi, textconv::Fit::kReplace);
    return ansi;
}

HWND DialogOwner(HWND active) {
    DWORD pid = 0;
    if (active && GetWindowThreadProcessId(active, &pid) == GetCurrentThreadId()) return active;
    if (Application) {
        if (TForm* main = Application->MainForm(); main && main->HandleAllocated())
            return main->Handle();
        return Application->Handle();
    }
    return nullptr;
}
}  // namespace

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}

DWORD TOpenDialog::SystemFlags() const {
    DWORD flags = OFN_EXPLORER | OFN_ENABLEHOOK;
    for (const OptionName& o : kOptions)
        if (m_options & o.option) flags |= o.flag;
    return flags;
}

const TPropertyTable* TOpenDialog::Properties() const {
    using D = TOpenDialog;
    static const TPropertyTable table =
        TPropertyTable::Of<D>(TComponent::Properties())
            .Prop("Filter", &D::SetFilter)
            .Prop("FilterIndex", &D::SetFilterIndex)
            .Prop("FileName", &D::SetFileName)
            .Prop("Title", &D::SetTitle)
            .Prop("InitialDir", &D::SetInitialDir)
            .Prop("DefaultExt", &D::SetDefaultExt)
            .Custom("Options",
                    [](D& d, const TValue& v) {
                        unsigned options = 0;
                        for (const std::string& ident : v.AsSet()) {
                            auto o = std::find_if(std::begin(kOptions), std::end(kOptions),
                                                  [&](const OptionName& n) { return SameText(n.name, ident); });
                            if (o == std::end(kOptions)) InvalidPropertyValue();
                            options |= o->option;
                        }
                        d.SetOptions(options);
                    })
            // A dialog has no place on the window; the design view's position is kept nowhere.
            .Unused("Left", TValue::Kind::Int)
            .Unused("Top", TValue::Kind::Int);
    return &table;
}

// The wide dialog takes and gives any name. FileName stays text of the ANSI code page, as the
// program's other texts: where that page cannot hold the chosen name, it is the file's short
// name, which names the same file in ASCII; the real name pre-fills the next dialog.
bool TOpenDialog::Execute() {
    const std::wstring filter = Wide(ToSystemFilter(m_filter));
    std::wstring prefill = m_fileName == m_ansiName ? m_wideName : Wide(m_fileName);
    wchar_t name[MAX_PATH] = L"";  // 260 characters with the terminator
    prefill.copy(name, MAX_PATH - 1);
    const std::wstring initialDir = Wide(m_initialDir), title = Wide(m_title), defaultExt = Wide(m_defaultExt);

    m_activeWindow = GetActiveWindow();
    HWND owner = DialogOwner(m_activeWindow);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = GetModuleHandleW(nullptr);
    ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(m_filterIndex);
    ofn.lpstrFile = name;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    ofn.Flags = SystemFlags();
    ofn.lpfnHook = &TOpenDialog::DialogHook;
    ofn.lCustData = reinterpret_cast<LPARAM>(this);

    BOOL confirmed;
    {
        ModalScope modal(owner);
        confirmed = ShowHook ? ShowHook(ofn) : syslib::GetOpenFileNameW(&ofn);
    }
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    if (!confirmed) return false;
    m_wideName = name;
    m_fileName = m_ansiName = AnsiPath(m_wideName);
    m_filterIndex = static_cast<int>(ofn.nFilterIndex);
    return true;
}

// Centred left to right on the monitor of the window that was active, a third of the free
// height above the dialog.
void TOpenDialog::PlaceDialog(HWND dialog) {
    HWND reference = m_activeWindow && IsWindow(m_activeWindow) ? m_activeWindow : dialog;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(MonitorFromWindow(reference, MONITOR_DEFAULTTONEAREST), &info)) return;
    RECT r;
    GetWindowRect(dialog, &r);
    const RECT& area = info.rcWork;
    int width = r.right - r.left, height = r.bottom - r.top;
    int left = area.left + (area.right - area.left - width) / 2;
    int top = area.top + (area.bottom - area.top - height) / 3;
    SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The system calls this for the (empty) child dialog of the explorer-style box; nothing may
// escape it.
UINT_PTR CALLBACK TOpenDialog::DialogHook(HWND hook, UINT msg, WPARAM, LPARAM lp) {
    try {
        if (msg == WM_INITDIALOG) {
            auto* ofn = reinterpret_cast<OPENFILENAMEW*>(lp);
            SetWindowLongPtrA(hook, DWLP_USER, ofn->lCustData);
        } else if (msg == WM_NOTIFY) {
            auto* note = reinterpret_cast<OFNOTIFYW*>(lp);
            if (note->hdr.code == CDN_INITDONE) {
                auto* self = reinterpret_cast<TOpenDialog*>(GetWindowLongPtrA(hook, DWLP_USER));
                if (self) self->PlaceDialog(GetParent(hook));
            }
        }
    } catch (...) {
        if (Application) Application->HandleException(nullptr);
    }
    return 0;
}
