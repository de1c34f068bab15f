// TLookupLink: the data link of a lookup list. When its data set opens it links its key field
// and its list field by name, without regard to case, key first; a missing one raises
// EDatabaseError "<control name>: Field '<name>' not found" and the link stays inactive.
// The control derives from it (or owns a derived one) and overrides the notices below.
#pragma once

#include <string>

#include "core/DataLink.h"

class TComponent;

class TLookupLink : public TDataLink {
public:
    // control: the component named in error messages.
    explicit TLookupLink(const TComponent* control);

    const std::string& KeyFieldName() const { return m_keyFieldName; }
    void SetKeyFieldName(std::string name) { m_keyFieldName = std::move(name); }
    const std::string& ListFieldName() const { return m_listFieldName; }
    void SetListFieldName(std::string name) { m_listFieldName = std::move(name); }

    // Linked fields while active, else null.
    TField* KeyField() const { return m_keyField; }
    TField* ListField() const { return m_listField; }

    // Key value and list display text of a buffered record (index < RecordCount()).
    const TFieldValue& KeyValue(int index) const { return RecordValue(index, *m_keyField); }
    const std::string& ListText(int index) const { return RecordDisplayText(index, *m_listField); }

protected:
    // Called after the fields were linked (active) or unlinked (inactive).
    virtual void LinkActiveChanged(bool active) { (void)active; }
    void ActiveChanged() final;

private:
    TField* LinkField(const std::string& name) const;

    const TComponent* m_control;
    std::string m_keyFieldName;
    std::string m_listFieldName;
    TField* m_keyField = nullptr;
    TField* m_listField = nullptr;
};
