/*
 * Ties the data module's published names to its member pointers.
 */
#include "data/Unit2.h"

TDataModule2* DataModule2 = nullptr;

const TPublishedTable* TDataModule2::Published() const {
    // Built on the first call; static, so the returned address stays valid.
    static const TPublishedTable table = TPublishedTable::Of<TDataModule2>()
                                             .Field("DataSource1", &TDataModule2::DataSource1)
                                             .Field("Table1", &TDataModule2::Table1);
    return &table;
}
