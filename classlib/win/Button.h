// TButton: a push button (superclass of the system BUTTON class, classic look).
// Click() runs OnClick; Enter or Space on the focused button click it; arrows move the focus.
#pragma once

#include "win/Control.h"

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    const char* ClassName() const override { return "TButton"; }

    TNotifyEvent OnClick;
    virtual void Click();

    bool SetProperty(std::string_view name, const TValue& value) override;
    bool DialogKey(WPARAM vk) override;

protected:
    void CreateParams(TCreateParams& params) override;
    LRESULT ReflectedCommand(WORD code) override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
};
