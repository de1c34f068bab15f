// The calling thread's error stack behind dbe_error_count/dbe_error_get. Internal code fails
// with Fail(...) and returns the code; callers add context lines on the way out.
// The stack has a fixed capacity and never allocates, so that running out of memory can be
// reported like any other failure.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "dbengine/dbengine.h"

namespace dbe {

using Status = dbe_status;

constexpr size_t kMaxErrors = 16;  // further context lines are dropped

void ClearErrors();
size_t ErrorDepth();
// Drops entries pushed after `depth` (a failure that the caller recovered from).
void TruncateErrors(size_t depth);
// Entry `index` (0 = the failure itself), or nullptr past the end.
const dbe_error_entry* ErrorAt(size_t index);

// Pushes the failure entry, plus one context entry when `context` is not empty.
Status Fail(Status code, std::string_view context = {});
// Adds one context line under the current failure.
void AddContext(std::string_view context);
// Replaces whatever the stack holds with `code` and the context "Function: <function>[: what]",
// for an exception caught at the C boundary. Allocates nothing.
Status FailAtBoundary(Status code, const char* function, const char* what);

// Damage found in a table file: context names the block; debug builds add the engine line.
Status FailCorrupt(Status code, long block, int line, const char* what = nullptr);

}  // namespace dbe

#define DBE_CORRUPT(code, block) ::dbe::FailCorrupt((code), static_cast<long>(block), __LINE__)
#define DBE_CORRUPT_WHY(code, block, what) \
    ::dbe::FailCorrupt((code), static_cast<long>(block), __LINE__, (what))
