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
    const TPropertyTable* Properties() const override {
        static const TPropertyTable table =
            TPropertyTable::Of<TFailingPart>(TComponent::Properties()).Prop("Message", &TFailingPart::SetMessage);
        return &table;
    }
    void SetMessage(std::string message) { m_message = std::move(message); }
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
