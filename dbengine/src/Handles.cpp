/*
 * Gives out and withdraws handle values, and takes down the tree of sessions, databases and
 * cursors behind them. Closing runs from the leaves up, since a child reaches its parent's list
 * through a pointer. Each object leaves that list and the handle table before it is deleted.
 */
#include "Handles.h"

#include <algorithm>
#include <new>

namespace dbe {

uintptr_t HandleTable::Add(HandleKind kind, void* object) {
    uint32_t index = m_free;
    if (index == kNone) {
        // An index must fit the low 16 bits of a handle, so 65536 slots is the limit.
        if (m_slots.size() > 0xFFFFu) throw std::bad_alloc();
        m_slots.emplace_back();
        index = static_cast<uint32_t>(m_slots.size() - 1);
    } else {
        m_free = m_slots[index].nextFree;
    }
    Slot& s = m_slots[index];
    s.kind = kind;
    s.object = object;
    // Slot 2 in generation 1 gives 0x10002.
    return static_cast<uintptr_t>(s.generation) << 16 | index;
}

void HandleTable::Remove(uintptr_t handle) {
    const uint32_t index = static_cast<uint32_t>(handle & 0xFFFFu);
    if (index >= m_slots.size()) return;
    Slot& s = m_slots[index];
    // A second Remove of an old handle stops here instead of freeing the slot's new owner.
    if (s.kind == HandleKind::None || s.generation != handle >> 16) return;
    s.kind = HandleKind::None;
    s.object = nullptr;
    if (s.generation == 0xFFFFu) return;  // used up: retired, never on the free list again
    ++s.generation;
    s.nextFree = m_free;
    m_free = index;
}

namespace {

template <class T>
void Unlink(std::vector<T*>& list, T* item) noexcept {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

void Wipe(std::string& s) noexcept {
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

void CloseCursor(CursorObject* c) noexcept {
    Unlink(c->database->cursors, c);
    g_engine.handles.Remove(HandleValue(c->handle));
    delete c;
}

// The loop ends because CloseCursor takes its cursor out of this list.
void CloseDatabase(DatabaseObject* db) noexcept {
    while (!db->cursors.empty()) CloseCursor(db->cursors.back());
    Unlink(db->session->databases, db);
    g_engine.handles.Remove(HandleValue(db->handle));
    delete db;
}

void CloseSession(SessionObject* s) noexcept {
    while (!s->databases.empty()) CloseDatabase(s->databases.back());
    for (auto& pw : s->passwords) Wipe(*pw);
    Unlink(g_engine.sessions, s);
    g_engine.handles.Remove(HandleValue(s->handle));
    delete s;
}

}  // namespace dbe
