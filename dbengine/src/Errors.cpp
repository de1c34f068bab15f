#include "Errors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace dbe {

namespace {

// Plain data, so that the thread's stack needs no construction and no heap.
struct ErrorStack {
    dbe_error_entry entries[kMaxErrors];
    size_t count;
};
thread_local ErrorStack t_stack;

// Copies as much of `text` as fits, NUL-terminated.
template <size_t N>
size_t Put(char (&dst)[N], size_t at, std::string_view text) {
    size_t n = at < N - 1 ? std::min(text.size(), N - 1 - at) : 0;
    if (n) std::memcpy(dst + at, text.data(), n);
    dst[at + n] = 0;
    return at + n;
}

void Push(Status code, std::string_view context) {
    if (t_stack.count == kMaxErrors) return;
    dbe_error_entry& e = t_stack.entries[t_stack.count++];
    e.code = code;
    e.reserved = 0;
    Put(e.text, 0, dbe_status_text(code));
    Put(e.context, 0, context);
}

}  // namespace

void ClearErrors() { t_stack.count = 0; }
size_t ErrorDepth() { return t_stack.count; }
void TruncateErrors(size_t depth) {
    if (depth < t_stack.count) t_stack.count = depth;
}
const dbe_error_entry* ErrorAt(size_t index) {
    return index < t_stack.count ? &t_stack.entries[index] : nullptr;
}

Status Fail(Status code, std::string_view context) {
    // The first failure heads the stack; a later one (while unwinding) only adds its line.
    if (t_stack.count == 0) Push(code, {});
    if (!context.empty()) Push(code, context);
    return code;
}

void AddContext(std::string_view context) {
    if (t_stack.count == 0 || context.empty()) return;
    Push(t_stack.entries[0].code, context);
}

Status FailAtBoundary(Status code, const char* function, const char* what) {
    t_stack.count = 0;
    Push(code, {});
    dbe_error_entry& e = t_stack.entries[t_stack.count++];
    e = t_stack.entries[0];
    size_t at = Put(e.context, 0, "Function: ");
    at = Put(e.context, at, function);
    if (what && *what) Put(e.context, Put(e.context, at, ": "), what);
    return code;
}

Status FailCorrupt(Status code, long block, int line, const char* what) {
    // Formatted in place: damage met while memory runs short still reads as damage.
    char blockPart[32] = "";
    if (block > 0) std::snprintf(blockPart, sizeof blockPart, "Block: %ld", block);
    const char* sep = block > 0 && what ? ", " : "";
    char ctx[DBE_ERROR_CONTEXT_MAX];
#ifndef NDEBUG
    std::snprintf(ctx, sizeof ctx, "%s%s%s%s(engine line %d)", blockPart, sep, what ? what : "",
                  block > 0 || what ? " " : "", line);
#else
    (void)line;
    std::snprintf(ctx, sizeof ctx, "%s%s%s", blockPart, sep, what ? what : "");
#endif
    return Fail(code, ctx);
}

}  // namespace dbe
