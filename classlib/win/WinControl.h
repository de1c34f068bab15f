// TWinControl: a control with a window of its own; the base of every visible control.
//
// How to derive a control:
//   class TFoo : public TWinControl {
//   public:
//       explicit TFoo(TComponent* owner);              // set defaults: SetBounds, TabStop...
//       const char* ClassName() const override { return "TFoo"; }
//       const TPropertyTable* Properties() const override;  // its stored settings, chained to
//                                                           // TWinControl::Properties()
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

#include <exception>
#include <string>
#include <vector>

#include "win/Control.h"
#include "win/Handles.h"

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
    const TPropertyTable* Properties() const override;  // + TabOrder, TabStop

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
    std::vector<TWinControl*> TabChildren() const;  // windowed children in tab order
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
