// Reaching the core objects behind C handles: for the engine's own tests and benchmarks.
#pragma once
#include "Cursor.h"
#include "dbengine/dbengine.h"

namespace dbe {

// The cursor behind a live handle, or nullptr.
Cursor* CursorOf(dbe_cursor handle);

}  // namespace dbe
