/*
 * Connects a lookup list to its data set in both directions. Notices from the data link go out
 * through callbacks that may be unset, while the model's moves and searches go to the data set, or
 * do nothing when there is none. Keys cross between TFieldValue and LookupKey through ToKey and
 * FromKey, which needs the field's type to restore what the key form drops.
 */
#include "core/LookupListLink.h"

#include "core/DataSet.h"

void TLookupListLink::LinkActiveChanged(bool active) {
    if (OnActiveChanged) OnActiveChanged(active);
}

void TLookupListLink::DataSetChanged() {
    if (OnDataSetChanged) OnDataSetChanged();
}

void TLookupListLink::DataSetScrolled(int distance) {
    if (OnDataSetScrolled) OnDataSetScrolled(distance);
}

// Stricter than the link's own state: KeyValue and ListText dereference the field pointers, so
// both must be set before rows are read.
bool LookupListLinkSource::Active() const {
    return m_link.Active() && m_link.KeyField() && m_link.ListField();
}

LookupAlign LookupListLinkSource::TextAlign() const {
    if (!m_link.ListField()) return LookupAlign::Left;
    switch (m_link.ListField()->Alignment()) {
    case TAlignment::taRightJustify: return LookupAlign::Right;
    case TAlignment::taCenter: return LookupAlign::Center;
    default: return LookupAlign::Left;
    }
}

bool LookupListLinkSource::TextIsString() const {
    return m_link.ListField() && m_link.ListField()->IsTextField();
}

void LookupListLinkSource::First() {
    if (TDataSet* ds = m_link.DataSet()) ds->First();
}

void LookupListLinkSource::Last() {
    if (TDataSet* ds = m_link.DataSet()) ds->Last();
}

// False also covers a missing data set or key field; on false the model's LinkActivated goes to
// the first record instead.
bool LookupListLinkSource::LocateKey(const LookupKey& key) {
    TDataSet* ds = m_link.DataSet();
    if (!ds || !m_link.KeyField()) return false;
    return ds->Locate(m_link.KeyField()->FieldName(), FromKey(key, m_link.KeyField()->DataType()));
}

// The data set folds case in the program's code page itself; the fold is the model's concern
// only when it works on text it holds.
bool LookupListLinkSource::LocatePrefix(std::string_view prefix, const LookupListCaseFold&) {
    TDataSet* ds = m_link.DataSet();
    if (!ds || !m_link.ListField()) return false;
    return ds->Locate(m_link.ListField()->FieldName(), TFieldValue::FromText(std::string(prefix)),
                      loCaseInsensitive | loPartialKey);
}

LookupKey LookupListLinkSource::ToKey(const TFieldValue& value) {
    switch (value.kind) {
    case TFieldValue::Kind::Null: return {};
    case TFieldValue::Kind::Integer: return LookupKey{static_cast<long long>(value.i)};
    case TFieldValue::Kind::Float: return LookupKey{value.f};
    // LookupKey has no boolean, so true becomes 1 and false 0; FromKey turns them back for an
    // ftBoolean field.
    case TFieldValue::Kind::Boolean: return LookupKey{value.b ? 1LL : 0LL};
    case TFieldValue::Kind::Text:
    case TFieldValue::Kind::Bytes: return LookupKey{value.s};
    }
    return {};
}

TFieldValue LookupListLinkSource::FromKey(const LookupKey& key, TFieldType type) {
    if (const long long* i = std::get_if<long long>(&key))
        return type == TFieldType::ftBoolean ? TFieldValue::FromBool(*i != 0) : TFieldValue::FromInt(*i);
    if (const double* f = std::get_if<double>(&key)) return TFieldValue::FromFloat(*f);
    if (const std::string* s = std::get_if<std::string>(&key)) {
        TFieldValue v = TFieldValue::FromText(*s);
        // Text and Bytes share the string form in a key, and TFieldValue equality treats the two
        // kinds as different, so the kind is set again from the field type.
        if (type == TFieldType::ftBytes || type == TFieldType::ftBlob) v.kind = TFieldValue::Kind::Bytes;
        return v;
    }
    return TFieldValue::Null();
}
