/*
 * Encrypts data in place, 256 bytes at a time, keyed by the low two bytes of `key`.
 */
#include "Encrypt.h"

#include "Crypt.h"

namespace dbe {

void EncryptBlock(uint8_t* data, size_t size, uint32_t key, uint32_t block) {
    // A tail shorter than 256 bytes is left as it is.
    for (size_t j = 0; j + 256 <= size; j += 256)
        Encrypt256(data + j, key & 0xFF, (key >> 8) & 0xFF, static_cast<uint8_t>(j / 256),
                   static_cast<uint8_t>(block));
}

void EncryptMemoChunks(uint8_t* data, size_t size, uint32_t key) {
    uint8_t k0 = key & 0xFF, k1 = (key >> 8) & 0xFF;
    for (size_t j = 0; j + 256 <= size; j += 256)
        Encrypt256(data + j, k0, k1, static_cast<uint8_t>(k0 + 1), static_cast<uint8_t>(k1 + 1));
}

}  // namespace dbe
