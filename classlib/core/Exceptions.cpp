#include "core/Exceptions.h"

// Never inlined: its return address is the raise address (derived constructors are inlined).
__attribute__((noinline)) Exception::Exception(std::string message)
    : m_message(std::move(message)), m_raiseAddress(__builtin_return_address(0)) {}

Exception::~Exception() = default;
