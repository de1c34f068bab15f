/*
 * Keeps the place, look and caption of a control and passes changes on. Setters store the new
 * value first and then call a virtual hook, so a derived control reads the new state inside the
 * hook. Changes that affect layout go up to the parent as a realign request; font and colour come
 * down from the parent while the matching parent flag is set.
 */
#include "win/Control.h"

#include "core/ClassRegistry.h"
#include "core/Exceptions.h"
#include "core/ScrollMath.h"
#include "win/Form.h"
#include "win/WinControl.h"

//--- TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {
    // Changing the font directly ends the following of the parent's font. ParentFontChanged raises
    // m_settingParentFont while it copies, so that the copy does not count as such a change.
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
    // m_parent is not assigned here but by TWinControl, a friend. Font and colour are taken over
    // last because both steps read the new m_parent.
    if (m_parent) m_parent->RemoveControl(this);
    if (parent) parent->InsertControl(this);
    if (m_parent) {
        if (m_parentFont) ParentFontChanged();
        if (m_parentColor) ParentColorChanged();
    }
}

void TControl::SetParentComponent(TComponent* parent) {
    // A parent that is not a windowed control is ignored, and the present parent stays.
    if (auto* w = dynamic_cast<TWinControl*>(parent)) SetParent(w);
}

TForm* TControl::ParentForm() const {
    // Only the topmost control is tested, so a chain that does not end in a form gives null.
    const TControl* c = this;
    while (c->m_parent) c = c->m_parent;
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // Unchanged bounds stop here, so a parent that puts a control where it already is sets off no
    // further realign.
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
    // Cleared before the comparison: setting the colour the control already has calls no hook, yet
    // still detaches it from the parent's colour.
    m_parentColor = false;
    if (c == m_color) return;
    m_color = c;
    ColorChanged();
}

void TControl::SetParentColor(bool v) {
    // Without a parent only the flag is kept; SetParent applies it later.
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
    // With m = 120 and d = 96, a control at left 0 and 80 wide becomes 100 wide.
    scroll::Rect4 r = scroll::ScaleBounds({m_left, m_top, m_width, m_height}, m, d);
    SetBounds(r.left, r.top, r.width, r.height);
}

void TControl::Invalidate() {}

void TControl::FontChanged() {}
void TControl::ColorChanged() {}
// An override that drops this call also drops the realign after showing or hiding.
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
        // Written directly, since SetColor would clear m_parentColor and end the following.
        m_color = m_parent->Color();
        ColorChanged();
    }
}

void TControl::RequestAlign() {
    if (m_parent) m_parent->Realign();
}

const TPropertyTable* TControl::Properties() const {
    static const TIdentValue<TAlign> kAligns[] = {
        {"alNone", alNone},
        {"alTop", alTop},
        {"alBottom", alBottom},
        {"alLeft", alLeft},
        {"alRight", alRight},
        {"alClient", alClient},
    };
    static const TIdentValue<unsigned> kAnchors[] = {
        {"akLeft", akLeft}, {"akTop", akTop}, {"akRight", akRight}, {"akBottom", akBottom}};
    // Stored values go through the ordinary setters, so their order counts: Color clears
    // ParentColor, and a true ParentColor read after it takes the parent's colour again.
    static const TPropertyTable table =
        TPropertyTable::Of<TControl>(TComponent::Properties())
            .Prop("Left", &TControl::SetLeft)
            .Prop("Top", &TControl::SetTop)
            .Prop("Width", &TControl::SetWidth)
            .Prop("Height", &TControl::SetHeight)
            .Custom("Align", [](TControl& c, const TValue& v) { c.SetAlign(IdentValue(v, kAligns)); })
            .Custom("Anchors", [](TControl& c, const TValue& v) { c.SetAnchors(SetValue(v, kAnchors)); })
            .Prop("Visible", &TControl::SetVisible)
            .Prop("Enabled", &TControl::SetEnabled)
            .Custom("Color", [](TControl& c, const TValue& v) { c.SetColor(ColorValue(v)); })
            .Prop("ParentColor", &TControl::SetParentColor)
            .Prop("ParentFont", &TControl::SetParentFont)
            .Prop("Caption", &TControl::SetCaption)
            .Custom("Font.Height",
                    [](TControl& c, const TValue& v) { c.Font().SetHeight(static_cast<int>(v.AsInt())); })
            .Custom("Font.Name", [](TControl& c, const TValue& v) { c.Font().SetName(v.AsString()); })
            .Custom("Font.Charset", [](TControl& c, const TValue& v) { c.Font().SetCharset(CharsetValue(v)); })
            .Custom("Font.Color", [](TControl& c, const TValue& v) { c.Font().SetColor(ColorValue(v)); })
            .Custom("Font.Style", [](TControl& c, const TValue& v) { c.Font().SetStyle(FontStyleValue(v)); });
    return &table;
}
