/*
 * Copies the engine's error entries into strings of their own and turns them into the text a user
 * sees. MessageLines and FailureCode work from the vector TakeErrorStack returns, and ErrorMessage
 * joins their result. No state is kept here, so a copied stack can be formatted after further
 * engine calls.
 */
#include "engineclient/ErrorStack.h"

#include <algorithm>
#include <cstring>

namespace engineclient {

namespace {

// Appends the low 16 bits of `code` as four hex digits.
void Hex4(std::string& out, unsigned code, bool upper) {
    // The shifts 12, 8, 4 and 0 take the highest digit first and keep leading zeros: 0x2A gives
    // "002a".
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(code >> shift) & 0xFu];
}

// Debug builds of the engine end a damage context with "(engine line N)": a detail for the
// engine's developers, not for a user's message.
void DropEngineLine(std::string& context) {
    static const char kMark[] = "(engine line ";
    // An empty context has no mark, so back() is not reached for it.
    const std::size_t at = context.rfind(kMark);
    if (at == std::string::npos || context.back() != ')')
        return;
    // sizeof counts the NUL too, hence the minus one: `digits` is the index just past the mark.
    const std::size_t digits = at + sizeof kMark - 1;
    // At least one digit is required, so "(engine line )" stays as it is.
    if (digits + 1 >= context.size() ||
        !std::all_of(context.begin() + static_cast<std::ptrdiff_t>(digits), context.end() - 1,
                     [](char c) { return c >= '0' && c <= '9'; }))
        return;
    std::size_t end = at;
    while (end > 0 && context[end - 1] == ' ')
        --end;
    context.erase(end);
}

// Stops at the capacity when the array holds no NUL, so a completely filled entry is not read past
// its end.
std::string Bounded(const char* text, std::size_t capacity) {
    return std::string(text, strnlen(text, capacity));
}

}  // namespace

std::vector<ErrorLine> TakeErrorStack(const dbe_api& api) {
    std::vector<ErrorLine> stack;
    const uint16_t n = api.error_count();
    for (uint16_t i = 0; i < n; ++i) {
        dbe_error_entry e{};
        // An entry that cannot be fetched ends the copy; those before it are kept.
        if (api.error_get(i, &e) != DBE_OK)
            break;
        ErrorLine line{e.code, Bounded(e.text, sizeof e.text), Bounded(e.context, sizeof e.context)};
        DropEngineLine(line.context);
        stack.push_back(std::move(line));
    }
    return stack;
}

dbe_status FailureCode(dbe_status status, const std::vector<ErrorLine>& stack) {
    return !stack.empty() && stack.front().code ? stack.front().code : status;
}

std::vector<std::string> MessageLines(dbe_status status, const std::vector<ErrorLine>& stack) {
    std::vector<std::string> out;
    auto add = [&out](const std::string& line) {
        if (!line.empty() && std::find(out.begin(), out.end(), line) == out.end())
            out.push_back(line);
    };
    // Goes in first, so the number leads even when later entries do have text.
    if (stack.empty() || stack.front().text.empty()) {
        std::string line = "BDE error $";
        Hex4(line, FailureCode(status, stack), false);
        out.push_back(std::move(line));
    }
    for (const ErrorLine& l : stack) {
        add(l.text);
        add(l.context);
    }
    return out;
}

std::string JoinLines(const std::vector<std::string>& lines, const char* separator) {
    std::string joined;
    for (const std::string& l : lines) {
        if (!joined.empty())
            joined += separator;
        joined += l;
    }
    return joined;
}

std::string ErrorMessage(dbe_status status, const std::vector<ErrorLine>& stack) {
    return JoinLines(MessageLines(status, stack), "\r\n");
}

std::string InitErrorMessage(dbe_status status) {
    std::string message = "An error occurred while the database engine was being initialised (error $";
    Hex4(message, status, true);
    message += ')';
    return message;
}

}  // namespace engineclient
