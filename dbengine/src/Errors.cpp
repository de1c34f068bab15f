#include "Errors.h"

#include <cstdio>
#include <cstring>

namespace dbe {

namespace {
thread_local std::vector<dbe_error_entry> t_errors;

void Push(Status code, const std::string& context) {
    dbe_error_entry e{};
    e.code = code;
    std::snprintf(e.text, sizeof e.text, "%s", dbe_status_text(code));
    std::snprintf(e.context, sizeof e.context, "%s", context.c_str());
    t_errors.push_back(e);
}
}  // namespace

void ClearErrors() { t_errors.clear(); }
size_t ErrorDepth() { return t_errors.size(); }
void TruncateErrors(size_t depth) {
    if (depth < t_errors.size()) t_errors.resize(depth);
}
const std::vector<dbe_error_entry>& Errors() { return t_errors; }

Status Fail(Status code, const std::string& context) {
    // The first failure heads the stack; a later one (while unwinding) only adds its line.
    if (t_errors.empty()) Push(code, {});
    if (!context.empty()) Push(code, context);
    return code;
}

void AddContext(const std::string& context) {
    if (t_errors.empty() || context.empty()) return;
    Push(t_errors.front().code, context);
}

Status FailCorrupt(Status code, long block, int line, const char* what) {
    std::string ctx;
    if (block > 0) ctx = "Block: " + std::to_string(block);
    if (what) ctx += (ctx.empty() ? "" : ", ") + std::string(what);
#ifndef NDEBUG
    ctx += (ctx.empty() ? "" : " ") + std::string("(engine line ") + std::to_string(line) + ")";
#else
    (void)line;
#endif
    return Fail(code, ctx);
}

}  // namespace dbe
