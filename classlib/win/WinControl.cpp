/*
 * Keeps a tree of controls in step with their system windows. Changes are stored in the control
 * first and passed to the window only if m_handle is set, so a tree can be built and laid out
 * before any window exists. HandleNeeded then creates windows from the parent down, and Realign is
 * the gate through which the layout of child controls runs.
 */
#include "win/WinControl.h"

#include <algorithm>

#include "core/ClassRegistry.h"
#include "core/ControlLayout.h"
#include "core/Exceptions.h"
#include "win/Form.h"

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
    // Children go while this is still a whole window control: last-created first.
    Destroying();
    DestroyComponents();
    // Controls still listed are those DestroyComponents did not remove; they lose their parent
    // pointer before this object goes.
    for (TControl* c : m_controls) c->m_parent = nullptr;
    m_controls.clear();
    DestroyHandle();
}

HWND TWinControl::Handle() {
    HandleNeeded();
    return m_handle;
}

// The parent comes first because a child window needs its parent's window. Creating the parent
// also creates its children, this one included, hence the second look at m_handle.
void TWinControl::HandleNeeded() {
    if (m_handle) return;
    if (Parent()) Parent()->HandleNeeded();
    if (!m_handle) CreateHandle();
}

void TWinControl::CreateHandle() {
    CreateWnd();
    // Loops over a copy, as creating a window may run code that changes m_controls.
    for (TControl* c : std::vector<TControl*>(m_controls))
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->HandleNeeded();
    if (!AlignDisabled()) Realign();
}

void TWinControl::InsertControl(TControl* c) {
    c->m_parent = this;
    m_controls.push_back(c);
    // A negative tab order means none was set: the control goes last, so with two windowed
    // siblings it gets 2. Controls without a window do not count.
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
    // The form must not keep pointing at a control that has left it.
    if (TForm* form = ParentForm(); form && form->m_activeControl == c) form->m_activeControl = nullptr;
    c->m_parent = nullptr;
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), c), m_controls.end());
}

std::vector<TWinControl*> TWinControl::TabChildren() const {
    std::vector<TWinControl*> children;
    std::vector<int> orders;
    for (TControl* c : m_controls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) {
            children.push_back(w);
            orders.push_back(w->m_tabOrder);
        }
    std::vector<TWinControl*> sorted;
    // TabSequence answers with indexes into orders, which runs parallel to children.
    for (std::size_t i : layout::TabSequence(orders)) sorted.push_back(children[i]);
    return sorted;
}

// Gives the place among the siblings, not the stored number: an only child set to 7 reads back 0.
int TWinControl::TabOrder() const {
    if (!Parent()) return -1;
    std::vector<TWinControl*> list = Parent()->TabChildren();
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int order) { m_tabOrder = order; }

// Appends depth first, each control before its own children, and leaves out neither hidden nor
// disabled ones.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    for (TWinControl* w : TabChildren()) {
        list.push_back(w);
        w->GetTabOrderList(list);
    }
}

// One hidden or disabled ancestor is enough to refuse the focus.
bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    // Within a form the form decides, so that its active control stays in step; the form itself,
    // or a control without one, takes the focus directly.
    if (TForm* form = ParentForm(); form && form != this) form->SetActiveControl(this);
    else if (m_handle) ::SetFocus(m_handle);
}

bool TWinControl::Focused() const { return m_handle && GetFocus() == m_handle; }

void TWinControl::EnableAlign() {
    // Locks nest: after two DisableAlign calls only the second EnableAlign lays out. A surplus
    // call does nothing.
    if (m_alignLock > 0 && --m_alignLock == 0) Realign();
}

void TWinControl::Realign() {
    // Moving a child can lead back here during a layout; m_aligning drops that request instead of
    // recursing.
    if (AlignDisabled() || m_aligning || InState(csDestroying)) return;
    AlignControls(AlignArea());
}

RECT TWinControl::AlignArea() {
    RECT r{0, 0, m_width, m_height};
    if (m_handle) GetClientRect(m_handle, &r);
    return r;
}

void TWinControl::AlignControls(RECT area) {
    m_aligning = true;
    try {
        std::vector<TControl*> children(m_controls);
        std::vector<layout::AlignItem> items;
        for (TControl* c : children) items.push_back({c->Align(), c->Visible(), c->Bounds()});
        const layout::Area within{static_cast<int>(area.left), static_cast<int>(area.top),
                                  static_cast<int>(area.right), static_cast<int>(area.bottom)};
        layout::AlignPasses(within, items,
                            [&](std::size_t i, const layout::Bounds& b) {
                                children[i]->SetBounds(b.left, b.top, b.width, b.height);
                                // Returns the bounds the child really took, which may differ from
                                // those offered, so the layout can go on from them.
                                return children[i]->Bounds();
                            });
    } catch (...) {
        // Left set, the flag would make Realign return early from then on.
        m_aligning = false;
        throw;
    }
    m_aligning = false;
}

void TWinControl::ChangeScale(int m, int d) {
    // Holds the layout back while the children are scaled one by one; EnableAlign then does it
    // once.
    DisableAlign();
    TControl::ChangeScale(m, d);
    for (TControl* c : std::vector<TControl*>(m_controls)) c->ChangeScale(m, d);
    EnableAlign();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    // Compared before the base call overwrites the old size. A mere move needs no layout, since
    // the children's area starts at 0,0 either way.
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
    // A parent that is still loading is skipped, as its own Loaded will lay it out.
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
    // The brush of the old colour must go before anything repaints.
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
    // Ctrl+Tab, and Tab in a control that asks for it through WantKeys, are left unhandled; Shift
    // reverses the direction.
    if (vk == VK_TAB && !(WantKeys() & DLGC_WANTTAB) && !(GetKeyState(VK_CONTROL) & 0x8000)) {
        if (TForm* form = ParentForm()) {
            form->SelectNext(this, !(GetKeyState(VK_SHIFT) & 0x8000));
            return true;
        }
    }
    return false;
}

const TPropertyTable* TWinControl::Properties() const {
    static const TPropertyTable table = TPropertyTable::Of<TWinControl>(TControl::Properties())
                                            .Prop("TabOrder", &TWinControl::SetTabOrder)
                                            .Prop("TabStop", &TWinControl::SetTabStop);
    return &table;
}
