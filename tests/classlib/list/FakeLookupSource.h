/*
 * Keeps the records in a vector and answers the list's model from two indexes, the window's top
 * record and the current record's row within it; their sum is the current record. Positioning
 * calls set both together and add the rows they bring in to a read counter. Tests change the
 * records and switches directly, and the two indexes stay as they were until the next positioning
 * call.
 */
#pragma once
// An in-memory table with a data set's window of buffered records: moving past an edge of the
// window scrolls it so the new current record sits at that edge; First/Last set BOF/EOF; a
// located record is shown near the middle. Counts records fetched into the window.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/LookupListModel.h"

struct FakeRecord {
    LookupKey nom;
    std::string track;
};

class FakeLookupSource : public LookupListSource {
public:
    std::vector<FakeRecord> records;
    bool active = true;
    bool textIsString = true;
    LookupAlign align = LookupAlign::Left;
    bool failSearch = false;  // LocatePrefix raises
    long reads = 0;

    FakeLookupSource() = default;
    explicit FakeLookupSource(int n) {
        for (int i = 0; i < n; ++i) records.push_back({LookupKey{(long long)i}, "Track " + std::to_string(i)});
    }

    int Count() const { return (int)records.size(); }
    int Current() const { return m_top + m_active; }
    int Top() const { return m_top; }

    bool Active() const override { return active; }
    // Keeps the current record and shifts the window only as far as the new size demands. Needs at
    // least one row, or the clamp bounds in Place would cross.
    void SetBufferCount(int rows) override {
        m_buffers = rows;
        Place(Current(), false);
    }
    // Zero while inactive, so First, Last and Place then add nothing to the read count.
    int RecordCount() const override { return active ? std::min(m_buffers, Count() - m_top) : 0; }
    int ActiveRecord() const override { return m_active; }
    LookupKey KeyAt(int row) const override { return records.at(m_top + row).nom; }
    std::string TextAt(int row) const override { return records.at(m_top + row).track; }
    LookupAlign TextAlign() const override { return align; }
    bool TextIsString() const override { return textIsString; }
    void First() override {
        m_top = 0;
        m_active = 0;
        reads += RecordCount();
        m_bof = true;
        m_eof = Count() == 0;
    }
    void Last() override {
        // The top comes first because the row is derived from it: 20 records in 5 buffers give top
        // 15, row 4; 3 records give top 0, row 2.
        m_top = std::max(0, Count() - m_buffers);
        m_active = std::max(0, Count() - 1 - m_top);
        reads += RecordCount();
        m_eof = true;
        m_bof = Count() == 0;
    }
    // BOF and EOF come on only when the move overshoots; landing exactly on the last record leaves
    // EOF off. With 5 buffers at top 0, going to record 7 reads 7 - 4 = 3 rows and makes the top
    // 3.
    void MoveBy(int distance) override {
        m_bof = m_eof = false;
        long target = (long)Current() + distance;
        if (target < 0) {
            target = 0;
            m_bof = true;
        }
        if (target > Count() - 1) {
            target = Count() - 1;
            m_eof = true;
        }
        // On an empty table the target is now -1 and EOF is set; the window must not take that
        // index.
        if (Count() == 0) return;
        const int t = (int)target;
        if (t < m_top) {
            reads += m_top - t;
            m_top = t;
        } else if (t >= m_top + m_buffers) {
            reads += t - (m_top + m_buffers - 1);
            m_top = t - m_buffers + 1;
        }
        m_active = t - m_top;
    }
    bool Bof() const override { return m_bof; }
    bool Eof() const override { return m_eof; }
    // The first of several equal keys wins. A miss leaves the window and both flags alone.
    bool LocateKey(const LookupKey& key) override {
        for (int i = 0; i < Count(); ++i)
            if (records[i].nom == key) {
                Place(i, true);
                return true;
            }
        return false;
    }
    bool LocatePrefix(std::string_view prefix, const LookupListCaseFold& fold) override {
        if (failSearch) throw std::runtime_error("read error");
        for (int i = 0; i < Count(); ++i)
            if (fold.StartsWith(records[i].track, prefix)) {
                Place(i, true);
                return true;
            }
        return false;
    }

private:
    // Centring puts the record half a window down, within the table's ends: with 9 buffers and 100
    // records, record 60 gives top 56, record 3 top 0 and record 99 top 91.
    void Place(int record, bool center) {
        if (Count() == 0) {
            m_top = m_active = 0;
            return;
        }
        record = std::clamp(record, 0, Count() - 1);
        const int maxTop = std::max(0, Count() - m_buffers);
        if (center) m_top = std::clamp(record - m_buffers / 2, 0, maxTop);
        else m_top = std::clamp(m_top, std::max(0, record - m_buffers + 1), std::min(record, maxTop));
        m_active = record - m_top;
        reads += RecordCount();
        // A resize leaves the current record where it was, so its BOF and EOF still hold.
        if (center) m_bof = m_eof = false;
    }

    int m_buffers = 1;
    int m_top = 0;
    int m_active = 0;
    bool m_bof = true;
    bool m_eof = false;
};
