// Fake components for the reader and fixup tests: they log what happens to them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/ClassRegistry.h"
#include "core/Component.h"
#include "core/Exceptions.h"
#include "core/Screen.h"
#include "core/Strings.h"

// Components that append to one shared log what happens to them, so that a test can check the
// order of loading and teardown as a list of strings. A part wraps its property setters so that
// each writes a line once the value is in, and further lines come from loading and from the part's
// destructor. The two containers enter themselves in Screen when built and leave it when
// destroyed, so Screen must exist before them and outlive them. The log lives as long as the
// process and is not emptied here, so lines from an earlier test stay until someone clears them.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

class TFakePart : public TComponent {
public:
    explicit TFakePart(TComponent* owner) : TComponent(owner) {}
    // The line goes in before the base destructor runs, while Name() can still be read.
    ~TFakePart() override { Log().push_back("destroy " + Name()); }
    const char* ClassName() const override { return "TFakePart"; }

    const TPropertyTable* Properties() const override {
        using P = TFakePart;
        // Built on the first call and shared by all parts, which is why the setters take the part
        // as an argument and capture none.
        static const TPropertyTable table =
            TPropertyTable::Of<P>(TComponent::Properties())
                .Custom("Value", Logged("Value", [](P& p, const TValue& v) { p.number = static_cast<int>(v.AsInt()); }))
                .Custom("Text", Logged("Text", [](P& p, const TValue& v) { p.text = v.AsString(); }))
                .Custom("Flag", Logged("Flag", [](P& p, const TValue& v) { p.flag = v.AsBool(); }))
                .Custom("Mode", Logged("Mode", [](P& p, const TValue& v) { p.mode = v.AsIdent(); }))
                .Custom("Options", Logged("Options", [](P& p, const TValue& v) { p.options = v.AsSet(); }))
                .Custom("OnPing", Logged("OnPing", [](P& p, const TValue& v) { p.onPing = v.AsEvent(); }))
                .Custom("Link", Logged("Link", [](P& p, const TValue& v) { p.SetLink(v.AsComponent()); }));
        return &table;
    }
    // The old link is told to forget this part before the pointer is overwritten; null just clears
    // the link.
    void SetLink(TComponent* c) {
        if (link) link->RemoveFreeNotification(this);
        link = c;
        if (link) link->FreeNotification(this);
    }
    // The line is logged before the throw, so a part that fails still shows up as loaded, for
    // example "loaded B link=A".
    void Loaded() override {
        TComponent::Loaded();
        Log().push_back("loaded " + Name() + (link ? " link=" + link->Name() : ""));
        if (failOnLoad) throw EDatabaseError("load failed");
    }
    // Without this, link would dangle once its target is removed, and SetLink and Loaded would
    // read through it.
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
    // Shared by all parts and not reset here: once set, each part that loads throws until a test
    // turns it off.
    static inline bool failOnLoad = false;

private:
    // Logs "set NAME.PROPERTY" once the property is set.
    template <class F>
    static std::function<void(TFakePart&, const TValue&)> Logged(const char* property, F set) {
        // A setter that throws leaves no line, because the log comes second. The name is read at
        // call time, so a part not yet named logs "set .Value". The property pointer is kept as it
        // is and must outlive the table, as a literal does.
        return [property, set](TFakePart& p, const TValue& v) {
            set(p, v);
            Log().push_back("set " + p.Name() + "." + property);
        };
    }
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
    const TPropertyTable* Properties() const override {
        // Caption goes straight to its setter without the logging wrapper, so setting it leaves no
        // line in the log.
        static const TPropertyTable table = TPropertyTable::Of<TFakeForm>(TComponent::Properties())
                                                .Prop("Caption", &TFakeForm::SetCaption);
        return &table;
    }
    void Loaded() override {
        TComponent::Loaded();
        Log().push_back("loaded " + Name());
    }
    // Senders are kept in call order with repeats, so a test can check both who fired and how
    // often.
    void Part1Ping(TObject* sender) { pings.push_back(sender); }
    void SetCaption(const std::string& text) { caption = text; }

    // Found by name through Published(); the form itself neither creates nor deletes the parts.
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
