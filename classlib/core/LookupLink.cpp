/*
 * Links the key and list fields each time the data set's active state changes, then tells the
 * derived class through LinkActiveChanged.
 */
#include "core/LookupLink.h"

#include "core/Component.h"
#include "core/DataSet.h"
#include "core/Exceptions.h"

TLookupLink::TLookupLink(const TComponent* control) : m_control(control) {}

TField* TLookupLink::LinkField(const std::string& name) const {
    TField* f = DataSet()->FindField(name);
    if (!f) {
        std::string msg = "Field '" + name + "' not found";
        const std::string controlName = m_control ? m_control->Name() : std::string();
        if (!controlName.empty())
            msg = controlName + ": " + msg;
        throw EDatabaseError(msg);
    }
    return f;
}

void TLookupLink::ActiveChanged() {
    // Cleared before the lookups, so a throw from LinkField leaves no pointer to an old field.
    m_keyField = nullptr;
    m_listField = nullptr;
    if (Active()) {
        // The key is looked up first, so a table that lacks both names the key.
        TField* key = LinkField(m_keyFieldName);
        // Looked up before either member is set: both fields link or neither does.
        TField* list = LinkField(m_listFieldName);
        m_keyField = key;
        m_listField = list;
    }
    LinkActiveChanged(Active());
}
