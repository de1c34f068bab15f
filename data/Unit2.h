// The data module: the playlist table and the source the main window's list reads it through.
#pragma once

#include "core/ClassRegistry.h"
#include "core/DataModule.h"
#include "core/DataSource.h"
#include "core/Table.h"

class TDataModule2 : public TDataModule {
public:
    using TDataModule::TDataModule;
    const char* ClassName() const override { return "TDataModule2"; }
    const TPublishedTable* Published() const override;

    TDataSource* DataSource1 = nullptr;
    TTable* Table1 = nullptr;
};

extern TDataModule2* DataModule2;
