// The frame of every exported call: the calling thread's error stack cleared, the handle found
// (or the call refused), the body run, and no exception let through the C boundary.
#pragma once
#include <exception>
#include <new>

#include "Errors.h"
#include "Handles.h"

namespace dbe {

template <class Body>
Status Guard(const char* function, Body&& body) noexcept {
    ClearErrors();
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return FailAtBoundary(DBE_E_OUT_OF_MEMORY, function, nullptr);
    } catch (const std::exception& e) {
        return FailAtBoundary(DBE_E_INTERNAL, function, e.what());
    } catch (...) {
        return FailAtBoundary(DBE_E_INTERNAL, function, nullptr);
    }
}

inline Status Started() {
    return g_engine.initCount > 0 ? Status{DBE_OK} : Fail(DBE_E_NOT_INITIALISED);
}

// As Guard, for calls on a handle: `body` gets the handle's object.
template <class Handle, class Body>
Status Guard(const char* function, Handle handle, Body&& body) noexcept {
    return Guard(function, [&]() -> Status {
        auto* object = Find(handle);
        if (!object) return g_engine.initCount > 0 ? Fail(DBE_E_INVALID_HANDLE) : Started();
        return body(*object);
    });
}

}  // namespace dbe
