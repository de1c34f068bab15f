// Block cipher of password-protected tables and the password checksum it is keyed by.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dbe {

// The forward cipher on one 256-byte chunk, which the password checksum is made with.
void Encrypt256(uint8_t* chunk, uint8_t k0, uint8_t k1, uint8_t c, uint8_t d);

// Checksum of a password (raw bytes); 0 for an empty one.
uint32_t PasswordChecksum(const uint8_t* password, size_t length);

// Data and index blocks: `block` is the 1-based block number, `size` a multiple of 256.
void DecryptBlock(uint8_t* data, size_t size, uint32_t key, uint32_t block);

// Memo files: every 256-byte chunk of the file with the same parameters. `size` a multiple of 256.
void DecryptMemoChunks(uint8_t* data, size_t size, uint32_t key);

}  // namespace dbe
