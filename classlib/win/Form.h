// TForm: a top-level window that scrolls its content, scales to the screen and moves the focus
// among its controls.
//
// How to derive a form (see ui/Unit1.h):
//   class TForm1 : public TForm {
//   public:
//       using TForm::TForm;
//       const char* ClassName() const override { return "TForm1"; }
//       const TPublishedTable* Published() const override;  // fields and handlers
//       TButton* Button1 = nullptr; ...
//   };
// Create it with Application->CreateForm(Form1): the description stored under "TFORM1" is read
// after construction, so fields are filled by the reader, not by the constructor.
#pragma once

#include "core/ClassRegistry.h"
#include "win/WinControl.h"

enum TWindowState { wsNormal,
                    wsMinimized,
                    wsMaximized };
enum TBorderStyle { bsNone,
                    bsSingle,
                    bsSizeable,
                    bsDialog,
                    bsToolWindow,
                    bsSizeToolWin };
enum TBorderIcon : unsigned { biSystemMenu = 1,
                              biMinimize = 2,
                              biMaximize = 4,
                              biHelp = 8 };
enum TPosition { poDesigned,
                 poDefault,
                 poDefaultPosOnly,
                 poDefaultSizeOnly,
                 poScreenCenter };

class TControlScrollBar {
public:
    int Increment() const { return m_increment; }
    void SetIncrement(int v) { m_increment = v; }
    int Margin() const { return m_margin; }
    void SetMargin(int v) { m_margin = v; }
    bool Tracking() const { return m_tracking; }
    void SetTracking(bool v) { m_tracking = v; }
    int Position() const { return m_position; }
    int Range() const { return m_range; }
    bool IsVisible() const { return m_visible; }

private:
    friend class TForm;
    int m_increment = 8;
    int m_margin = 0;
    bool m_tracking = false;
    int m_position = 0;
    int m_range = 0;
    bool m_visible = false;
};

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;
    const char* ClassName() const override { return "TForm"; }

    void Show();
    void Hide();
    void Close();  // asks the application to terminate when this is the main form
    TWindowState WindowState() const { return m_windowState; }
    void SetWindowState(TWindowState s);

    TWinControl* ActiveControl() const { return m_activeControl; }
    void SetActiveControl(TWinControl* c);
    // Moves the focus to the next (or previous) tab stop after `current`, wrapping around.
    void SelectNext(TWinControl* current, bool forward);
    // Called by a control of this form when it gets the focus.
    void FocusChanged(TWinControl* c);

    TControlScrollBar& HorzScrollBar() { return m_horz; }
    TControlScrollBar& VertScrollBar() { return m_vert; }
    bool AutoScroll() const { return m_autoScroll; }
    void SetAutoScroll(bool v) { m_autoScroll = v; }
    bool Scaled() const { return m_scaled; }
    int PixelsPerInch() const { return m_pixelsPerInch; }
    int TextHeight() const { return m_textHeight; }
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    unsigned BorderIcons() const { return m_borderIcons; }
    bool KeyPreview() const { return m_keyPreview; }
    TPosition Position() const { return m_position; }

    // Scrolls the content to the given positions (clamped) and realigns.
    void ScrollTo(int x, int y);
    // Recomputes the extents and the scroll bars from the current client size.
    void UpdateScrollBars();

    const TPropertyTable* Properties() const override;
    void DescriptionRead() override;  // density scaling
    void Loaded() override;
    void Notification(TComponent* c, TOperation op) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void AlignControls(RECT area) override;
    RECT AlignArea() override;
    void FontChanged() override;
    void BoundsChanged() override;
    void VisibleChanged() override;
    virtual void ScaleForDensity(int screenPpi);

private:
    friend class TWinControl;
    friend class TApplication;
    void Scroll(int bar, WORD code);
    LRESULT WmActivate(WPARAM wp, LPARAM lp);
    TWinControl* FocusedControl() const;
    std::vector<TWinControl*> TabStops() const;  // focusable tab stops in tab order
    TWindowState m_windowState = wsNormal;
    TWinControl* m_activeControl = nullptr;
    bool m_activatedOnce = false;
    TControlScrollBar m_horz, m_vert;
    bool m_autoScroll = true;
    bool m_scaled = true;
    int m_pixelsPerInch = 96;
    int m_textHeight = 13;
    TBorderStyle m_borderStyle = bsSizeable;
    unsigned m_borderIcons = biSystemMenu | biMinimize | biMaximize;
    bool m_keyPreview = false;
    TPosition m_position = poDesigned;
    bool m_updatingBars = false;
    bool m_syncingBounds = false;
    void ApplyScroll(int wantX, int wantY);
};
