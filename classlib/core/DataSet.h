// TDataSet: the navigation, record window, fields and notices common to every data set.
// A concrete data set (TTable) derives from it and implements the protected record-source
// interface (Internal*); everything else is here. The stored `Active` true is only remembered
// while the component is being read and takes effect in Loaded().
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Component.h"
#include "core/Field.h"

class TDataSource;
class TDataLink;

enum class TDataSetState { dsInactive,
                           dsBrowse };

// Locate options: loCaseInsensitive + loPartialKey finds the first text starting with the value.
enum TLocateOption : unsigned { loCaseInsensitive = 1u,
                                loPartialKey = 2u };
using TLocateOptions = unsigned;

// Column description made by the record source when it opens.
struct TFieldDef {
    std::string name;  // in the program's ANSI code page
    TFieldType type = TFieldType::ftUnknown;
    int size = 0;
};

class TDataSet : public TComponent {
public:
    explicit TDataSet(TComponent* owner);
    ~TDataSet() override;
    const char* ClassName() const override { return "TDataSet"; }
    const TPropertyTable* Properties() const override;

    bool Active() const { return m_state != TDataSetState::dsInactive; }
    void SetActive(bool active);  // remembered only while loading
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return m_state; }

    // Fields of the open data set, one per column, in table order.
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    TField* Fields(int index) const { return m_fields.at(index).get(); }
    TField* FindField(std::string_view name) const;    // case-insensitive; null when missing
    TField* FieldByName(std::string_view name) const;  // raises EDatabaseError when missing

    // Navigation. MoveBy stops at either end and returns the distance actually moved; Bof/Eof
    // are set when First/Last ran or a move ran into that end, and both are true when empty.
    void First();
    void Last();
    int MoveBy(int distance);
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return m_window.empty(); }

    // Makes the first record whose field matches the value current and shows it near the middle
    // of the window; false (nothing moves) when no record matches.
    bool Locate(std::string_view fieldName, const TFieldValue& value, TLocateOptions options = 0);

    // The record window (shared by all links; sized by the largest link's BufferCount).
    int WindowCount() const { return static_cast<int>(m_window.size()); }
    int WindowActive() const { return m_active; }
    const TRecordData& WindowRecord(int index) const { return m_window.at(index); }
    const TRecordData* CurrentRecord() const;

protected:
    // Record source, implemented by the concrete data set. The window logic only ever moves
    // its cursor relatively and fetches records around it.
    virtual void InternalOpen(std::vector<TFieldDef>& defs) = 0;  // opens; fills the columns
    virtual void InternalClose() noexcept = 0;
    virtual void InternalFirst() = 0;              // cursor on the first record (no-op when empty)
    virtual void InternalLast() = 0;               // cursor on the last record (no-op when empty)
    virtual int InternalMoveBy(int distance) = 0;  // clamped; returns the distance moved
    // Up to `count` consecutive records starting `offset` records from the current one,
    // clamped to the table; currentIndex receives the current record's index among them
    // (-1 when not among them). The cursor does not move. Empty table: no records.
    virtual void InternalFetch(int offset, int count, std::vector<TRecordData>& records,
                               int& currentIndex) = 0;
    // Positions the cursor on the first match; false leaves it where it was.
    virtual bool InternalLocate(const TField& field, const TFieldValue& value,
                                TLocateOptions options) = 0;

    void Loaded() override;
    // Concrete data sets call this first in their destructor: closes while the record source
    // still exists, swallowing errors.
    void CloseForDestruction() noexcept;

private:
    friend class TDataSource;
    friend class TDataLink;
    void OpenCursor();
    void CloseCursor() noexcept;
    void Resync(int desiredActive);
    void UpdateBufferCount();
    void UpdateBufferCountValue();
    void CheckActive() const;
    void AddSource(TDataSource* source);
    void RemoveSource(TDataSource* source);
    void NotifyActiveChanged();
    void NotifyChanged();
    void NotifyScrolled(int distance);

    TDataSetState m_state = TDataSetState::dsInactive;
    bool m_streamedActive = false;
    bool m_bof = true;
    bool m_eof = true;
    int m_bufferCount = 1;
    int m_active = 0;  // window index of the current record
    std::vector<TRecordData> m_window;
    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<TDataSource*> m_sources;
};
