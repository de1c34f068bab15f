// The calling thread's error stack behind dbe_error_count/dbe_error_get. Internal code fails
// with Fail(...) and returns the code; callers add context lines on the way out.
#pragma once
#include <string>
#include <vector>

#include "dbengine/dbengine.h"

namespace dbe {

using Status = dbe_status;

void ClearErrors();
size_t ErrorDepth();
// Drops entries pushed after `depth` (a failure that the caller recovered from).
void TruncateErrors(size_t depth);
const std::vector<dbe_error_entry>& Errors();

// Pushes the failure entry, plus one context entry when `context` is not empty.
Status Fail(Status code, const std::string& context = {});
// Adds one context line under the current failure.
void AddContext(const std::string& context);

// Damage found in a table file: context names the block; debug builds add the engine line.
Status FailCorrupt(Status code, long block, int line, const char* what = nullptr);

}  // namespace dbe

#define DBE_CORRUPT(code, block) ::dbe::FailCorrupt((code), static_cast<long>(block), __LINE__)
#define DBE_CORRUPT_WHY(code, block, what) \
    ::dbe::FailCorrupt((code), static_cast<long>(block), __LINE__, (what))

#ifdef DBE_DEBUGLOG
#include <cstdio>
#define DBE_TRACE(...) (std::fprintf(stderr, "dbe: " __VA_ARGS__), std::fputc('\n', stderr))
#else
#define DBE_TRACE(...) ((void)0)
#endif
