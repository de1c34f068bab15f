/*
 * Rows in a plain vector stand behind the data set base class: the overrides keep one cursor
 * index, move it within the row range and copy windows of rows out as records. Tests fill the
 * rows, open the set, then drive it through the base class, reading the fetch total or setting a
 * failure flag to make moves or locates throw. Opening puts the cursor on row 0; adding rows moves
 * neither the cursor nor the total.
 */
#pragma once
// A data set over records held in memory: the real TDataSet window logic with a trivial record
// source, for testing the list without the engine. Counts records fetched, the engine work a
// list action costs.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/DataSet.h"
#include "core/Exceptions.h"
#include "core/LookupListText.h"

class TMemTable : public TDataSet {
public:
    struct Row {
        TFieldValue nom;
        std::string track;
    };
    std::vector<Row> rows;
    std::vector<TFieldDef> defs{{"Nom", TFieldType::ftInteger, 4}, {"Track", TFieldType::ftString, 80}};
    long fetched = 0;
    bool failMoves = false;  // a record that cannot be read
    bool failLocate = false;
    LookupListCaseFold fold = LookupListCaseFold::ForCodePage(1251);

    explicit TMemTable(TComponent* owner) : TDataSet(owner) {}
    // The set is closed while these overrides still exist; once this destructor has finished,
    // virtual calls no longer reach this class.
    ~TMemTable() override { CloseForDestruction(); }

    void AddRows(int n) {
        for (int i = 0; i < n; ++i) {
            // Numbering goes on from the current size, so AddRows(3) followed by AddRows(2) yields
            // 0 to 4 without repeats.
            const int k = static_cast<int>(rows.size());
            rows.push_back({TFieldValue::FromInt(k), "Track " + std::to_string(k)});
        }
    }
    int Cursor() const { return m_cursor; }

protected:
    void InternalOpen(std::vector<TFieldDef>& out) override {
        out = defs;
        m_cursor = 0;
    }
    void InternalClose() noexcept override {}
    void InternalFirst() override { m_cursor = 0; }
    void InternalLast() override { m_cursor = std::max(0, Count() - 1); }
    int InternalMoveBy(int distance) override {
        if (failMoves) throw EDatabaseError("Cannot read the record");
        // With 10 rows and the cursor on 8, a distance of 5 lands on 9 and returns 1. In an empty
        // table both bounds are 0, so nothing moves.
        const int target = std::clamp(m_cursor + distance, 0, std::max(0, Count() - 1));
        const int moved = target - m_cursor;
        m_cursor = target;
        return moved;
    }
    void InternalFetch(int offset, int count, std::vector<TRecordData>& out, int& current) override {
        out.clear();
        current = -1;
        // The offset counts from the cursor: cursor 5, offset -2 and count 4 give rows 3 to 6,
        // with current at 2. A start before row 0 is raised to 0 but the count stays whole.
        const int start = std::clamp(m_cursor + offset, 0, Count());
        const int end = std::min(Count(), start + count);
        for (int i = start; i < end; ++i) {
            TRecordData r;
            r.values.resize(defs.size());
            r.displayTexts.resize(defs.size());
            r.values[0] = rows[i].nom;
            r.displayTexts[0] = std::to_string(rows[i].nom.i);
            r.values[1] = TFieldValue::FromText(rows[i].track);
            r.displayTexts[1] = rows[i].track;
            out.push_back(std::move(r));
            if (i == m_cursor) current = i - start;
        }
        fetched += end - start;
    }
    bool InternalLocate(const TField& field, const TFieldValue& value, TLocateOptions options) override {
        if (failLocate) throw EDatabaseError("Cannot read the record");
        for (int i = 0; i < Count(); ++i) {
            // Field 0 compares numbers whatever the options; otherwise the track is compared, by
            // case-folded prefix for a partial key and exactly without it.
            const bool match = field.Index() == 0
                                   ? rows[i].nom == value
                                   : ((options & loPartialKey) ? fold.StartsWith(rows[i].track, value.s)
                                                               : rows[i].track == value.s);
            if (match) {
                m_cursor = i;
                return true;
            }
        }
        return false;
    }

private:
    int Count() const { return static_cast<int>(rows.size()); }
    int m_cursor = 0;
};
