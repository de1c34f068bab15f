// Encrypting as a password-protected table is stored: only for writing test tables. Not part
// of the engine, which only reads (built into dbengine_encrypt, never into the DLL).
#pragma once
#include <cstddef>
#include <cstdint>

namespace dbe {

// Data and index blocks: `block` is the 1-based block number, `size` a multiple of 256.
void EncryptBlock(uint8_t* data, size_t size, uint32_t key, uint32_t block);

// Memo files: every 256-byte chunk of the file with the same parameters. `size` a multiple of 256.
void EncryptMemoChunks(uint8_t* data, size_t size, uint32_t key);

}  // namespace dbe
