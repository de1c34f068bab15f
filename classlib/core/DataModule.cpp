#include "core/DataModule.h"

#include "core/ClassRegistry.h"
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

// The module's place in the design view: it has no effect at run time.
const TPropertyTable* TDataModule::Properties() const {
    using Kind = TValue::Kind;
    static const TPropertyTable table = TPropertyTable::Of<TDataModule>(TComponent::Properties())
                                            .Unused("Left", Kind::Int)
                                            .Unused("Top", Kind::Int)
                                            .Unused("Width", Kind::Int)
                                            .Unused("Height", Kind::Int)
                                            .Unused("HorizontalOffset", Kind::Int)
                                            .Unused("VerticalOffset", Kind::Int);
    return &table;
}
