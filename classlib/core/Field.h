// TField: one column of an open data set. Fields are made by the data set when it opens, one per
// column of the table's own structure, and destroyed when it closes; never create one yourself.
// Values are read from the data set's record window: the current record, or any buffered record
// by its window index (see TDataLink::Record*).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TDataSet;

enum class TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftAutoInc,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftBoolean,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftMemo,
    ftFmtMemo,
    ftBlob,
    ftGraphic,
    ftOle
};

enum class TAlignment { taLeftJustify,
                        taRightJustify,
                        taCenter };

// A field value as the class library hands it on: blank, or one typed value. Text is in the
// program's ANSI code page (converted from the table's code page when the record is read).
struct TFieldValue {
    enum class Kind { Null,
                      Integer,
                      Float,
                      Boolean,
                      Text,
                      Bytes };
    Kind kind = Kind::Null;
    std::int64_t i = 0;  // Integer (also dates as day numbers, times as milliseconds)
    double f = 0;        // Float
    bool b = false;      // Boolean
    std::string s;       // Text, or raw Bytes

    static TFieldValue Null() { return {}; }
    static TFieldValue FromInt(std::int64_t v) {
        TFieldValue x;
        x.kind = Kind::Integer;
        x.i = v;
        return x;
    }
    static TFieldValue FromFloat(double v) {
        TFieldValue x;
        x.kind = Kind::Float;
        x.f = v;
        return x;
    }
    static TFieldValue FromBool(bool v) {
        TFieldValue x;
        x.kind = Kind::Boolean;
        x.b = v;
        return x;
    }
    static TFieldValue FromText(std::string v) {
        TFieldValue x;
        x.kind = Kind::Text;
        x.s = std::move(v);
        return x;
    }

    bool IsNull() const { return kind == Kind::Null; }
    // Equality of typed values; Integer and Float compare numerically; Null equals only Null.
    friend bool operator==(const TFieldValue& a, const TFieldValue& b);
};

// One buffered record: a value and a display text per field, in field order.
struct TRecordData {
    std::vector<TFieldValue> values;
    std::vector<std::string> displayTexts;
};

class TField {
public:
    TField(TDataSet* dataSet, int fieldNo, std::string name, TFieldType type, int size);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet* DataSet() const { return m_dataSet; }
    const std::string& FieldName() const { return m_name; }
    int FieldNo() const { return m_fieldNo; }  // 1-based position in the table
    int Index() const { return m_fieldNo - 1; }
    TFieldType DataType() const { return m_type; }
    int Size() const { return m_size; }
    // Numbers are right-aligned, everything else left-aligned.
    TAlignment Alignment() const;
    bool IsTextField() const { return m_type == TFieldType::ftString; }

    // The current record's value and texts; blank/empty when the data set is empty or closed.
    bool IsNull() const;
    TFieldValue Value() const;
    std::string AsString() const;
    std::string DisplayText() const;

private:
    TDataSet* m_dataSet;
    int m_fieldNo;
    std::string m_name;
    TFieldType m_type;
    int m_size;
};
