#include "core/DataModule.h"

#include "core/Screen.h"

TDataModule::TDataModule(TComponent* owner) : TComponent(owner) {
    if (Screen)
        Screen->AddDataModule(this);
}

TDataModule::~TDataModule() {
    // Components go first (the table closes while the module is still listed), then the entry.
    DestroyComponents();
    if (Screen)
        Screen->RemoveDataModule(this);
}

bool TDataModule::SetProperty(std::string_view name, const TValue& value) {
    // Design-time placement of the module; it has no effect at run time.
    if (name == "Left" || name == "Top" || name == "Width" || name == "Height" ||
        name == "HorizontalOffset" || name == "VerticalOffset")
        return true;
    return TComponent::SetProperty(name, value);
}
