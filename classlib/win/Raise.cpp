// Records the raise address of every C++ throw. Linked with --wrap=__cxa_throw, every throw
// statement calls this first; the address after the call is the throwing code, which the
// start-up error box reports relative to its module.
#include <typeinfo>

#include "core/Exceptions.h"

extern "C" {
[[noreturn]] void __real___cxa_throw(void* object, std::type_info* type, void (*destructor)(void*));

[[noreturn]] void __wrap___cxa_throw(void* object, std::type_info* type, void (*destructor)(void*)) {
    void* where = __builtin_return_address(0);
    void* adjusted = object;
    // Matches like a catch clause would, so any class derived from Exception is found.
    if (type && typeid(Exception).__do_catch(type, &adjusted, 1))
        static_cast<Exception*>(adjusted)->SetRaiseAddress(where);
    __real___cxa_throw(object, type, destructor);
}
}
