/* Status codes of the table engine: one list, expanded into the enum, the names and the texts.
 * Codes are 16-bit. The high byte is the group:
 *   0x00 success, 0x01 engine/arguments, 0x02 files and access, 0x03 table format and damage,
 *   0x04 security, 0x05 cursor and navigation.
 * Texts are plain ASCII, our own wording, without a trailing full stop. */
#ifndef DBENGINE_STATUS_H
#define DBENGINE_STATUS_H

/* X(name, value, text) */
#define DBE_STATUS_LIST(X)                                                                                \
    X(DBE_OK, 0x0000, "Success")                                                                          \
    /* engine and arguments */                                                                            \
    X(DBE_E_NOT_INITIALISED, 0x0101, "The table engine has not been started")                             \
    X(DBE_E_INVALID_HANDLE, 0x0102, "Invalid handle")                                                     \
    X(DBE_E_INVALID_ARGUMENT, 0x0103, "Invalid argument")                                                 \
    X(DBE_E_OUT_OF_MEMORY, 0x0104, "Not enough memory")                                                   \
    X(DBE_E_BUFFER_TOO_SMALL, 0x0105, "The buffer is too small for the value")                            \
    X(DBE_E_VERSION_MISMATCH, 0x0106, "The table engine does not offer this interface version")           \
    X(DBE_E_INTERNAL, 0x0107, "Internal error in the table engine")                                       \
    X(DBE_E_NOT_SUPPORTED, 0x0108, "The table engine does not support this operation")                    \
    X(DBE_E_ENGINE_UNAVAILABLE, 0x0109, "The table engine library cannot be loaded")                      \
    /* files and access */                                                                                \
    X(DBE_E_NO_SUCH_TABLE, 0x0201, "The table does not exist")                                            \
    X(DBE_E_NO_SUCH_DIRECTORY, 0x0202, "The directory does not exist")                                    \
    X(DBE_E_NO_ACCESS, 0x0203, "Access to the table is denied")                                           \
    X(DBE_E_READ_ONLY, 0x0204, "The table can only be opened for reading")                                \
    X(DBE_E_LOCKED, 0x0205, "The table is held by another program")                                       \
    X(DBE_E_IO, 0x0206, "The table file cannot be read")                                                  \
    X(DBE_E_NO_MEMO_FILE, 0x0207, "The memo file of the table is missing")                                \
    X(DBE_E_IS_DIRECTORY, 0x0208, "The name belongs to a folder, not a table")                            \
    X(DBE_E_NOT_A_FILE, 0x0209, "The name belongs to a pipe or a device, not a table")                    \
    /* table format and damage */                                                                         \
    X(DBE_E_UNSUPPORTED_TYPE, 0x0301, "The table type is not supported")                                  \
    X(DBE_E_UNSUPPORTED_VERSION, 0x0302, "The table version is not supported")                            \
    X(DBE_E_DAMAGED_HEADER, 0x0310, "The table is damaged: bad header")                                   \
    X(DBE_E_DAMAGED_FIELDS, 0x0311, "The table is damaged: field descriptions do not add up")             \
    X(DBE_E_DAMAGED_BLOCK_NUMBER, 0x0312, "The table is damaged: block number out of range")              \
    X(DBE_E_DAMAGED_CHAIN_LOOP, 0x0313, "The table is damaged: loop in the block chain")                  \
    X(DBE_E_DAMAGED_TRUNCATED, 0x0314, "The table is damaged: the file is cut short")                     \
    X(DBE_E_DAMAGED_RECORD_COUNT, 0x0315, "The table is damaged: record count disagrees with the blocks") \
    X(DBE_E_DAMAGED_BLOCK, 0x0316, "The table is damaged: bad block header")                              \
    X(DBE_E_DAMAGED_MEMO, 0x0317, "The memo file of the table is damaged")                                \
    X(DBE_E_DAMAGED_INDEX, 0x0318, "The primary index of the table is damaged")                           \
    /* security */                                                                                        \
    X(DBE_E_INSUFFICIENT_RIGHTS, 0x0401, "Insufficient rights: the table needs a password")               \
    X(DBE_E_WRONG_PASSWORD, 0x0402, "Wrong password: none of the passwords given opens the table")        \
    /* cursor and navigation */                                                                           \
    X(DBE_E_EOF, 0x0502, "End of table")                                                                  \
    X(DBE_E_RECORD_NOT_FOUND, 0x0503, "Record not found")                                                 \
    X(DBE_E_NO_CURRENT_RECORD, 0x0504, "No current record")                                               \
    X(DBE_E_NO_SUCH_FIELD, 0x0505, "No such field")                                                       \
    X(DBE_E_TYPE_MISMATCH, 0x0506, "The value does not suit the field type")

/* True for every "the table is damaged" code (0x0310..0x031F). */
#define DBE_STATUS_IS_DAMAGED(code) (((code)&0xFFF0u) == 0x0310u)

#endif
