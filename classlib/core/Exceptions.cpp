#include "core/Exceptions.h"

// Not inlined on purpose: the return address is the constructing code, used as the raise
// address when no throw hook recorded a better one.
__attribute__((noinline)) Exception::Exception(std::string message)
    : m_message(std::move(message)), m_raiseAddress(__builtin_return_address(0)) {}

Exception::~Exception() = default;

EDBEngineError::EDBEngineError(std::string message, std::vector<Entry> entries)
    : EDatabaseError(std::move(message)), m_entries(std::move(entries)) {
    if (!m_entries.empty())
        m_errorCode = m_entries.front().errorCode;
}
