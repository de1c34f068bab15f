// TControl: a control's place, alignment, anchors, visibility, colour, font and caption, and its
// stored properties. Windowed controls derive from TWinControl (win/WinControl.h); the layout
// rules themselves live in core/ControlLayout.h.
#pragma once

#include <string>

#include "core/Component.h"
#include "core/ControlLayout.h"
#include "win/Graphics.h"

class TWinControl;
class TForm;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;
    const char* ClassName() const override { return "TControl"; }

    TWinControl* Parent() const { return m_parent; }
    virtual void SetParent(TWinControl* parent);
    void SetParentComponent(TComponent* parent) override;
    TForm* ParentForm() const;  // the form this control sits on (itself for a form), or null

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetLeft(int v) { SetBounds(v, m_top, m_width, m_height); }
    void SetTop(int v) { SetBounds(m_left, v, m_width, m_height); }
    void SetWidth(int v) { SetBounds(m_left, m_top, v, m_height); }
    void SetHeight(int v) { SetBounds(m_left, m_top, m_width, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    layout::Bounds Bounds() const { return {m_left, m_top, m_width, m_height}; }

    TAlign Align() const { return m_align; }
    void SetAlign(TAlign a);
    unsigned Anchors() const { return m_anchors; }
    void SetAnchors(unsigned a) { m_anchors = a; }

    bool Visible() const { return m_visible; }
    virtual void SetVisible(bool v);
    bool Enabled() const { return m_enabled; }
    virtual void SetEnabled(bool v);

    TColor Color() const { return m_color; }
    void SetColor(TColor c);
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool v);
    TFont& Font() { return m_font; }
    bool ParentFont() const { return m_parentFont; }
    void SetParentFont(bool v);

    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& text);

    // Scales the stored place and size by m/d (the form's density scaling).
    virtual void ChangeScale(int m, int d);

    const TPropertyTable* Properties() const override;
    virtual void Invalidate();

protected:
    // Hooks for derived controls: called after the value changed.
    virtual void BoundsChanged() {}
    virtual void FontChanged();
    virtual void ColorChanged();
    virtual void TextChanged() {}
    virtual void VisibleChanged();
    virtual void EnabledChanged() {}
    // The parent's font or colour changed.
    virtual void ParentFontChanged();
    virtual void ParentColorChanged();
    void RequestAlign();  // asks the parent to realign (alignment held while loading)

    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;

private:
    friend class TWinControl;
    TWinControl* m_parent = nullptr;
    TAlign m_align = alNone;
    unsigned m_anchors = akLeft | akTop;
    bool m_visible = true;
    bool m_enabled = true;
    TColor m_color = clWindow;
    bool m_parentColor = false;
    TFont m_font;
    bool m_parentFont = true;
    bool m_settingParentFont = false;
    std::string m_caption;
};
