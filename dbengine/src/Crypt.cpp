/*
 * Scrambles and unscrambles data in 256-byte chunks, moving each byte and masking it with three
 * table bytes chosen by four small key values. Encrypt256 and Decrypt256 compute the same y and
 * mask for each x and only swap source and target, so a change to one must be made in the other.
 * PasswordChecksum uses the encrypting direction as a hash.
 */
#include "Crypt.h"

#include <cstring>

#include "CryptTables.h"

namespace dbe {

namespace {
using crypt::kTableA;
using crypt::kTableB;
using crypt::kTableC;

// One 256-byte chunk; y = C[x] - d permutes positions, three table bytes mask each one.
void Decrypt256(uint8_t* chunk, uint8_t k0, uint8_t k1, uint8_t c, uint8_t d) {
    // Positions are permuted, so writing in place without this copy would overwrite bytes still to
    // be read.
    uint8_t in[256];
    std::memcpy(in, chunk, 256);
    for (unsigned x = 0; x < 256; ++x) {
        uint8_t y = static_cast<uint8_t>(kTableC[x] - d);
        chunk[x] = in[y] ^ kTableA[(x + k0) & 0xFF] ^ kTableB[(y + k1) & 0xFF] ^
                   kTableC[(y + c) & 0xFF];
    }
}

}  // namespace

void Encrypt256(uint8_t* chunk, uint8_t k0, uint8_t k1, uint8_t c, uint8_t d) {
    uint8_t in[256];
    std::memcpy(in, chunk, 256);
    for (unsigned x = 0; x < 256; ++x) {
        uint8_t y = static_cast<uint8_t>(kTableC[x] - d);
        chunk[y] = in[x] ^ kTableA[(x + k0) & 0xFF] ^ kTableB[(y + k1) & 0xFF] ^
                   kTableC[(y + c) & 0xFF];
    }
}

uint32_t PasswordChecksum(const uint8_t* p, size_t n) {
    if (n == 0) return 0;
    uint8_t buf[256];
    for (size_t i = 0; i < 256; ++i) buf[i] = p[i % n];
    Encrypt256(buf, buf[0], buf[1], buf[2], buf[3]);
    uint32_t low = static_cast<uint32_t>(buf[0] | buf[1] << 8);

    uint8_t buf2[256];
    size_t head = n < 256 ? n : 256;
    std::memcpy(buf2, p, head);
    // Each further byte derives from the one n places earlier; input of 256 bytes or more skips
    // this loop.
    for (size_t i = head; i < 256; ++i)
        buf2[i] = static_cast<uint8_t>(kTableA[buf2[i - n]] ^ static_cast<uint8_t>(i));
    Encrypt256(buf2, buf2[0], buf2[20], buf2[40], buf2[255]);
    uint8_t x = 0, y = 0;
    for (size_t i = 0; i < 256; i += 2) {
        x ^= buf2[i];
        y ^= buf2[i + 1];
    }
    uint32_t high = static_cast<uint32_t>(y << 8 | x);
    // Keeps the result for a non-empty password from being 0, the value returned for an empty one.
    if (high == 0) high = 1;
    return high << 16 | low;
}

void DecryptBlock(uint8_t* data, size_t size, uint32_t key, uint32_t block) {
    // A tail shorter than 256 bytes stays as it is: of 1000 bytes, the last 232 are untouched.
    for (size_t j = 0; j + 256 <= size; j += 256)
        Decrypt256(data + j, key & 0xFF, (key >> 8) & 0xFF, static_cast<uint8_t>(j / 256),
                   static_cast<uint8_t>(block));
}

void DecryptMemoChunks(uint8_t* data, size_t size, uint32_t key) {
    uint8_t k0 = key & 0xFF, k1 = (key >> 8) & 0xFF;
    for (size_t j = 0; j + 256 <= size; j += 256)
        Decrypt256(data + j, k0, k1, static_cast<uint8_t>(k0 + 1), static_cast<uint8_t>(k1 + 1));
}

}  // namespace dbe
