// TTable: a data set over one table of the database engine. Stored settings: Active, TableName
// (and the rest of the settings below, which the program leaves at their defaults); SessionName,
// IndexName and DefaultIndex are taken only at their defaults, the one session and index it opens.
// Opening starts the engine's default session on first use, opens the standard database for
// the empty DatabaseName (the current directory) and the table on its default index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <dbengine/dbengine.h>
#include <engineclient/Session.h>

#include "core/DataSet.h"

enum class TTableType { ttDefault,
                        ttParadox,
                        ttDBase,
                        ttASCII };

class TTable : public TDataSet {
public:
    explicit TTable(TComponent* owner);
    ~TTable() override;
    const char* ClassName() const override { return "TTable"; }
    const TPropertyTable* Properties() const override;

    const std::string& DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(std::string name);
    const std::string& TableName() const { return m_tableName; }
    void SetTableName(std::string name);
    TTableType TableType() const { return m_tableType; }
    void SetTableType(TTableType type);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    bool Exclusive() const { return m_exclusive; }
    void SetExclusive(bool value);

    // True when the table had to be opened for reading only although read/write was asked.
    bool OpenedReadOnly() const { return m_openedReadOnly; }
    // The table type that opening uses: ttDefault resolved from the name's extension.
    TTableType EffectiveTableType() const;

protected:
    void InternalOpen(std::vector<TFieldDef>& defs) override;
    void InternalClose() noexcept override;
    void InternalFirst() override;
    void InternalLast() override;
    int InternalMoveBy(int distance) override;
    void InternalFetch(int offset, int count, std::vector<TRecordData>& records,
                       int& currentIndex) override;
    bool InternalLocate(const TField& field, const TFieldValue& value,
                        TLocateOptions options) override;

private:
    void CheckInactive() const;

    std::string m_databaseName;
    std::string m_tableName;
    TTableType m_tableType = TTableType::ttDefault;
    bool m_readOnly = false;
    bool m_exclusive = false;
    bool m_openedReadOnly = false;
    engineclient::Cursor m_cursor;  // empty when closed
    unsigned m_codePage = 0;        // the table's code page for text conversion
    unsigned m_recordSize = 0;
    std::vector<uint16_t> m_fieldTypes;  // engine field types, in field order
    // What InternalFetch reads into, kept from call to call.
    std::vector<dbe_cell> m_cells;
    std::vector<unsigned char> m_records;
};
