/*
 * Keeps a window of records around the cursor of a concrete record source and tells the attached
 * data sources when it changes. Navigation moves the source's cursor first, then either shifts
 * m_active inside the window or refills it through Resync, and notifies last. The cursor and
 * m_window[m_active] must stand for the same record, since later moves are relative to both. The
 * window's size comes from the largest buffer count among the links.
 */
#include "core/DataSet.h"

#include <algorithm>

#include "core/ClassRegistry.h"
#include "core/DataLink.h"
#include "core/DataSource.h"
#include "core/Exceptions.h"
#include "core/Strings.h"

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
    // The concrete class has closed already (CloseForDestruction); the sources lose us.
    std::vector<TDataSource*> sources = m_sources;
    // Emptied before the calls, with the loop running on a copy, so a source that detaches itself
    // meanwhile does not disturb the walk.
    m_sources.clear();
    for (TDataSource* s : sources)
        s->DataSetDestroying();
}

const TPropertyTable* TDataSet::Properties() const {
    static const TPropertyTable table =
        TPropertyTable::Of<TDataSet>(TComponent::Properties()).Prop("Active", &TDataSet::SetActive);
    return &table;
}

void TDataSet::SetActive(bool active) {
    if (InState(csLoading)) {
        // Opening waits for the end of loading, when references are in place.
        m_streamedActive = active;
        return;
    }
    if (active == Active())
        return;
    if (active) {
        // The state changes only after OpenCursor succeeds, so a failed open leaves the data set
        // inactive and sends no notice.
        OpenCursor();
        m_state = TDataSetState::dsBrowse;
        // The links link their fields now; an error there leaves the data set open.
        NotifyActiveChanged();
    } else {
        CloseCursor();
        m_state = TDataSetState::dsInactive;
        NotifyActiveChanged();
    }
}

void TDataSet::Loaded() {
    // Must come first: it clears csLoading, without which SetActive would merely remember the
    // request again.
    TComponent::Loaded();
    if (m_streamedActive) {
        m_streamedActive = false;
        SetActive(true);
    }
}

// InternalClose is pure virtual here, so this has to run while the concrete class still exists. If
// a notice throws, the cursor is closed a second time, so InternalClose must accept repeated
// calls.
void TDataSet::CloseForDestruction() noexcept {
    if (!Active())
        return;
    try {
        SetActive(false);
    } catch (...) {
        CloseCursor();
        m_state = TDataSetState::dsInactive;
    }
}

// The order matters: the columns come from InternalOpen, and Resync needs the buffer count worked
// out first. InternalClose also runs after a failed InternalOpen, so it has to cope with a
// half-opened source.
void TDataSet::OpenCursor() {
    std::vector<TFieldDef> defs;
    try {
        InternalOpen(defs);
        m_fields.clear();
        for (std::size_t i = 0; i < defs.size(); ++i)
            m_fields.push_back(std::make_unique<TField>(this, static_cast<int>(i) + 1,
                                                        defs[i].name, defs[i].type,
                                                        defs[i].size));
        UpdateBufferCountValue();
        InternalFirst();
        Resync(0);
        m_bof = true;
        m_eof = m_window.empty();
    } catch (...) {
        CloseCursor();
        throw;
    }
}

void TDataSet::CloseCursor() noexcept {
    InternalClose();
    m_window.clear();
    m_fields.clear();
    m_active = 0;
    m_bof = m_eof = true;
}

// If two columns have the same name apart from case, the first one wins.
TField* TDataSet::FindField(std::string_view name) const {
    for (const auto& f : m_fields)
        if (SameText(f->FieldName(), name))
            return f.get();
    return nullptr;
}

TField* TDataSet::FieldByName(std::string_view name) const {
    TField* f = FindField(name);
    if (!f) {
        std::string msg = "Field '" + std::string(name) + "' not found";
        if (!Name().empty())
            msg = Name() + ": " + msg;
        throw EDatabaseError(msg);
    }
    return f;
}

// The pointer leads into m_window and is valid only until the next refill or close.
const TRecordData* TDataSet::CurrentRecord() const {
    if (m_window.empty())
        return nullptr;
    return &m_window[m_active];
}

void TDataSet::CheckActive() const {
    if (!Active())
        throw EDatabaseError((Name().empty() ? std::string() : Name() + ": ") +
                             "Cannot perform this operation on a closed dataset");
}

// Refills the window so that the current record sits at index desiredActive, or as near to it
// as the table's ends allow; the window is full whenever the table holds enough records.
void TDataSet::Resync(int desiredActive) {
    desiredActive = std::clamp(desiredActive, 0, m_bufferCount - 1);
    std::vector<TRecordData> records;
    int current = -1;
    InternalFetch(-desiredActive, m_bufferCount, records, current);
    // With 5 rows, desiredActive 2 and the cursor on the last of 10 records, the first fetch
    // yields 3 records. The shortfall of 2 moves the start from -2 to -4, giving the last five
    // with the current one at index 4. A current index below desiredActive means the start was
    // already reached, so no second fetch is made.
    if (static_cast<int>(records.size()) < m_bufferCount && current == desiredActive &&
        !records.empty()) {
        // edge: too few records after the current one; take more from before it
        const int shortfall = m_bufferCount - static_cast<int>(records.size());
        records.clear();
        InternalFetch(-(desiredActive + shortfall), m_bufferCount, records, current);
    }
    // Assigned only after the fetches, so an exception leaves the old window and m_active intact;
    // MoveBy relies on this.
    m_window = std::move(records);
    m_active = m_window.empty() ? 0 : std::max(0, current);
}

void TDataSet::First() {
    CheckActive();
    InternalFirst();
    Resync(0);
    m_bof = true;
    m_eof = m_window.empty();
    NotifyChanged();
}

void TDataSet::Last() {
    CheckActive();
    InternalLast();
    // Asks for the last row of the window, so the records before the final one fill the rest.
    Resync(m_bufferCount - 1);
    m_eof = true;
    m_bof = m_window.empty();
    NotifyChanged();
}

int TDataSet::MoveBy(int distance) {
    CheckActive();
    if (distance == 0 || m_window.empty())
        return 0;
    const int moved = InternalMoveBy(distance);
    const bool oldBof = m_bof, oldEof = m_eof;
    // Asking for 10 and moving 4 sets m_eof and clears m_bof. Next on the last record moves 0:
    // m_eof becomes true, but no notice is sent.
    if (moved != distance) {
        // ran into an end
        if (distance > 0)
            m_eof = true;
        else
            m_bof = true;
    }
    if (moved > 0)
        m_bof = false;
    if (moved < 0)
        m_eof = false;
    if (moved == 0)
        return 0;
    const int target = m_active + moved;
    const int count = static_cast<int>(m_window.size());
    // The target row is already buffered, so nothing is fetched and the window's shift is 0.
    if (target >= 0 && target < count) {
        m_active = target;
        NotifyScrolled(0);
        return moved;
    }
    // The current record left the window: shift it so the record stands at the near edge.
    const int shift = target >= count ? target - (count - 1) : target;
    try {
        Resync(target >= count ? m_bufferCount - 1 : 0);
    } catch (...) {
        // The records could not be read: put the cursor back where the window says it is.
        m_bof = oldBof;
        m_eof = oldEof;
        try {
            // A second failure is swallowed so that the caller gets the original exception.
            InternalMoveBy(-moved);
        } catch (...) {
        }
        throw;
    }
    NotifyScrolled(shift);
    return moved;
}

bool TDataSet::Locate(std::string_view fieldName, const TFieldValue& value,
                      TLocateOptions options) {
    CheckActive();
    TField* field = FieldByName(fieldName);
    if (!InternalLocate(*field, value, options))
        return false;
    Resync(m_bufferCount / 2);
    // Both flags are cleared even if the match is the first or last record; a later move that runs
    // into the end sets them again.
    m_bof = false;
    m_eof = false;
    NotifyChanged();
    return true;
}

// Stays at 1 when there are no links, so the window can always hold the current record.
void TDataSet::UpdateBufferCountValue() {
    int count = 1;
    for (TDataSource* s : m_sources)
        for (TDataLink* l : s->DataLinks())
            count = std::max(count, l->BufferCount());
    m_bufferCount = count;
}

void TDataSet::UpdateBufferCount() {
    const int old = m_bufferCount;
    UpdateBufferCountValue();
    // While closed, just the number is kept, and OpenCursor works it out anew. When a window of 10
    // with m_active 7 shrinks to 5, the current record goes to index 4.
    if (old == m_bufferCount || !Active() || m_window.empty())
        return;
    // Keep the current record where it was in the window when it still fits.
    Resync(std::min(m_active, m_bufferCount - 1));
    NotifyChanged();
}

// A source brings its links along, so the window may have to grow even though no link changed its
// own count.
void TDataSet::AddSource(TDataSource* source) {
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        m_sources.push_back(source);
    UpdateBufferCount();
}

void TDataSet::RemoveSource(TDataSource* source) {
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
    UpdateBufferCount();
}

// This and the two notices below walk a copy, because a called source may add or remove sources.
void TDataSet::NotifyActiveChanged() {
    std::vector<TDataSource*> sources = m_sources;
    for (TDataSource* s : sources)
        s->DataSetActiveChanged();
}

void TDataSet::NotifyChanged() {
    std::vector<TDataSource*> sources = m_sources;
    for (TDataSource* s : sources)
        s->DataSetChanged();
}

void TDataSet::NotifyScrolled(int distance) {
    std::vector<TDataSource*> sources = m_sources;
    for (TDataSource* s : sources)
        s->DataSetScrolled(distance);
}
