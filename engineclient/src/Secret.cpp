#include "engineclient/Secret.h"

namespace engineclient {

void Wipe(void* p, std::size_t n) noexcept {
    // Stores through a volatile pointer are kept even when the memory is never read again.
    volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = 0;
}

void Wipe(std::string& s) noexcept {
    // Grown to its capacity first (no reallocation), so that every byte is within size().
    s.resize(s.capacity());
    Wipe(s.data(), s.size());
    s.clear();
}

}  // namespace engineclient
