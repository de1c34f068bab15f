// TDataModule: a non-visual container read from a stored description. A program's module class
// derives from it, declares its components as fields and lists them in Published():
//   class TDataModule2 : public TDataModule {
//   public:
//       using TDataModule::TDataModule;
//       const char* ClassName() const override { return "TDataModule2"; }
//       const TPublishedTable* Published() const override;
//       TDataSource* DataSource1{};  TTable* Table1{};
//   };
// The module enters the screen's list of data modules while it exists.
#pragma once

#include "core/Component.h"

class TDataModule : public TComponent {
public:
    explicit TDataModule(TComponent* owner);
    ~TDataModule() override;
    const char* ClassName() const override { return "TDataModule"; }
    const TPropertyTable* Properties() const override;
};
