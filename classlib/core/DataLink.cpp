/*
 * Ties one control to a data source and tracks whether its data can be read. Attaching, detaching
 * and state changes meet in UpdateActive, which calls ActiveChanged when the result differs from
 * m_active. Record reads and moves are passed to the data set, whose window is shared with other
 * links.
 */
#include "core/DataLink.h"

#include <algorithm>

#include "core/DataSet.h"
#include "core/DataSource.h"

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
    if (m_dataSource)
        m_dataSource->RemoveLink(this);
    m_dataSource = nullptr;
}

TDataSet* TDataLink::DataSet() const { return m_dataSource ? m_dataSource->DataSet() : nullptr; }

void TDataLink::SetDataSource(TDataSource* source) {
    if (source == m_dataSource)
        return;
    if (m_dataSource)
        m_dataSource->RemoveLink(this);
    m_dataSource = source;
    if (m_dataSource)
        m_dataSource->AddLink(this);
    UpdateActive();
}

void TDataLink::UpdateActive() {
    TDataSet* ds = DataSet();
    const bool active = m_dataSource && m_dataSource->Enabled() && ds && ds->Active();
    if (active == m_active)
        return;
    // Set before the call, so an ActiveChanged override already sees the new state.
    m_active = active;
    try {
        ActiveChanged();
    } catch (...) {
        // A link that cannot take the data set's structure stays inactive.
        m_active = false;
        throw;
    }
}

void TDataLink::SetBufferCount(int count) {
    count = std::max(1, count);
    if (count == m_bufferCount)
        return;
    m_bufferCount = count;
    // The data set takes the largest count among its links, so lowering this one may leave the
    // window as it is.
    if (TDataSet* ds = DataSet())
        ds->UpdateBufferCount();
}

int TDataLink::RecordCount() const {
    if (!m_active)
        return 0;
    return std::min(m_bufferCount, DataSet()->WindowCount());
}

int TDataLink::ActiveRecord() const {
    if (!m_active)
        return 0;
    return DataSet()->WindowActive();
}

// Needs an attached data set; an index out of range throws std::out_of_range. The reference points
// into the window and dies at the next refill.
const TFieldValue& TDataLink::RecordValue(int index, const TField& field) const {
    return DataSet()->WindowRecord(index).values.at(field.Index());
}

const std::string& TDataLink::RecordDisplayText(int index, const TField& field) const {
    return DataSet()->WindowRecord(index).displayTexts.at(field.Index());
}

bool TDataLink::Bof() const {
    TDataSet* ds = DataSet();
    return !ds || ds->Bof();
}

bool TDataLink::Eof() const {
    TDataSet* ds = DataSet();
    return !ds || ds->Eof();
}

int TDataLink::MoveBy(int distance) {
    TDataSet* ds = DataSet();
    // The test on m_active matters because the data set's own MoveBy throws when closed.
    return m_active && ds ? ds->MoveBy(distance) : 0;
}
