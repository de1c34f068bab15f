// Fake components for the reader and fixup tests: they log what happens to them.
#pragma once

#include <string>
#include <vector>

#include "core/ClassRegistry.h"
#include "core/Component.h"
#include "core/Exceptions.h"
#include "core/Screen.h"
#include "core/Strings.h"

inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

class TFakePart : public TComponent {
public:
    explicit TFakePart(TComponent* owner) : TComponent(owner) {}
    ~TFakePart() override { Log().push_back("destroy " + Name()); }
    const char* ClassName() const override { return "TFakePart"; }

    bool SetProperty(std::string_view name, const TValue& v) override {
        if (SameText(name, "Value")) number = static_cast<int>(v.AsInt());
        else if (SameText(name, "Text")) text = v.AsString();
        else if (SameText(name, "Flag")) flag = v.AsBool();
        else if (SameText(name, "Mode")) mode = v.AsIdent();
        else if (SameText(name, "Options")) options = v.AsSet();
        else if (SameText(name, "OnPing")) onPing = v.AsEvent();
        else if (SameText(name, "Link")) {
            if (link) link->RemoveFreeNotification(this);
            link = v.AsComponent();
            if (link) link->FreeNotification(this);
        } else return TComponent::SetProperty(name, v);
        Log().push_back("set " + Name() + "." + std::string(name));
        return true;
    }
    void Loaded() override {
        TComponent::Loaded();
        Log().push_back("loaded " + Name() + (link ? " link=" + link->Name() : ""));
        if (failOnLoad) throw EDatabaseError("load failed");
    }
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        if (op == TOperation::opRemove && c == link) link = nullptr;
    }

    int number = 0;
    std::string text, mode;
    bool flag = false;
    std::vector<std::string> options;
    TNotifyEvent onPing;
    TComponent* link = nullptr;
    static inline bool failOnLoad = false;
};

// A container in the role of a form.
class TFakeForm : public TComponent {
public:
    explicit TFakeForm(TComponent* owner) : TComponent(owner) { Screen->InsertForm(this); }
    ~TFakeForm() override { Screen->RemoveForm(this); }
    const char* ClassName() const override { return "TFakeForm"; }
    const TPublishedTable* Published() const override {
        static const TPublishedTable table = TPublishedTable::Of<TFakeForm>()
                                                 .Field("Part1", &TFakeForm::Part1)
                                                 .Field("Part2", &TFakeForm::Part2)
                                                 .Method("Part1Ping", &TFakeForm::Part1Ping);
        return &table;
    }
    bool SetProperty(std::string_view name, const TValue& v) override {
        if (SameText(name, "Caption")) {
            caption = v.AsString();
            return true;
        }
        return TComponent::SetProperty(name, v);
    }
    void Loaded() override {
        TComponent::Loaded();
        Log().push_back("loaded " + Name());
    }
    void Part1Ping(TObject* sender) { pings.push_back(sender); }

    TFakePart* Part1 = nullptr;
    TFakePart* Part2 = nullptr;
    std::string caption;
    std::vector<TObject*> pings;
};

// A container in the role of a data module.
class TFakeModule : public TComponent {
public:
    explicit TFakeModule(TComponent* owner) : TComponent(owner) { Screen->AddDataModule(this); }
    ~TFakeModule() override { Screen->RemoveDataModule(this); }
    const char* ClassName() const override { return "TFakeModule"; }
    void Loaded() override {
        TComponent::Loaded();
        Log().push_back("loaded " + Name());
    }
};
