// Secrets (table passwords) in client memory: one wipe for every copy.
#pragma once

#include <cstddef>
#include <string>

namespace engineclient {

// Overwrites `n` bytes at `p` with zeros in a way the compiler does not drop as a dead store.
void Wipe(void* p, std::size_t n) noexcept;
// Overwrites the string's whole buffer, past size() up to capacity() (an edited string can
// leave bytes there), and empties it.
void Wipe(std::string& s) noexcept;

}  // namespace engineclient
