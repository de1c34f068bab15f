/*
 * Reads a column's value and texts out of the data set's current record, and compares typed
 * values. A field holds no data of its own: each read asks the data set for its current record and
 * picks the entry at Index(), so results change as the data set moves. No data set, no current
 * record or a record too short for the index gives a blank value or an empty string.
 */
#include "core/Field.h"

#include "core/DataSet.h"

bool operator==(const TFieldValue& a, const TFieldValue& b) {
    using K = TFieldValue::Kind;
    // The integer is widened to double, so 3 equals 3.0, but beyond 2^53 neighbouring integers can
    // match the same float.
    if (a.kind == K::Integer && b.kind == K::Float)
        return static_cast<double>(a.i) == b.f;
    if (a.kind == K::Float && b.kind == K::Integer)
        return a.f == static_cast<double>(b.i);
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case K::Null: return true;
    case K::Integer: return a.i == b.i;
    case K::Float: return a.f == b.f;
    case K::Boolean: return a.b == b.b;
    case K::Text:
    case K::Bytes: return a.s == b.s;
    }
    return false;
}

TField::TField(TDataSet* dataSet, int fieldNo, std::string name, TFieldType type, int size)
    : m_dataSet(dataSet), m_fieldNo(fieldNo), m_name(std::move(name)), m_type(type), m_size(size) {}

TAlignment TField::Alignment() const {
    switch (m_type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return TAlignment::taRightJustify;
    default:
        return TAlignment::taLeftJustify;
    }
}

bool TField::IsNull() const { return Value().IsNull(); }

TFieldValue TField::Value() const {
    const TRecordData* r = m_dataSet ? m_dataSet->CurrentRecord() : nullptr;
    if (!r || Index() >= static_cast<int>(r->values.size()))
        return {};
    return r->values[Index()];
}

std::string TField::AsString() const {
    TFieldValue v = Value();
    // Text comes back as stored; other kinds, null included, use the record's display text.
    if (v.kind == TFieldValue::Kind::Text)
        return v.s;
    return DisplayText();
}

std::string TField::DisplayText() const {
    const TRecordData* r = m_dataSet ? m_dataSet->CurrentRecord() : nullptr;
    if (!r || Index() >= static_cast<int>(r->displayTexts.size()))
        return {};
    return r->displayTexts[Index()];
}
