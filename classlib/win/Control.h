// TControl and TWinControl: the windowed controls of the library.
//
// How to derive a control:
//   class TFoo : public TWinControl {
//   public:
//       explicit TFoo(TComponent* owner);              // set defaults: SetBounds, TabStop...
//       const char* ClassName() const override { return "TFoo"; }
//   protected:
//       void CreateParams(TCreateParams& p) override;  // call base, then style/class changes;
//                                                      // set p.baseClass to superclass a system
//                                                      // control ("BUTTON")
//       LRESULT WndProc(UINT msg, WPARAM w, LPARAM l) override;  // switch; else base
//       void PaintContent(HDC dc, const RECT& area) override;     // drawing only (own class)
//       LRESULT ReflectedCommand(WORD code) override;  // WM_COMMAND the parent got from us
//       LRESULT ReflectedMessage(UINT msg, WPARAM, LPARAM, bool& handled) override;
//   };
// - Handles are made on demand: HandleNeeded()/Handle(). A control placed on a form gets its
//   window when the form's window is made. Property setters keep the value and update the
//   window only when it exists.
// - SetBounds is virtual so a control can adjust the size it is given (call the base with the
//   adjusted values). ChangeScale(m, d) scales the stored place; override to scale more.
// - The static window procedure catches every exception and hands it to
//   Application->HandleException; WndProc may throw.
// - Keyboard: WantKeys() says which navigation keys a control keeps for itself; the rest are
//   handled by the form (Tab cycles, arrows move on for buttons).
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "core/Component.h"
#include "win/Handles.h"

using TColor = std::uint32_t;
constexpr TColor kSysColorFlag = 0x80000000u;
constexpr TColor clBtnFace = kSysColorFlag | COLOR_BTNFACE;
constexpr TColor clWindow = kSysColorFlag | COLOR_WINDOW;
constexpr TColor clWindowText = kSysColorFlag | COLOR_WINDOWTEXT;
constexpr TColor clHighlight = kSysColorFlag | COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = kSysColorFlag | COLOR_HIGHLIGHTTEXT;
constexpr TColor clBtnText = kSysColorFlag | COLOR_BTNTEXT;
constexpr TColor clBtnShadow = kSysColorFlag | COLOR_BTNSHADOW;
constexpr TColor clBtnHighlight = kSysColorFlag | COLOR_BTNHIGHLIGHT;
constexpr TColor clGrayText = kSysColorFlag | COLOR_GRAYTEXT;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
COLORREF ColorToRGB(TColor color);
// "clBtnFace" etc.; raises EPropertyError for an unknown name.
TColor ColorFromIdent(const std::string& name);

enum TAlign { alNone,
              alTop,
              alBottom,
              alLeft,
              alRight,
              alClient };
enum TAnchorKind : unsigned { akLeft = 1,
                              akTop = 2,
                              akRight = 4,
                              akBottom = 8 };

enum TFontStyle : unsigned { fsBold = 1,
                             fsItalic = 2,
                             fsUnderline = 4,
                             fsStrikeOut = 8 };

class TFont {
public:
    int Height() const { return m_height; }
    void SetHeight(int h);
    const std::string& Name() const { return m_name; }
    void SetName(const std::string& n);
    int Charset() const { return m_charset; }
    void SetCharset(int c);
    TColor Color() const { return m_color; }
    void SetColor(TColor c);
    unsigned Style() const { return m_style; }
    void SetStyle(unsigned s);
    void Assign(const TFont& other);
    bool SameAs(const TFont& other) const;
    // Creates the font on first use; reset whenever a value changes.
    HFONT Handle();
    // Height of "0" in this font (the line height used for layout and scaling).
    int TextHeight();
    std::function<void()> OnChange;

private:
    void Changed();
    int m_height = -11;
    std::string m_name = "MS Sans Serif";
    int m_charset = DEFAULT_CHARSET;
    TColor m_color = clWindowText;
    unsigned m_style = 0;
    OwnedFont m_handle;
};

struct TCreateParams {
    std::string caption;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    HWND parent = nullptr;
    std::string className;  // registered by the library on first use
    std::string baseClass;  // system class to superclass ("BUTTON"), or empty
    UINT classStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    HCURSOR cursor = nullptr;  // default arrow
    HICON icon = nullptr;
    HICON smallIcon = nullptr;  // none: the system scales `icon`
};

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

    bool SetProperty(std::string_view name, const TValue& value) override;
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

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;
    const char* ClassName() const override { return "TWinControl"; }

    HWND Handle();  // makes the window (and its parents') if needed
    bool HandleAllocated() const { return m_handle != nullptr; }
    void HandleNeeded();
    void DestroyHandle();
    static TWinControl* FromHandle(HWND hwnd);  // null for windows that are not ours

    int ControlCount() const { return static_cast<int>(m_controls.size()); }
    TControl* Controls(int i) const { return m_controls.at(i); }
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);

    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool v) { m_tabStop = v; }
    int TabOrder() const;
    void SetTabOrder(int order);
    // Windowed children in tab order, recursively (the order Tab walks).
    void GetTabOrderList(std::vector<TWinControl*>& list) const;

    virtual bool CanFocus() const;
    void SetFocus();
    bool Focused() const;

    // Alignment: held while loading or between DisableAlign/EnableAlign.
    void DisableAlign() { ++m_alignLock; }
    void EnableAlign();
    void Realign();
    bool AlignDisabled() const { return m_alignLock > 0 || InState(csLoading); }

    // Navigation keys this control handles itself (DLGC_* bits).
    virtual UINT WantKeys() const { return 0; }
    // Dialog-level key for the focused control: return true when it was used. The default
    // handles Tab/Shift+Tab through the form.
    virtual bool DialogKey(WPARAM vk);

    void ChangeScale(int m, int d) override;
    void SetBounds(int left, int top, int width, int height) override;
    void Invalidate() override;
    void Loaded() override;
    bool SetProperty(std::string_view name, const TValue& value) override;  // + TabOrder, TabStop

    static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

protected:
    virtual void CreateParams(TCreateParams& params);
    virtual void CreateWnd();     // registers the class and creates the window
    virtual void CreateHandle();  // CreateWnd, then the children's windows
    virtual void DestroyWnd();
    virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT DefaultHandler(UINT msg, WPARAM wp, LPARAM lp);  // system class or DefWindowProcA
    virtual void PaintContent(HDC dc, const RECT& area);     // default: fill with Color
    // Notifications this control sent to its parent, passed back to it.
    virtual LRESULT ReflectedCommand(WORD code);
    virtual LRESULT ReflectedMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled);
    // Lays out aligned children inside `area` (client coordinates).
    virtual void AlignControls(RECT area);
    virtual RECT AlignArea();
    void BoundsChanged() override;
    void FontChanged() override;
    void ColorChanged() override;
    void TextChanged() override;
    void VisibleChanged() override;
    void EnabledChanged() override;
    HBRUSH BackgroundBrush();
    void UpdateWindowPos();

    std::vector<TControl*> m_controls;  // children (not owned)

private:
    friend class TForm;
    HWND m_handle = nullptr;
    WNDPROC m_defProc = nullptr;
    bool m_tabStop = false;
    int m_tabOrder = -1;
    int m_alignLock = 0;
    bool m_aligning = false;
    OwnedBrush m_brush;
    std::exception_ptr m_createError;
};
