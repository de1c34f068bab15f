// TDataLink: how a data-aware control reads a data set. A control owns one link, attaches it to
// a TDataSource, and overrides the virtual notices. The link keeps a window of BufferCount()
// records around the data set's current record (the data set buffers as many as its largest
// link asks for); buffered records are addressed by index 0..RecordCount()-1, and
// ActiveRecord() is the index of the current one.
#pragma once

#include <string>

#include "core/Field.h"

class TDataSet;
class TDataSource;

class TDataLink {
public:
    TDataLink();
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;  // the source's data set, or null

    // True while attached to an enabled source whose data set is open.
    bool Active() const { return m_active; }

    int BufferCount() const { return m_bufferCount; }
    void SetBufferCount(int count);  // at least 1; refills the data set's window when open
    int RecordCount() const;         // records in the window, <= BufferCount(), 0 when empty
    int ActiveRecord() const;        // window index of the current record (0 when empty)

    // Buffered record access by window index; index must be < RecordCount().
    const TFieldValue& RecordValue(int index, const TField& field) const;
    const std::string& RecordDisplayText(int index, const TField& field) const;

    // Navigation helpers that forward to the data set.
    bool Bof() const;
    bool Eof() const;
    int MoveBy(int distance);  // returns how far the data set actually moved

protected:
    // The data set opened (Active() true) or closed (false). May throw; the link then stays
    // inactive and the exception goes on to whoever opened the data set.
    virtual void ActiveChanged() {}
    // The window was refilled (first, last, locate, buffer count change).
    virtual void DataSetChanged() {}
    // The current record moved; distance is how many rows the window itself shifted (0 when
    // only the current record moved inside the window).
    virtual void DataSetScrolled(int distance) { (void)distance; }

private:
    friend class TDataSource;
    friend class TDataSet;
    void UpdateActive();
    void NotifyChanged() { DataSetChanged(); }
    void NotifyScrolled(int distance) { DataSetScrolled(distance); }

    TDataSource* m_dataSource = nullptr;
    int m_bufferCount = 1;
    bool m_active = false;
};
