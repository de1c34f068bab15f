// The objects behind the C handles, and the table that turns a handle value into its object in
// constant time. A handle value holds a slot number and the slot's generation at the time the
// handle was made; closing bumps the generation, so a closed handle (even one whose slot has
// been reused since) and any value the engine never gave out are refused without touching
// freed memory. The generation has 16 bits (a handle is 32 bits in the 32-bit DLL): a slot whose
// generations are used up is retired instead of starting again, so no value is given out twice.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BulkRead.h"
#include "Cursor.h"
#include "dbengine/dbengine.h"

namespace dbe {

struct DatabaseObject;
struct CursorObject;

struct SessionObject {
    dbe_session handle = nullptr;
    // Memory only, wiped on removal. Held by pointer so that growing the list never leaves
    // unwiped copies behind in freed storage.
    std::vector<std::unique_ptr<std::string>> passwords;
    std::vector<DatabaseObject*> databases;
};

struct DatabaseObject {
    dbe_database handle = nullptr;
    SessionObject* session = nullptr;
    std::string directory;  // "" = current directory
    std::vector<CursorObject*> cursors;
};

struct CursorObject {
    dbe_cursor handle = nullptr;
    DatabaseObject* database = nullptr;
    std::unique_ptr<Cursor> cursor;
    bool readOnly = false;
    BulkReader bulk;
};

enum class HandleKind : uint8_t { None,
                                  Session,
                                  Database,
                                  Cursor };

class HandleTable {
public:
    // A new handle value for `object`. Throws std::bad_alloc when the table cannot grow.
    uintptr_t Add(HandleKind kind, void* object);
    // The object of a live handle of that kind, else nullptr.
    void* Find(uintptr_t handle, HandleKind kind) const {
        const uintptr_t index = handle & 0xFFFFu;
        if (index >= m_slots.size()) return nullptr;
        const Slot& s = m_slots[index];
        return s.kind == kind && s.generation == handle >> 16 ? s.object : nullptr;
    }
    // Frees a live handle's slot; any other value is ignored.
    void Remove(uintptr_t handle);

private:
    struct Slot {
        void* object = nullptr;
        uint32_t nextFree = 0;
        uint16_t generation = 1;  // never 0, so that no handle value is 0
        HandleKind kind = HandleKind::None;
    };
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    std::vector<Slot> m_slots;
    uint32_t m_free = kNone;
};

struct EngineState {
    int initCount = 0;
    HandleTable handles;
    std::vector<SessionObject*> sessions;
};

inline EngineState g_engine;

inline uintptr_t HandleValue(const void* h) { return reinterpret_cast<uintptr_t>(h); }
inline SessionObject* Find(dbe_session h) {
    return static_cast<SessionObject*>(g_engine.handles.Find(HandleValue(h), HandleKind::Session));
}
inline DatabaseObject* Find(dbe_database h) {
    return static_cast<DatabaseObject*>(g_engine.handles.Find(HandleValue(h), HandleKind::Database));
}
inline CursorObject* Find(dbe_cursor h) {
    return static_cast<CursorObject*>(g_engine.handles.Find(HandleValue(h), HandleKind::Cursor));
}

// Closing: each takes its children with it and frees the handle. None throws.
void CloseCursor(CursorObject* c) noexcept;
void CloseDatabase(DatabaseObject* db) noexcept;
void CloseSession(SessionObject* s) noexcept;

// Overwrites a password's bytes before its storage is released.
void Wipe(std::string& s) noexcept;

}  // namespace dbe
