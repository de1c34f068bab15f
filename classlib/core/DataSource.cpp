/*
 * Joins one data set to a list of data links and passes the data set's notices on to them. Change
 * and scroll notices reach active links while the source is enabled; a change of data set or of
 * the enabled flag goes to every link through DataSetActiveChanged. Each loop runs over a copy of
 * the list, so links may attach or detach while being called.
 */
#include "core/DataSource.h"

#include <algorithm>

#include "core/ClassRegistry.h"
#include "core/DataLink.h"
#include "core/DataSet.h"

static TRegisterClass<TDataSource> registerDataSource("TDataSource");

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
    // The data set goes first, so links detached below find m_dataSet null and RemoveLink asks for
    // no recount.
    SetDataSet(nullptr);
    // Every attached control loses its source with us.
    std::vector<TDataLink*> links = m_links;
    for (TDataLink* l : links)
        l->SetDataSource(nullptr);
}

const TPropertyTable* TDataSource::Properties() const {
    static const TPropertyTable table = TPropertyTable::Of<TDataSource>(TComponent::Properties())
                                            .Prop("DataSet", &TDataSource::SetDataSet)
                                            .Prop("Enabled", &TDataSource::SetEnabled)
                                            .Prop("AutoEdit", &TDataSource::SetAutoEdit);
    return &table;
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet) {
        m_dataSet->RemoveSource(this);
        m_dataSet->RemoveFreeNotification(this);
    }
    m_dataSet = dataSet;
    if (m_dataSet) {
        m_dataSet->AddSource(this);
        m_dataSet->FreeNotification(this);
    }
    // Runs after the switch, so links asking for DataSet() already see the new one, or null.
    DataSetActiveChanged();
}

void TDataSource::SetEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Sent without testing m_enabled, otherwise links would not hear that the source was switched
    // off.
    DataSetActiveChanged();
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_dataSet)
        SetDataSet(nullptr);
}

void TDataSource::AddLink(TDataLink* link) {
    m_links.push_back(link);
    if (m_dataSet)
        m_dataSet->UpdateBufferCount();
}

void TDataSource::RemoveLink(TDataLink* link) {
    // Drops every occurrence of the link; one that is not listed changes nothing.
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
    if (m_dataSet)
        m_dataSet->UpdateBufferCount();
}

void TDataSource::DataSetActiveChanged() {
    std::vector<TDataLink*> links = m_links;
    for (TDataLink* l : links)
        l->UpdateActive();
}

void TDataSource::DataSetChanged() {
    if (!m_enabled)
        return;
    std::vector<TDataLink*> links = m_links;
    for (TDataLink* l : links)
        if (l->Active())
            l->NotifyChanged();
}

void TDataSource::DataSetScrolled(int distance) {
    if (!m_enabled)
        return;
    std::vector<TDataLink*> links = m_links;
    for (TDataLink* l : links)
        if (l->Active())
            l->NotifyScrolled(distance);
}

void TDataSource::DataSetDestroying() {
    // Clears the pointer without calling RemoveSource, unlike SetDataSet. A later removal notice
    // for that data set then no longer matches in Notification.
    m_dataSet = nullptr;
    DataSetActiveChanged();
}
