// A program built like Player.exe whose window raises while it is created: its component's
// end-of-loading step fails as an unopenable table would.
#include "core/ClassRegistry.h"
#include "core/Exceptions.h"
#include "win/Application.h"
#include "win/Entry.h"
#include "win/Form.h"

class TFailingPart : public TComponent {
public:
    explicit TFailingPart(TComponent* owner) : TComponent(owner) {}
    const char* ClassName() const override { return "TFailingPart"; }
    bool SetProperty(std::string_view name, const TValue& v) override {
        if (name == "Message") {
            m_message = v.AsString();
            return true;
        }
        return TComponent::SetProperty(name, v);
    }
    void Loaded() override;

private:
    std::string m_message;
};

// Not inlined: the test maps the reported address back to this function.
__attribute__((noinline)) void RaiseStartupFailure(const std::string& message) {
    throw EDBEngineError(message, 0x2501);
}

void TFailingPart::Loaded() {
    TComponent::Loaded();
    RaiseStartupFailure(m_message);
}

class TFailForm : public TForm {
public:
    using TForm::TForm;
    const char* ClassName() const override { return "TFailForm"; }
    const TPublishedTable* Published() const override {
        static const TPublishedTable table = TPublishedTable::Of<TFailForm>().Field("Part1", &TFailForm::Part1);
        return &table;
    }
    TFailingPart* Part1 = nullptr;
};

TFailForm* FailForm = nullptr;

void ProgramMain() {
    Application->Initialize();
    Application->CreateForm(FailForm);
    Application->Run();
}
