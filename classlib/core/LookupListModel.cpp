#include "core/LookupListModel.h"

#include <algorithm>
#include <exception>

void LookupListModel::SetSource(LookupListSource* source) {
    m_source = source;
    m_tracking = false;
    if (m_source) m_source->SetBufferCount(m_rows);
}

int LookupListModel::FitHeight(int height, int lineHeight) {
    m_lineHeight = std::max(lineHeight, 1);
    // edge: a height below one row still shows one row
    const int rows = std::max((height - kBorder) / m_lineHeight, 1);
    if (rows != m_rows) {
        m_rows = rows;
        if (m_source) m_source->SetBufferCount(m_rows);
    }
    return m_rows * m_lineHeight + kBorder;
}

void LookupListModel::LinkActivated() {
    m_search.clear();
    if (!Active()) return;
    m_source->SetBufferCount(m_rows);
    if (m_key && m_source->LocateKey(*m_key)) return;
    m_source->First();
}

LookupScrollBar LookupListModel::ScrollBar() const {
    LookupScrollBar bar;
    // edge: exactly as many records as rows already shows the bar
    if (!Active() || m_source->RecordCount() < m_rows) return bar;
    bar.visible = true;
    bar.position = m_source->Bof() ? 0 : m_source->Eof() ? LookupScrollBar::kMax
                                                         : LookupScrollBar::kMax / 2;
    return bar;
}

LookupRow LookupListModel::Row(int row) const {
    LookupRow r;
    if (!Active() || row < 0 || row >= m_source->RecordCount()) return r;
    r.hasRecord = true;
    r.text = m_source->TextAt(row);
    r.selected = m_key && m_source->KeyAt(row) == *m_key;
    return r;
}

void LookupListModel::SelectCurrent() {
    if (m_source->RecordCount() > 0) m_key = m_source->KeyAt(m_source->ActiveRecord());
}

// The row that shows the selection: the current record when it carries the key (selecting makes
// a record current), else the first row with that key; -1 when it is out of view.
int LookupListModel::SelectedRow() const {
    if (!m_key || !Usable()) return -1;
    const int active = m_source->ActiveRecord();
    if (m_source->KeyAt(active) == *m_key) return active;
    const int count = m_source->RecordCount();
    for (int row = 0; row < count; ++row)
        if (m_source->KeyAt(row) == *m_key) return row;
    return -1;
}

bool LookupListModel::KeyDown(LookupNavKey key) {
    if (!Usable()) return false;
    int delta = 0;
    switch (key) {
    case LookupNavKey::Home:
        m_source->First();
        SelectCurrent();
        return true;
    case LookupNavKey::End:
        m_source->Last();
        SelectCurrent();
        return true;
    case LookupNavKey::Up:
    case LookupNavKey::Left: delta = -1; break;
    case LookupNavKey::Down:
    case LookupNavKey::Right: delta = 1; break;
    case LookupNavKey::PageUp: delta = 1 - m_rows; break;
    case LookupNavKey::PageDown: delta = m_rows - 1; break;
    }
    if (!m_key) {
        m_source->First();  // nothing selected: the first key selects, it does not move
    } else if (const int row = SelectedRow(); row < 0) {
        // scrolled out of view: bring it back near the middle, do not move it
        if (!m_source->LocateKey(*m_key)) m_source->First();
    } else if (const int distance = row - m_source->ActiveRecord() + delta; distance != 0) {
        m_source->MoveBy(distance);
    }
    SelectCurrent();
    return true;
}

bool LookupListModel::Char(unsigned char ch, int64_t nowMs) {
    if (ch == 8 || ch == 27) {  // Backspace, Escape
        m_search.clear();
        return false;
    }
    if (ch < 32 || !Active() || !m_source->TextIsString()) return false;
    if (nowMs - m_lastCharMs > kSearchPauseMs) m_search.clear();
    m_lastCharMs = nowMs;
    std::string attempt = m_search;
    attempt += static_cast<char>(ch);
    try {
        if (!m_source->LocatePrefix(attempt, m_fold)) return false;  // the letter is dropped
    } catch (const std::exception&) {
        return false;  // a failed search is not reported; the selection stays
    }
    m_search = std::move(attempt);
    SelectCurrent();
    return true;
}

bool LookupListModel::MouseDown(int y) {
    if (!Usable()) return false;
    m_tracking = true;
    // edge: a blank row below the last record selects the last record
    const int row = std::clamp(RowAt(y), 0, m_source->RecordCount() - 1);
    if (row != m_source->ActiveRecord()) m_source->MoveBy(row - m_source->ActiveRecord());
    SelectCurrent();
    return true;
}

bool LookupListModel::MouseMove(int y, int clientHeight) {
    if (!m_tracking || !Usable() || AutoScrollDirection(y, clientHeight) != 0) return false;
    const int row = std::min(RowAt(y), m_source->RecordCount() - 1);
    if (row == m_source->ActiveRecord() && m_key && m_source->KeyAt(row) == *m_key) return false;
    m_source->MoveBy(row - m_source->ActiveRecord());
    SelectCurrent();
    return true;
}

int LookupListModel::AutoScrollDirection(int y, int clientHeight) const {
    if (y < 0) return -1;
    if (y >= clientHeight) return 1;
    return 0;
}

bool LookupListModel::AutoScrollStep(int direction) {
    if (!m_tracking || !Usable() || direction == 0) return false;
    m_source->MoveBy(direction);
    SelectCurrent();
    return true;
}

// The scroll bar moves the current record just past the edge of the rows, which scrolls the
// buffered window; the selected key stays.
bool LookupListModel::Scroll(LookupScroll code, int thumbPosition) {
    if (!Usable()) return false;
    const int page = std::max(m_rows - 1, 1);
    if (code == LookupScroll::Thumb) {
        if (thumbPosition <= 0) code = LookupScroll::Top;
        else if (thumbPosition >= LookupScrollBar::kMax) code = LookupScroll::Bottom;
        else if (thumbPosition < LookupScrollBar::kMax / 2) code = LookupScroll::PageUp;
        else if (thumbPosition > LookupScrollBar::kMax / 2) code = LookupScroll::PageDown;
        else return false;
    }
    switch (code) {
    case LookupScroll::LineUp: return ScrollRows(-1);
    case LookupScroll::LineDown: return ScrollRows(1);
    case LookupScroll::PageUp: return ScrollRows(-page);
    case LookupScroll::PageDown: return ScrollRows(page);
    case LookupScroll::Top: m_source->First(); break;
    case LookupScroll::Bottom: m_source->Last(); break;
    case LookupScroll::Thumb: break;
    }
    return true;
}

// One move to the record `rows` beyond the near edge: the window shifts by that many rows and
// is read once, however far it goes.
bool LookupListModel::ScrollRows(int rows) {
    if (!Usable() || rows == 0) return false;
    const int active = m_source->ActiveRecord();
    const int count = m_source->RecordCount();
    if (rows > 0) m_source->MoveBy(count - active + rows - 1);
    else m_source->MoveBy(-active + rows);
    return true;
}

bool LookupListModel::Wheel(int delta, int linesPerNotch) {
    const int rows = m_wheel.Rows(delta, linesPerNotch, std::max(m_rows - 1, 1));
    return rows != 0 && ScrollRows(-rows);  // a positive delta turns away from the user: up
}
