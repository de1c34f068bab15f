#include "win/Control.h"

#include <algorithm>
#include <map>

#include "core/Exceptions.h"
#include "core/ScrollMath.h"
#include "core/Strings.h"
#include "win/Application.h"
#include "win/Form.h"

//--- colours

COLORREF ColorToRGB(TColor color) {
    if (color & kSysColorFlag) return GetSysColor(static_cast<int>(color & 0xFF));
    return static_cast<COLORREF>(color);
}

TColor ColorFromIdent(const std::string& name) {
    static const std::pair<const char*, TColor> kColors[] = {
        {"clBtnFace", clBtnFace},
        {"clWindow", clWindow},
        {"clWindowText", clWindowText},
        {"clHighlight", clHighlight},
        {"clHighlightText", clHighlightText},
        {"clBtnText", clBtnText},
        {"clBtnShadow", clBtnShadow},
        {"clBtnHighlight", clBtnHighlight},
        {"clGrayText", clGrayText},
        {"clBlack", clBlack},
        {"clWhite", clWhite},
    };
    for (const auto& [n, c] : kColors)
        if (SameText(n, name)) return c;
    throw EPropertyError("Invalid property value");
}

//--- TFont

void TFont::SetHeight(int h) {
    if (h != m_height) {
        m_height = h;
        Changed();
    }
}
void TFont::SetName(const std::string& n) {
    if (n != m_name) {
        m_name = n;
        Changed();
    }
}
void TFont::SetCharset(int c) {
    if (c != m_charset) {
        m_charset = c;
        Changed();
    }
}
void TFont::SetColor(TColor c) {
    if (c != m_color) {
        m_color = c;
        Changed();
    }
}
void TFont::SetStyle(unsigned s) {
    if (s != m_style) {
        m_style = s;
        Changed();
    }
}

bool TFont::SameAs(const TFont& o) const {
    return m_height == o.m_height && m_name == o.m_name && m_charset == o.m_charset && m_color == o.m_color &&
           m_style == o.m_style;
}

void TFont::Assign(const TFont& o) {
    if (SameAs(o)) return;
    m_height = o.m_height;
    m_name = o.m_name;
    m_charset = o.m_charset;
    m_color = o.m_color;
    m_style = o.m_style;
    Changed();
}

void TFont::Changed() {
    m_handle.Reset();
    if (OnChange) OnChange();
}

HFONT TFont::Handle() {
    if (!m_handle) {
        m_handle.Reset(CreateFontA(m_height, 0, 0, 0, (m_style & fsBold) ? FW_BOLD : FW_NORMAL,
                                   (m_style & fsItalic) != 0, (m_style & fsUnderline) != 0,
                                   (m_style & fsStrikeOut) != 0, static_cast<BYTE>(m_charset), OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, m_name.c_str()));
        if (!m_handle) throw EOutOfResources("Out of system resources");
    }
    return m_handle.Get();
}

int TFont::TextHeight() {
    WindowDC dc(nullptr);
    SelectGuard sel(dc.Get(), Handle());
    SIZE size{};
    GetTextExtentPoint32A(dc.Get(), "0", 1, &size);
    return size.cy;
}

//--- TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {
    m_font.OnChange = [this] {
        if (!m_settingParentFont) m_parentFont = false;
        FontChanged();
    };
}

TControl::~TControl() {
    if (m_parent) m_parent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == m_parent) return;
    if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    if (m_parent) m_parent->RemoveControl(this);
    if (parent) parent->InsertControl(this);
    if (m_parent) {
        if (m_parentFont) ParentFontChanged();
        if (m_parentColor) ParentColorChanged();
    }
}

void TControl::SetParentComponent(TComponent* parent) {
    if (auto* w = dynamic_cast<TWinControl*>(parent)) SetParent(w);
}

TForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (c->m_parent) c = c->m_parent;
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == m_left && top == m_top && width == m_width && height == m_height) return;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    BoundsChanged();
    if (m_align != alNone) RequestAlign();
}

void TControl::SetAlign(TAlign a) {
    if (a == m_align) return;
    m_align = a;
    RequestAlign();
}

void TControl::SetVisible(bool v) {
    if (v == m_visible) return;
    m_visible = v;
    VisibleChanged();
}

void TControl::SetEnabled(bool v) {
    if (v == m_enabled) return;
    m_enabled = v;
    EnabledChanged();
}

void TControl::SetColor(TColor c) {
    m_parentColor = false;
    if (c == m_color) return;
    m_color = c;
    ColorChanged();
}

void TControl::SetParentColor(bool v) {
    m_parentColor = v;
    if (v && m_parent) ParentColorChanged();
}

void TControl::SetParentFont(bool v) {
    m_parentFont = v;
    if (v && m_parent) ParentFontChanged();
}

void TControl::SetCaption(const std::string& text) {
    if (text == m_caption) return;
    m_caption = text;
    TextChanged();
}

void TControl::ChangeScale(int m, int d) {
    scroll::Rect4 r = scroll::ScaleBounds({m_left, m_top, m_width, m_height}, m, d);
    SetBounds(r.left, r.top, r.width, r.height);
}

void TControl::Invalidate() {}

void TControl::FontChanged() {}
void TControl::ColorChanged() {}
void TControl::VisibleChanged() { RequestAlign(); }

void TControl::ParentFontChanged() {
    if (!m_parent || !m_parentFont) return;
    m_settingParentFont = true;
    m_font.Assign(m_parent->Font());
    m_settingParentFont = false;
}

void TControl::ParentColorChanged() {
    if (!m_parent || !m_parentColor) return;
    if (m_parent->Color() != m_color) {
        m_color = m_parent->Color();
        ColorChanged();
    }
}

void TControl::RequestAlign() {
    if (m_parent) m_parent->Realign();
}

namespace {
int IntValue(const TValue& v) { return static_cast<int>(v.AsInt()); }

TAlign AlignFromIdent(const std::string& s) {
    static const std::pair<const char*, TAlign> kAligns[] = {
        {"alNone", alNone},
        {"alTop", alTop},
        {"alBottom", alBottom},
        {"alLeft", alLeft},
        {"alRight", alRight},
        {"alClient", alClient},
    };
    for (const auto& [n, a] : kAligns)
        if (SameText(n, s)) return a;
    throw EPropertyError("Invalid property value");
}

int CharsetFromValue(const TValue& v) {
    if (v.GetKind() == TValue::Kind::Int) return IntValue(v);
    static const std::pair<const char*, int> kSets[] = {{"DEFAULT_CHARSET", DEFAULT_CHARSET},
                                                        {"ANSI_CHARSET", ANSI_CHARSET},
                                                        {"RUSSIAN_CHARSET", RUSSIAN_CHARSET},
                                                        {"SYMBOL_CHARSET", SYMBOL_CHARSET},
                                                        {"OEM_CHARSET", OEM_CHARSET}};
    for (const auto& [n, c] : kSets)
        if (SameText(n, v.AsIdent())) return c;
    throw EPropertyError("Invalid property value");
}

TColor ColorFromValue(const TValue& v) {
    if (v.GetKind() == TValue::Kind::Int) return static_cast<TColor>(v.AsInt());
    return ColorFromIdent(v.AsIdent());
}
}  // namespace

bool TControl::SetProperty(std::string_view name, const TValue& v) {
    if (SameText(name, "Left")) SetLeft(IntValue(v));
    else if (SameText(name, "Top")) SetTop(IntValue(v));
    else if (SameText(name, "Width")) SetWidth(IntValue(v));
    else if (SameText(name, "Height")) SetHeight(IntValue(v));
    else if (SameText(name, "Align")) SetAlign(AlignFromIdent(v.AsIdent()));
    else if (SameText(name, "Visible")) SetVisible(v.AsBool());
    else if (SameText(name, "Enabled")) SetEnabled(v.AsBool());
    else if (SameText(name, "Color")) SetColor(ColorFromValue(v));
    else if (SameText(name, "ParentColor")) SetParentColor(v.AsBool());
    else if (SameText(name, "ParentFont")) SetParentFont(v.AsBool());
    else if (SameText(name, "Caption")) SetCaption(v.AsString());
    else if (SameText(name, "Font.Height")) m_font.SetHeight(IntValue(v));
    else if (SameText(name, "Font.Name")) m_font.SetName(v.AsString());
    else if (SameText(name, "Font.Charset")) m_font.SetCharset(CharsetFromValue(v));
    else if (SameText(name, "Font.Color")) m_font.SetColor(ColorFromValue(v));
    else if (SameText(name, "Font.Style")) {
        unsigned style = 0;
        for (const std::string& s : v.AsSet()) {
            if (SameText(s, "fsBold")) style |= fsBold;
            else if (SameText(s, "fsItalic")) style |= fsItalic;
            else if (SameText(s, "fsUnderline")) style |= fsUnderline;
            else if (SameText(s, "fsStrikeOut")) style |= fsStrikeOut;
            else throw EPropertyError("Invalid property value");
        }
        m_font.SetStyle(style);
    } else if (SameText(name, "Anchors")) {
        unsigned a = 0;
        for (const std::string& s : v.AsSet()) {
            if (SameText(s, "akLeft")) a |= akLeft;
            else if (SameText(s, "akTop")) a |= akTop;
            else if (SameText(s, "akRight")) a |= akRight;
            else if (SameText(s, "akBottom")) a |= akBottom;
            else throw EPropertyError("Invalid property value");
        }
        SetAnchors(a);
    } else {
        return TComponent::SetProperty(name, v);
    }
    return true;
}

//--- TWinControl

namespace {
// Per registered class: the procedure our static procedure falls back to.
std::map<std::string, WNDPROC>& ClassProcs() {
    static std::map<std::string, WNDPROC> procs;
    return procs;
}
// The control whose window is being created: messages before WM_NCCREATE (WM_GETMINMAXINFO)
// find their object through it.
thread_local TWinControl* t_creating = nullptr;
}  // namespace

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
    // Children go while this is still a whole window control: last-created first.
    Destroying();
    DestroyComponents();
    for (TControl* c : m_controls) c->m_parent = nullptr;
    m_controls.clear();
    DestroyHandle();
}

// Only a window of a class we registered carries one of our objects in its user data; any
// other window (a system control, a dialog's child, another module's) may keep anything there.
TWinControl* TWinControl::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    DWORD pid = 0;
    if (!GetWindowThreadProcessId(hwnd, &pid) || pid != GetCurrentProcessId()) return nullptr;
    if (GetClassLongPtrA(hwnd, GCLP_WNDPROC) != reinterpret_cast<ULONG_PTR>(&StaticWndProc)) return nullptr;
    return reinterpret_cast<TWinControl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

HWND TWinControl::Handle() {
    HandleNeeded();
    return m_handle;
}

void TWinControl::HandleNeeded() {
    if (m_handle) return;
    if (Parent()) Parent()->HandleNeeded();
    if (!m_handle) CreateHandle();
}

void TWinControl::CreateHandle() {
    CreateWnd();
    for (TControl* c : std::vector<TControl*>(m_controls))
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->HandleNeeded();
    if (!AlignDisabled()) Realign();
}

void TWinControl::CreateParams(TCreateParams& p) {
    p.caption = Caption();
    p.style = WS_CHILD | WS_CLIPSIBLINGS;
    if (Visible()) p.style |= WS_VISIBLE;
    if (m_tabStop) p.style |= WS_TABSTOP;
    if (!Enabled()) p.style |= WS_DISABLED;
    p.x = m_left;
    p.y = m_top;
    p.width = m_width;
    p.height = m_height;
    p.parent = Parent() ? Parent()->Handle() : nullptr;
    p.className = ClassName();
}

void TWinControl::CreateWnd() {
    TCreateParams p;
    CreateParams(p);
    HINSTANCE inst = GetModuleHandleA(nullptr);
    auto& procs = ClassProcs();
    auto known = procs.find(p.className);
    if (known == procs.end()) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        WNDPROC fallback = DefWindowProcA;
        if (!p.baseClass.empty()) {
            if (!GetClassInfoExA(nullptr, p.baseClass.c_str(), &wc))
                throw EOutOfResources("Cannot find window class " + p.baseClass);
            fallback = wc.lpfnWndProc;
        } else {
            wc.style = p.classStyle;
            wc.hCursor = p.cursor ? p.cursor : LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
            wc.hIcon = p.icon;
            wc.hIconSm = p.smallIcon;
        }
        wc.hInstance = inst;
        wc.lpfnWndProc = StaticWndProc;
        wc.lpszClassName = p.className.c_str();
        wc.hbrBackground = nullptr;
        if (!RegisterClassExA(&wc)) throw EOutOfResources("Cannot register window class " + p.className);
        known = procs.emplace(p.className, fallback).first;
    }
    m_defProc = known->second;
    m_createError = nullptr;
    // The font exists and is set before the window can be seen: a caption drawn before its font
    // arrives comes out in the system font, boxes for letters that font lacks.
    HFONT font = Font().Handle();
    const bool show = (p.style & WS_VISIBLE) != 0;
    TWinControl* outer = t_creating;
    t_creating = this;
    HWND hwnd = CreateWindowExA(p.exStyle, p.className.c_str(), p.caption.c_str(), p.style & ~WS_VISIBLE, p.x,
                                p.y, p.width, p.height, p.parent, nullptr, inst, this);
    t_creating = outer;
    if (!hwnd) {
        m_handle = nullptr;
        if (m_createError) std::rethrow_exception(std::exchange(m_createError, nullptr));
        throw EOutOfResources("Error creating window");
    }
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (show)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::DestroyWnd() {
    if (m_handle) DestroyWindow(m_handle);
}

void TWinControl::DestroyHandle() {
    if (!m_handle) return;
    DestroyWnd();
    m_handle = nullptr;
}

LRESULT CALLBACK TWinControl::StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // the window is of our class: its user data is ours
    auto* self = reinterpret_cast<TWinControl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) {
        if (msg == WM_NCCREATE)
            self = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        if (!self) self = t_creating;
        if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
        self->m_handle = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Nothing may unwind through the system's frames: every exception ends here.
    try {
        LRESULT r = self->WndProc(msg, wp, lp);
        if (msg == WM_NCDESTROY) {
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            self->m_handle = nullptr;
        }
        return r;
    } catch (...) {
        if (msg == WM_NCCREATE || msg == WM_CREATE) {
            self->m_createError = std::current_exception();
            return msg == WM_CREATE ? -1 : FALSE;
        }
        if (Application) Application->HandleException(self);
        if (msg == WM_PAINT) ValidateRect(hwnd, nullptr);  // else the paint comes back forever
        return 0;
    }
}

LRESULT TWinControl::DefaultHandler(UINT msg, WPARAM wp, LPARAM lp) {
    return CallWindowProcA(m_defProc ? m_defProc : DefWindowProcA, m_handle, msg, wp, lp);
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    const bool ownClass = m_defProc == DefWindowProcA;
    switch (msg) {
    case WM_ERASEBKGND:
        if (ownClass) {
            RECT r;
            GetClientRect(m_handle, &r);
            FillRect(reinterpret_cast<HDC>(wp), &r, BackgroundBrush());
            return 1;
        }
        break;
    case WM_PAINT:
        if (ownClass) {
            PaintDC dc(m_handle);
            PaintContent(dc.Get(), dc.Area());
            return 0;
        }
        break;
    case WM_PRINTCLIENT:
        if (ownClass) {
            RECT r;
            GetClientRect(m_handle, &r);
            FillRect(reinterpret_cast<HDC>(wp), &r, BackgroundBrush());
            PaintContent(reinterpret_cast<HDC>(wp), r);
            return 0;
        }
        break;
    case WM_COMMAND:
        if (lp) {
            if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lp)); child && child != this)
                return child->ReflectedCommand(HIWORD(wp));
        }
        break;
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_HSCROLL:
    case WM_VSCROLL: {
        HWND from = nullptr;
        if (msg == WM_NOTIFY) from = reinterpret_cast<NMHDR*>(lp)->hwndFrom;
        else if (msg == WM_DRAWITEM) from = reinterpret_cast<DRAWITEMSTRUCT*>(lp)->hwndItem;
        else from = reinterpret_cast<HWND>(lp);
        if (TWinControl* child = FromHandle(from); child && child != this) {
            bool handled = false;
            LRESULT r = child->ReflectedMessage(msg, wp, lp, handled);
            if (handled) return r;
        }
        break;
    }
    case WM_SETFOCUS:
        if (TForm* form = ParentForm(); form && form != this) form->FocusChanged(this);
        break;
    case WM_SIZE:
        if (ownClass && !m_aligning) Realign();
        break;
    default:
        break;
    }
    return DefaultHandler(msg, wp, lp);
}

void TWinControl::PaintContent(HDC, const RECT&) {}

LRESULT TWinControl::ReflectedCommand(WORD) { return 0; }

LRESULT TWinControl::ReflectedMessage(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

HBRUSH TWinControl::BackgroundBrush() {
    if (!m_brush) m_brush.Reset(CreateSolidBrush(ColorToRGB(Color())));
    return m_brush.Get();
}

void TWinControl::InsertControl(TControl* c) {
    c->m_parent = this;
    m_controls.push_back(c);
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->m_tabOrder < 0) {
        int count = 0;
        for (TControl* other : m_controls)
            if (other != c && dynamic_cast<TWinControl*>(other)) ++count;
        w->m_tabOrder = count;
    }
    if (m_handle)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->HandleNeeded();
    if (c->Align() != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* c) {
    if (TForm* form = ParentForm(); form && form->m_activeControl == c) form->m_activeControl = nullptr;
    c->m_parent = nullptr;
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), c), m_controls.end());
}

int TWinControl::TabOrder() const {
    if (!Parent()) return -1;
    std::vector<TWinControl*> list;
    for (TControl* c : Parent()->m_controls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) list.push_back(w);
    std::stable_sort(list.begin(), list.end(),
                     [](TWinControl* a, TWinControl* b) { return a->m_tabOrder < b->m_tabOrder; });
    auto it = std::find(list.begin(), list.end(), this);
    return static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order) { m_tabOrder = order; }

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    std::vector<TWinControl*> children;
    for (TControl* c : m_controls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) children.push_back(w);
    std::stable_sort(children.begin(), children.end(),
                     [](TWinControl* a, TWinControl* b) { return a->m_tabOrder < b->m_tabOrder; });
    for (TWinControl* w : children) {
        list.push_back(w);
        w->GetTabOrderList(list);
    }
}

bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    if (TForm* form = ParentForm(); form && form != this) form->SetActiveControl(this);
    else if (m_handle) ::SetFocus(m_handle);
}

bool TWinControl::Focused() const { return m_handle && GetFocus() == m_handle; }

void TWinControl::EnableAlign() {
    if (m_alignLock > 0 && --m_alignLock == 0) Realign();
}

void TWinControl::Realign() {
    if (AlignDisabled() || m_aligning || InState(csDestroying)) return;
    AlignControls(AlignArea());
}

RECT TWinControl::AlignArea() {
    RECT r{0, 0, m_width, m_height};
    if (m_handle) GetClientRect(m_handle, &r);
    return r;
}

// Places aligned children in the order top, bottom, left, right, client, each taking its
// strip from what is left of the area.
void TWinControl::AlignControls(RECT area) {
    m_aligning = true;
    try {
        for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
            for (TControl* c : std::vector<TControl*>(m_controls)) {
                if (c->Align() != pass || !c->Visible()) continue;
                int w = c->Width(), h = c->Height();
                switch (pass) {
                case alTop:
                    c->SetBounds(area.left, area.top, area.right - area.left, h);
                    area.top += c->Height();
                    break;
                case alBottom:
                    c->SetBounds(area.left, area.bottom - h, area.right - area.left, h);
                    area.bottom -= c->Height();
                    break;
                case alLeft:
                    c->SetBounds(area.left, area.top, w, area.bottom - area.top);
                    area.left += c->Width();
                    break;
                case alRight:
                    c->SetBounds(area.right - w, area.top, w, area.bottom - area.top);
                    area.right -= c->Width();
                    break;
                default:
                    c->SetBounds(area.left, area.top, area.right - area.left, area.bottom - area.top);
                    break;
                }
            }
        }
    } catch (...) {
        m_aligning = false;
        throw;
    }
    m_aligning = false;
}

void TWinControl::ChangeScale(int m, int d) {
    DisableAlign();
    TControl::ChangeScale(m, d);
    for (TControl* c : std::vector<TControl*>(m_controls)) c->ChangeScale(m, d);
    EnableAlign();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    bool resized = width != m_width || height != m_height;
    TControl::SetBounds(left, top, width, height);
    if (resized && !m_handle) Realign();
}

void TWinControl::UpdateWindowPos() {
    if (m_handle && Parent())
        SetWindowPos(m_handle, nullptr, m_left, m_top, m_width, m_height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::BoundsChanged() { UpdateWindowPos(); }

void TWinControl::Invalidate() {
    if (m_handle) InvalidateRect(m_handle, nullptr, TRUE);
}

void TWinControl::Loaded() {
    TControl::Loaded();
    if (Parent() && !Parent()->InState(csLoading)) Parent()->Realign();
    Realign();
}

void TWinControl::FontChanged() {
    if (m_handle) SendMessageA(m_handle, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), TRUE);
    for (TControl* c : std::vector<TControl*>(m_controls))
        if (c->ParentFont()) c->ParentFontChanged();
    Invalidate();
}

void TWinControl::ColorChanged() {
    m_brush.Reset();
    for (TControl* c : std::vector<TControl*>(m_controls))
        if (c->ParentColor()) c->ParentColorChanged();
    Invalidate();
}

void TWinControl::TextChanged() {
    if (m_handle) SetWindowTextA(m_handle, Caption().c_str());
}

void TWinControl::VisibleChanged() {
    if (m_handle && Parent()) ShowWindow(m_handle, Visible() ? SW_SHOW : SW_HIDE);
    TControl::VisibleChanged();
}

void TWinControl::EnabledChanged() {
    if (m_handle) EnableWindow(m_handle, Enabled());
}

bool TWinControl::DialogKey(WPARAM vk) {
    if (vk == VK_TAB && !(WantKeys() & DLGC_WANTTAB) && !(GetKeyState(VK_CONTROL) & 0x8000)) {
        if (TForm* form = ParentForm()) {
            form->SelectNext(this, !(GetKeyState(VK_SHIFT) & 0x8000));
            return true;
        }
    }
    return false;
}

bool TWinControl::SetProperty(std::string_view name, const TValue& v) {
    if (SameText(name, "TabOrder")) SetTabOrder(static_cast<int>(v.AsInt()));
    else if (SameText(name, "TabStop")) SetTabStop(v.AsBool());
    else return TControl::SetProperty(name, v);
    return true;
}
