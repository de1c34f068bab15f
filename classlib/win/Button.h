// TButton: a push button (superclass of the system BUTTON class, classic look).
// Click() runs OnClick; Enter or Space on the focused button click it; arrows move the focus.
#pragma once

#include "win/WinControl.h"

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    const char* ClassName() const override { return "TButton"; }

    TNotifyEvent OnClick;
    virtual void Click();

    const TPropertyTable* Properties() const override;
    bool DialogKey(WPARAM vk) override;

protected:
    void CreateParams(TCreateParams& params) override;
    LRESULT ReflectedCommand(WORD code) override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
};
