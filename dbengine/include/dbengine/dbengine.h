/* The declarations keep their hand-made layout. */
/* clang-format off */
/* dbengine: a read-only table engine with a C interface.
 *
 * The same header serves two uses:
 *  - linked statically (native builds, tests): just include it and call the functions;
 *  - loaded at run time from dbengine.dll (32-bit Windows): LoadLibraryA("dbengine.dll"), then
 *    GetProcAddress(h, "dbe_get_api") and call it for the whole function table (struct dbe_api),
 *    or GetProcAddress each function by its plain name. Exports are undecorated.
 *
 * Calling convention: every function is DBE_CALL, which is __cdecl on 32-bit Windows (and the
 * platform default elsewhere). The *_fn pointer types below carry it.
 *
 * Conventions:
 *  - Every function that can fail returns dbe_status (uint16_t, see status.h). DBE_OK is 0.
 *  - A call that fails leaves one or more entries on the calling thread's error stack: entry 0
 *    holds the failure's code and text, further entries hold context (the file concerned, the
 *    block number, ...). Each API call clears the stack when it starts, except the error-stack
 *    readers themselves (dbe_error_count, dbe_error_get) and dbe_status_text.
 *  - Handles are opaque pointers. A handle that is not live is answered with DBE_E_INVALID_HANDLE.
 *  - Text is bytes. Record text and field names are in the table's code page (dbe_table_info's
 *    code_page); the caller converts them to its own. File names are passed through unchanged
 *    (the ANSI code page on Windows, bytes on POSIX).
 *  - The engine never writes a table file or its companions and keeps no lock files.
 *  - Not thread-safe: use one thread, or serialise calls.
 */
#ifndef DBENGINE_DBENGINE_H
#define DBENGINE_DBENGINE_H

#include <stddef.h>
#include <stdint.h>

#include "status.h"

#if defined(_WIN32)
#  define DBE_CALL __cdecl
#  if defined(DBE_BUILDING_DLL)
#    define DBE_API __declspec(dllexport)
#  else
#    define DBE_API
#  endif
#else
#  define DBE_CALL
#  if defined(DBE_BUILDING_DLL)
#    define DBE_API __attribute__((visibility("default")))
#  else
#    define DBE_API
#  endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Bumped when the function table or a struct changes incompatibly; additions at the end of
 * struct dbe_api keep the version. */
#define DBE_API_VERSION 2u

typedef uint16_t dbe_status;

enum dbe_status_code {
#define DBE_X_ENUM(name, value, text) name = value,
    DBE_STATUS_LIST(DBE_X_ENUM)
#undef DBE_X_ENUM
};

typedef struct dbe_session_s* dbe_session;
typedef struct dbe_database_s* dbe_database;
typedef struct dbe_cursor_s* dbe_cursor;

/* ---- Error stack ---------------------------------------------------------------------- */

#define DBE_ERROR_TEXT_MAX 128
#define DBE_ERROR_CONTEXT_MAX 300

typedef struct dbe_error_entry {
    dbe_status code;                       /* status code of this entry */
    uint16_t reserved;
    char text[DBE_ERROR_TEXT_MAX];         /* the code's text, NUL-terminated */
    char context[DBE_ERROR_CONTEXT_MAX];   /* one context line ("File: /x/PL.DB"), or empty */
} dbe_error_entry;

/* Number of entries on the calling thread's error stack (0 after a successful call). */
DBE_API uint16_t DBE_CALL dbe_error_count(void);
/* Copies entry `index` (0 = the failure itself) to *out. DBE_E_INVALID_ARGUMENT past the end. */
DBE_API dbe_status DBE_CALL dbe_error_get(uint16_t index, dbe_error_entry* out);
/* Our text for a status code; a generic text for unknown codes. Never NULL; static storage. */
DBE_API const char* DBE_CALL dbe_status_text(dbe_status code);

/* ---- Engine and sessions -------------------------------------------------------------- */

/* Starts the engine. `api_version` must be DBE_API_VERSION. Counted: each successful call
 * needs one dbe_exit. */
DBE_API dbe_status DBE_CALL dbe_init(uint32_t api_version);
/* Stops the engine when the count drops to zero: closes every session (and so every database
 * and cursor) and wipes the passwords. */
DBE_API dbe_status DBE_CALL dbe_exit(void);

/* Starts a session. A program normally starts one (its default session) and keeps it. */
DBE_API dbe_status DBE_CALL dbe_session_open(dbe_session* out);
/* Ends a session: closes its databases and cursors, wipes its passwords from memory. */
DBE_API dbe_status DBE_CALL dbe_session_close(dbe_session session);
/* The longest password the engine takes, in bytes; a longer one cannot open any table. */
#define DBE_PASSWORD_MAX 255
/* Adds a password to the session's list (bytes in the caller's ANSI code page, 1..DBE_PASSWORD_MAX
 * bytes, case-sensitive). Passwords stay in memory only and are never logged. Adding one that is
 * already there is not an error. */
DBE_API dbe_status DBE_CALL dbe_session_add_password(dbe_session session, const char* password);
/* Removes one password (DBE_OK also when it was not there). */
DBE_API dbe_status DBE_CALL dbe_session_remove_password(dbe_session session, const char* password);
/* Removes every password of the session, wiping them. */
DBE_API dbe_status DBE_CALL dbe_session_clear_passwords(dbe_session session);

/* ---- Databases ------------------------------------------------------------------------ */

/* Opens a database in the session. `name` NULL or "" opens the standard database: a plain
 * directory, the process's current directory until dbe_database_set_directory says otherwise.
 * Named databases (aliases) do not exist in this engine: any other name gives
 * DBE_E_NOT_SUPPORTED. `flags` is reserved, pass 0. */
DBE_API dbe_status DBE_CALL dbe_database_open(dbe_session session, const char* name, uint32_t flags,
                                              dbe_database* out);
/* Sets the directory that bare table names resolve against. NULL or "" = the process's
 * current directory, looked up at each table open. */
DBE_API dbe_status DBE_CALL dbe_database_set_directory(dbe_database db, const char* directory);
/* Closes the database and its cursors. */
DBE_API dbe_status DBE_CALL dbe_database_close(dbe_database db);

/* ---- Tables and cursors --------------------------------------------------------------- */

/* dbe_table_open flags */
#define DBE_OPEN_READ_ONLY 0x0001u  /* open for reading only; without it read/write is asked for */
#define DBE_OPEN_EXCLUSIVE 0x0002u  /* not supported: answered with DBE_E_NOT_SUPPORTED */
#define DBE_OPEN_UTF8_NAME 0x0004u  /* `name` (and the database's directory) is UTF-8, and so are
                                     * the paths in this call's error contexts; without it they are
                                     * text of the system's ANSI code page (Windows; elsewhere names
                                     * are bytes and both forms are the same) */

/* Opens a table and returns a cursor on it, in the table's default order (key order for a
 * keyed table, stored order otherwise), positioned before the first record (BOF).
 * `name`: a file name, bare or with a directory; bare names resolve against the database's
 * directory. `type`: NULL or "" = from the extension (".DB", any case, is the one supported
 * type); "PARADOX" names it explicitly. Anything else: DBE_E_UNSUPPORTED_TYPE.
 * Shared access is always granted to other programs. Without DBE_OPEN_READ_ONLY the call
 * answers DBE_E_READ_ONLY when the table can only be read (file attribute, read-only medium,
 * the table's write-protect flag); the caller then opens again with DBE_OPEN_READ_ONLY.
 * Other answers: DBE_E_NO_SUCH_TABLE, DBE_E_NO_SUCH_DIRECTORY, DBE_E_IS_DIRECTORY (the name is
 * a folder), DBE_E_NOT_A_FILE (a pipe or a device, refused without waiting on it),
 * DBE_E_NO_ACCESS, DBE_E_LOCKED (held exclusively by another program), DBE_E_DAMAGED_*,
 * DBE_E_UNSUPPORTED_VERSION, DBE_E_INSUFFICIENT_RIGHTS (password-protected and the session has
 * no password), DBE_E_WRONG_PASSWORD (password-protected and none of the session's passwords
 * opens it; a caller that asks the user treats both alike). */
DBE_API dbe_status DBE_CALL dbe_table_open(dbe_database db, const char* name, const char* type,
                                           uint32_t flags, dbe_cursor* out);
/* Closes the cursor and its files. */
DBE_API dbe_status DBE_CALL dbe_cursor_close(dbe_cursor cursor);

typedef struct dbe_table_info {
    uint32_t record_count;      /* records according to the header */
    uint16_t field_count;
    uint16_t key_field_count;   /* leading fields forming the primary key; 0 = unkeyed */
    uint16_t record_size;       /* bytes of one record buffer (the records of dbe_cursor_read) */
    uint16_t block_size;        /* bytes per data block */
    uint16_t code_page;         /* code page of text in effect (see dbe_cursor_set_code_page) */
    uint16_t file_code_page;    /* code page the file itself declares (0 = unknown) */
    uint8_t version;            /* file version id: 3 = 3.0, 4 = 3.5, 5..9 = 4.x, 10..11 = 5.x, 12 = 7.x */
    uint8_t encrypted;          /* 1: password-protected */
    uint8_t read_only;          /* 1: opened for reading only */
    uint8_t has_memo_file;      /* 1: the table has blob fields (their data lives in a memo file) */
    char sort_order[16];        /* sort-order id ("ascii", "ancyrr", ...), "" when not stored */
} dbe_table_info;

DBE_API dbe_status DBE_CALL dbe_cursor_table_info(dbe_cursor cursor, dbe_table_info* out);

/* Overrides the code page the table's text is said to be in (headers are known to lie). 0 goes
 * back to the one from the file. Affects code_page, dbe_cursor_locate_text and text fields. */
DBE_API dbe_status DBE_CALL dbe_cursor_set_code_page(dbe_cursor cursor, uint16_t code_page);

/* Field types */
typedef enum dbe_field_type {
    DBE_FT_UNKNOWN = 0,
    DBE_FT_ALPHA = 1,       /* text, size 1..255 */
    DBE_FT_DATE = 2,        /* integer = day number, 1 = 0001-01-01 (proleptic Gregorian) */
    DBE_FT_SHORT = 3,       /* integer, 16-bit */
    DBE_FT_LONG = 4,        /* integer, 32-bit */
    DBE_FT_MONEY = 5,       /* number */
    DBE_FT_NUMBER = 6,      /* number */
    DBE_FT_LOGICAL = 7,     /* integer 0 or 1 */
    DBE_FT_MEMO = 8,        /* blob: text */
    DBE_FT_BLOB = 9,        /* blob: binary */
    DBE_FT_FMTMEMO = 10,    /* blob: formatted text */
    DBE_FT_OLE = 11,        /* blob */
    DBE_FT_GRAPHIC = 12,    /* blob */
    DBE_FT_TIME = 13,       /* integer = milliseconds since midnight */
    DBE_FT_TIMESTAMP = 14,  /* number = milliseconds since 0001-01-01 00:00 minus one day
                               (number / 86400000 is the Date day number) */
    DBE_FT_AUTOINC = 15,    /* integer, 32-bit */
    DBE_FT_BCD = 16,        /* number (nearest double); the display text is exact */
    DBE_FT_BYTES = 17       /* raw bytes, size 1..255 */
} dbe_field_type;

#define DBE_FIELD_NAME_MAX 32

typedef struct dbe_field_desc {
    uint16_t number;               /* 1-based field number */
    uint16_t type;                 /* dbe_field_type */
    uint8_t file_type;             /* the type byte as stored in the file */
    uint8_t is_key;                /* 1: part of the primary key */
    uint16_t size;                 /* bytes the field takes in a record */
    uint16_t length;               /* Alpha/Bytes: size; BCD: decimal places; blobs: leader size */
    uint16_t reserved;
    char name[DBE_FIELD_NAME_MAX]; /* NUL-terminated, in the table's code page */
} dbe_field_desc;

/* Describes field `number` (1-based). */
DBE_API dbe_status DBE_CALL dbe_cursor_field_desc(dbe_cursor cursor, uint16_t number,
                                                  dbe_field_desc* out);
/* Finds a field by name without regard to case (in the table's code page); *number is 1-based.
 * DBE_E_NO_SUCH_FIELD when there is none. */
DBE_API dbe_status DBE_CALL dbe_cursor_find_field(dbe_cursor cursor, const char* name,
                                                  uint16_t* number);

/* ---- Navigation ----------------------------------------------------------------------- *
 * The cursor stands on a record, or (only right after open, or on an empty table) before the
 * first one. BOF is set by dbe_cursor_first and by a backward move that stopped at the first
 * record; EOF is set by dbe_cursor_last and by a forward move that stopped at the last record;
 * a move that goes at least one record clears the flag of the other end. An empty table has
 * both set. None of these reads more than the blocks it passes through. */

/* Moves to the first record. DBE_E_EOF (with BOF and EOF set) when the table is empty. */
DBE_API dbe_status DBE_CALL dbe_cursor_first(dbe_cursor cursor);
/* Moves to the last record. DBE_E_EOF (with BOF and EOF set) when the table is empty. */
DBE_API dbe_status DBE_CALL dbe_cursor_last(dbe_cursor cursor);
/* Moves by `count` records (negative = backwards), stopping at the first or last record.
 * *moved (may be NULL) receives the signed number of records actually moved. DBE_OK even when
 * the move was cut short; the BOF/EOF flags tell. From before the first record, a move of
 * +1 lands on the first record. */
DBE_API dbe_status DBE_CALL dbe_cursor_move(dbe_cursor cursor, int32_t count, int32_t* moved);
/* *bof / *eof receive 1 or 0 (either may be NULL). */
DBE_API dbe_status DBE_CALL dbe_cursor_state(dbe_cursor cursor, int32_t* bof, int32_t* eof);

/* ---- Reading records ------------------------------------------------------------------ *
 * A record buffer holds one record exactly as dbe_table_info.record_size says (decrypted, in
 * the file's field encoding): dbe_cursor_read hands them out. Decode it with the dbe_record_*
 * functions. */

/* A decoded field value. */
typedef struct dbe_value {
    uint16_t type;      /* dbe_field_type of the field */
    uint16_t blank;     /* 1: the field holds no value (blank differs from zero) */
    uint32_t length;    /* Alpha: bytes before the first NUL; Bytes: size; blobs: data length */
    int64_t integer;    /* Short, Long, Autoinc, Logical, Date, Time */
    double number;      /* Number, Money, Timestamp, BCD */
} dbe_value;

/* Decodes field `number` (1-based) of a record buffer. Bytes of Alpha/Bytes/blob fields are
 * read with dbe_record_bytes. */
DBE_API dbe_status DBE_CALL dbe_record_value(dbe_cursor cursor, const void* record,
                                             uint16_t number, dbe_value* out);
/* Copies the raw value bytes: Alpha (bytes before the first NUL, table code page), Bytes (the
 * whole field), blobs (the data, read from the memo file when needed), starting `offset` bytes
 * into the value. *length receives the value's total length, *copied the bytes copied. Other
 * types: DBE_E_TYPE_MISMATCH. */
DBE_API dbe_status DBE_CALL dbe_record_bytes(dbe_cursor cursor, const void* record,
                                             uint16_t number, uint32_t offset, void* buffer,
                                             uint32_t capacity, uint32_t* copied, uint32_t* length);
/* Writes a display text of the field, NUL-terminated, into `buffer`: Alpha as stored (table
 * code page), numbers in C locale ("12", "-3.5", BCD exact with its decimal places, Money with
 * two decimals), Logical "True"/"False", Date "YYYY-MM-DD", Time "HH:MM:SS" (".mmm" added when
 * the milliseconds are not 0), Timestamp "YYYY-MM-DD HH:MM:SS", blobs "(Memo)"/"(Blob)"/...,
 * Bytes as hex. Blank fields give "".
 * *blank (may be NULL) receives the blank flag. *length (may be NULL) receives the text's
 * length; DBE_E_BUFFER_TOO_SMALL when it does not fit with its NUL (buffer then holds as
 * much as fits, NUL-terminated). */
DBE_API dbe_status DBE_CALL dbe_record_text(dbe_cursor cursor, const void* record, uint16_t number,
                                            char* buffer, uint32_t capacity, uint32_t* length,
                                            int32_t* blank);

/* The same three for the current record (DBE_E_NO_CURRENT_RECORD before the first record or
 * on an empty table). */
DBE_API dbe_status DBE_CALL dbe_cursor_value(dbe_cursor cursor, uint16_t number, dbe_value* out);
DBE_API dbe_status DBE_CALL dbe_cursor_bytes(dbe_cursor cursor, uint16_t number, uint32_t offset,
                                             void* buffer, uint32_t capacity, uint32_t* copied,
                                             uint32_t* length);
DBE_API dbe_status DBE_CALL dbe_cursor_text(dbe_cursor cursor, uint16_t number, char* buffer,
                                            uint32_t capacity, uint32_t* length, int32_t* blank);

/* ---- Locating ------------------------------------------------------------------------- *
 * Both search from the first record in table order and, on success, make the found record the
 * current one (BOF/EOF cleared unless it is the first/last). DBE_E_RECORD_NOT_FOUND leaves the
 * cursor where it was. */

/* First record whose field equals the value. Numeric types compare `value->integer` (Short,
 * Long, Autoinc, Logical, Date, Time) or `value->number` (Number, Money, Timestamp, BCD);
 * Alpha and Bytes compare `bytes`/`length` exactly (Alpha: bytes before the first NUL, in the
 * table's code page). value->blank = 1 looks for a blank field. A Long/Short/Autoinc value can
 * also be given with type DBE_FT_NUMBER and a whole `number`, and vice versa.
 * On a keyed table searching its first key field, the primary index is used when it is there
 * and sound (O(log n) blocks), else the table is scanned. */
DBE_API dbe_status DBE_CALL dbe_cursor_locate_value(dbe_cursor cursor, uint16_t number,
                                                    const dbe_value* value, const void* bytes,
                                                    uint32_t length);

/* dbe_cursor_locate_text flags */
#define DBE_MATCH_PREFIX 0x0001u   /* the field's text starts with `text` (else: equals it) */
#define DBE_MATCH_NOCASE 0x0002u   /* without regard to case, in the table's code page */

/* First record whose display text (as dbe_record_text gives it) matches `text` (`length`
 * bytes). `code_page` is that of `text`; 0 = the table's. Text in another page than the
 * table's is converted, for any page the system knows (437, 850, 866, 1251 and 1252 always);
 * between pages it does not know the bytes are compared as given. DBE_MATCH_NOCASE folds the
 * letters of the table's page (ASCII only when that page is unknown); the characters of
 * two-byte pages compare exactly. */
DBE_API dbe_status DBE_CALL dbe_cursor_locate_text(dbe_cursor cursor, uint16_t number,
                                                   const char* text, uint32_t length,
                                                   uint16_t code_page, uint32_t flags);

/* ---- Reading many records ------------------------------------------------------------ *
 * The fast way through a table (a full scan, a page of a list): the decoded values of many
 * records per call, straight into the caller's array, without copying records or allocating
 * per record. */

/* One field of one record, decoded. The first five members are those of dbe_value. */
typedef struct dbe_cell {
    uint16_t type;      /* dbe_field_type of the field */
    uint16_t blank;     /* 1: the field holds no value */
    uint32_t length;    /* bytes at `bytes`; blobs: the data's length (read the data with
                           dbe_record_bytes on the record from `records`) */
    int64_t integer;    /* Short, Long, Autoinc, Logical, Date, Time (and whole numbers) */
    double number;      /* Number, Money, Timestamp, BCD (and the integer types) */
    const char* bytes;  /* Alpha: the bytes before the first NUL, in the table's code page;
                           Bytes: the whole field; BCD: its exact text as dbe_record_text gives
                           it. NULL for blanks and other types. Not NUL-terminated. Owned by
                           the engine: valid until the next dbe_cursor_read on this cursor or
                           until the cursor is closed. */
} dbe_cell;

/* dbe_cursor_read flags */
#define DBE_READ_ADVANCE 0x0001u  /* move the cursor onto the last record read */

/* Reads up to `count` consecutive records starting `offset` records away from the current one:
 * 1 = the record after the current one, 0 = the current one, negative = before it (clamped at
 * the first record: offset -5 on the third record starts at the first); from before the first
 * record (right after open) 0 and 1 both start at the first record. An empty table reads 0
 * records (DBE_OK).
 *  - `fields`, `field_count`: the fields to decode, by number (1-based), in the order wanted;
 *    `fields` NULL means fields 1..field_count. field_count 0 decodes nothing.
 *  - `cells`: room for count * field_count cells; record i's field j lands in
 *    cells[i * field_count + j].
 *  - `records` (may be NULL): also receives the raw records, count * record_size bytes, for the
 *    dbe_record_* calls (blob data, display texts).
 *  - *read: records read; fewer than `count` when the table ends (0: nothing left).
 *    *current_index: index of the current record among them, or -1 (either may be NULL).
 *  - Without DBE_READ_ADVANCE the cursor does not move. With it, the cursor ends on the last
 *    record read, BOF and EOF as after dbe_cursor_move to it, and EOF set when the table ended
 *    before `count` records (also when none was left to read).
 * On a failure (a damaged block further on) *read still counts the records decoded before it
 * and the cursor does not move. Display texts of the other types: format the typed value (see
 * dbe_field_type for what `integer` and `number` hold) or pass the record from `records` to
 * dbe_record_text.
 * A full scan of a freshly opened cursor (to scan again: dbe_cursor_first, then offset 0 for
 * the first call):
 *     uint32_t read;
 *     do {
 *         if (dbe_cursor_read(c, 1, N, DBE_READ_ADVANCE, NULL, nf, cells, NULL, &read, NULL))
 *             break;  (the error stack says why; the `read` records before it are in cells)
 *         ... cells[0 .. read * nf - 1] ...
 *     } while (read == N); */
DBE_API dbe_status DBE_CALL dbe_cursor_read(dbe_cursor cursor, int32_t offset, uint32_t count,
                                            uint32_t flags, const uint16_t* fields,
                                            uint16_t field_count, dbe_cell* cells, void* records,
                                            uint32_t* read, int32_t* current_index);

/* ---- Version -------------------------------------------------------------------------- */

/* The engine's version as text ("1.0.0"), static storage. Needs no dbe_init. */
DBE_API const char* DBE_CALL dbe_version(void);
/* The same as one number, (major * 1000 + minor) * 1000 + patch: 1002003 for 1.2.3. */
DBE_API uint32_t DBE_CALL dbe_version_number(void);

/* ---- Function table for run-time loading ---------------------------------------------- */

typedef struct dbe_api {
    uint32_t version;   /* DBE_API_VERSION of the engine */
    uint32_t size;      /* sizeof(dbe_api) of the engine: functions past it are absent */
    uint16_t (DBE_CALL* error_count)(void);
    dbe_status (DBE_CALL* error_get)(uint16_t, dbe_error_entry*);
    const char* (DBE_CALL* status_text)(dbe_status);
    dbe_status (DBE_CALL* init)(uint32_t);
    dbe_status (DBE_CALL* exit)(void);
    dbe_status (DBE_CALL* session_open)(dbe_session*);
    dbe_status (DBE_CALL* session_close)(dbe_session);
    dbe_status (DBE_CALL* session_add_password)(dbe_session, const char*);
    dbe_status (DBE_CALL* session_remove_password)(dbe_session, const char*);
    dbe_status (DBE_CALL* session_clear_passwords)(dbe_session);
    dbe_status (DBE_CALL* database_open)(dbe_session, const char*, uint32_t, dbe_database*);
    dbe_status (DBE_CALL* database_set_directory)(dbe_database, const char*);
    dbe_status (DBE_CALL* database_close)(dbe_database);
    dbe_status (DBE_CALL* table_open)(dbe_database, const char*, const char*, uint32_t, dbe_cursor*);
    dbe_status (DBE_CALL* cursor_close)(dbe_cursor);
    dbe_status (DBE_CALL* cursor_table_info)(dbe_cursor, dbe_table_info*);
    dbe_status (DBE_CALL* cursor_set_code_page)(dbe_cursor, uint16_t);
    dbe_status (DBE_CALL* cursor_field_desc)(dbe_cursor, uint16_t, dbe_field_desc*);
    dbe_status (DBE_CALL* cursor_find_field)(dbe_cursor, const char*, uint16_t*);
    dbe_status (DBE_CALL* cursor_first)(dbe_cursor);
    dbe_status (DBE_CALL* cursor_last)(dbe_cursor);
    dbe_status (DBE_CALL* cursor_move)(dbe_cursor, int32_t, int32_t*);
    dbe_status (DBE_CALL* cursor_state)(dbe_cursor, int32_t*, int32_t*);
    dbe_status (DBE_CALL* record_value)(dbe_cursor, const void*, uint16_t, dbe_value*);
    dbe_status (DBE_CALL* record_bytes)(dbe_cursor, const void*, uint16_t, uint32_t, void*, uint32_t,
                                        uint32_t*, uint32_t*);
    dbe_status (DBE_CALL* record_text)(dbe_cursor, const void*, uint16_t, char*, uint32_t, uint32_t*,
                                       int32_t*);
    dbe_status (DBE_CALL* cursor_value)(dbe_cursor, uint16_t, dbe_value*);
    dbe_status (DBE_CALL* cursor_bytes)(dbe_cursor, uint16_t, uint32_t, void*, uint32_t, uint32_t*,
                                        uint32_t*);
    dbe_status (DBE_CALL* cursor_text)(dbe_cursor, uint16_t, char*, uint32_t, uint32_t*, int32_t*);
    dbe_status (DBE_CALL* cursor_locate_value)(dbe_cursor, uint16_t, const dbe_value*, const void*,
                                               uint32_t);
    dbe_status (DBE_CALL* cursor_locate_text)(dbe_cursor, uint16_t, const char*, uint32_t, uint16_t,
                                              uint32_t);
    /* Added later in version 1 (kept in 2): check `size` before use when the engine may be older. */
    const char* (DBE_CALL* version_text)(void);
    uint32_t (DBE_CALL* version_number)(void);
    dbe_status (DBE_CALL* cursor_read)(dbe_cursor, int32_t, uint32_t, uint32_t, const uint16_t*,
                                       uint16_t, dbe_cell*, void*, uint32_t*, int32_t*);
} dbe_api;

/* Returns the engine's function table (static storage), or NULL when the engine cannot serve
 * `api_version`. Exported as "dbe_get_api". */
DBE_API const dbe_api* DBE_CALL dbe_get_api(uint32_t api_version);
typedef const dbe_api* (DBE_CALL* dbe_get_api_fn)(uint32_t);

#ifdef __cplusplus
}
#endif

#endif
