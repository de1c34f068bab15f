/*
 * Wraps the window system's BUTTON control with the library's properties, click event and dialog
 * keys. A BN_CLICKED notification reaches ReflectedCommand, while Enter reaches DialogKey; both
 * end in the virtual Click, so an override of Click sees either route. Arrow keys go to the parent
 * form, which picks the next control to focus.
 */
#include "win/Button.h"

#include "core/ClassRegistry.h"
#include "core/Strings.h"
#include "win/Form.h"

static TRegisterClass<TButton> registerButton("TButton");

TButton::TButton(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
    SetColor(clBtnFace);
}

void TButton::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    p.baseClass = "BUTTON";
    p.style |= BS_PUSHBUTTON;
}

void TButton::Click() {
    if (OnClick) OnClick(this);
}

LRESULT TButton::ReflectedCommand(WORD code) {
    if (code == BN_CLICKED) Click();
    return 0;
}

// Enter clicks the focused button; arrows move to the previous/next control in tab order.
bool TButton::DialogKey(WPARAM vk) {
    // A true result means the key is used up, so the application's message loop neither translates
    // nor dispatches it. Arrows are used up even without a parent form.
    TForm* form = ParentForm();
    switch (vk) {
    case VK_RETURN:
        Click();
        return true;
    case VK_LEFT:
    case VK_UP:
        if (form) form->SelectNext(this, false);
        return true;
    case VK_RIGHT:
    case VK_DOWN:
        if (form) form->SelectNext(this, true);
        return true;
    default:
        return TWinControl::DialogKey(vk);
    }
}

LRESULT TButton::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_GETDLGCODE) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    return TWinControl::WndProc(msg, wp, lp);
}

const TPropertyTable* TButton::Properties() const {
    // Built once, at the first call, and shared by every button.
    static const TPropertyTable table =
        TPropertyTable::Of<TButton>(TWinControl::Properties())
            .Custom("OnClick", [](TButton& b, const TValue& v) { b.OnClick = v.AsEvent(); })
            // no button of ours is the default or the cancel button: only false is taken
            .Custom("Default", [](TButton&, const TValue& v) { if (v.AsBool()) InvalidPropertyValue(); })
            .Custom("Cancel", [](TButton&, const TValue& v) { if (v.AsBool()) InvalidPropertyValue(); });
    return &table;
}
