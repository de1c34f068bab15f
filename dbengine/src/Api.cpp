// The C interface: each exported function is its arguments checked and one call into the
// engine, inside Guard (error stack, handle, exceptions).
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ApiInternal.h"
#include "CodePage.h"
#include "Cursor.h"
#include "Entry.h"
#include "Errors.h"
#include "FieldAccess.h"
#include "FieldDecode.h"
#include "File.h"
#include "Handles.h"
#include "Locate.h"
#include "TableName.h"
#include "player/version.h"

using dbe::CursorObject;
using dbe::DatabaseObject;
using dbe::Fail;
using dbe::g_engine;
using dbe::Guard;
using dbe::HandleKind;
using dbe::SessionObject;
using dbe::Status;

namespace {

// The current record of a cursor, or DBE_E_NO_CURRENT_RECORD.
Status CurrentRecord(CursorObject& c, const uint8_t*& rec) {
    rec = c.cursor->CurrentRecord();
    // On failure rec is null as well as the status set, so callers must test the status before
    // they use rec.
    return rec ? Status{DBE_OK} : Fail(DBE_E_NO_CURRENT_RECORD);
}

// The handle table gives out plain integers, and this turns one into the handle type of the
// interface. The result is a number to look up with, not the address of the object, so it must
// never be dereferenced.
template <class Handle>
Handle MakeHandle(uintptr_t value) {
    return reinterpret_cast<Handle>(value);
}

}  // namespace

// Gives code inside the engine the cursor behind a handle without going through Guard. A handle
// that Find does not know gives null, and no error is recorded here. The pointer is borrowed: the
// CursorObject keeps ownership, so it is good only until the cursor is closed.
dbe::Cursor* dbe::CursorOf(dbe_cursor handle) {
    CursorObject* c = Find(handle);
    return c ? c->cursor.get() : nullptr;
}

extern "C" {

DBE_API uint16_t DBE_CALL dbe_error_count(void) {
    // Clamped before the cast, because a bare cast would wrap: a depth of 65536 would be reported
    // as 0 errors, while this reports 65535.
    return static_cast<uint16_t>(std::min<size_t>(dbe::ErrorDepth(), 0xFFFF));
}

// Runs outside Guard and returns its code without Fail, so asking for an index that has no entry
// does not itself go through the error reporting that is being read.
DBE_API dbe_status DBE_CALL dbe_error_get(uint16_t index, dbe_error_entry* out) {
    const dbe_error_entry* e = dbe::ErrorAt(index);
    if (!out || !e) return DBE_E_INVALID_ARGUMENT;
    *out = *e;
    return DBE_OK;
}

// The texts are string literals, so the pointer stays valid for the life of the program and the
// caller must not free it. The cases are generated from DBE_STATUS_LIST, so 0x0502 gives "End of
// table", while 0x0501, which is not in the list, falls to the default. Two entries with the same
// value would not compile.
DBE_API const char* DBE_CALL dbe_status_text(dbe_status code) {
    switch (code) {
#define DBE_X_TEXT(name, value, text) \
    case value: return text;
        DBE_STATUS_LIST(DBE_X_TEXT)
#undef DBE_X_TEXT
    default: return "Unknown table engine status";
    }
}

DBE_API dbe_status DBE_CALL dbe_init(uint32_t api_version) {
    return Guard(__func__, [&]() -> Status {
        // The version must match exactly. A refused call returns before the count is raised, so it
        // must not be paired with a dbe_exit.
        if (api_version != DBE_API_VERSION) return Fail(DBE_E_VERSION_MISMATCH);
        ++g_engine.initCount;
        return DBE_OK;
    });
}

DBE_API dbe_status DBE_CALL dbe_exit(void) {
    return Guard(__func__, [&]() -> Status {
        if (Status s = dbe::Started()) return s;
        // Starts are counted and only the last exit tears down. After two dbe_init calls the first
        // dbe_exit takes the count from 2 to 1 and leaves the sessions open; the second reaches 0
        // and closes them. The loop ends only because CloseSession takes the session off this
        // list.
        if (--g_engine.initCount == 0)
            while (!g_engine.sessions.empty()) dbe::CloseSession(g_engine.sessions.back());
        return DBE_OK;
    });
}

DBE_API dbe_status DBE_CALL dbe_session_open(dbe_session* out) {
    return Guard(__func__, [&]() -> Status {
        if (Status s = dbe::Started()) return s;
        if (!out) return Fail(DBE_E_INVALID_ARGUMENT);
        auto s = std::make_unique<SessionObject>();
        // Room is made before the handle exists, so the push_back below cannot throw. Otherwise a
        // failed allocation would free the object while the handle table still pointed to it. The
        // unique_ptr lets go only in the last step, once the handle and the list entry are both in
        // place. Databases and cursors are opened in the same order.
        g_engine.sessions.reserve(g_engine.sessions.size() + 1);
        s->handle = MakeHandle<dbe_session>(g_engine.handles.Add(HandleKind::Session, s.get()));
        g_engine.sessions.push_back(s.get());
        *out = s.release()->handle;
        return DBE_OK;
    });
}

DBE_API dbe_status DBE_CALL dbe_session_close(dbe_session session) {
    return Guard(__func__, session, [&](SessionObject& s) -> Status {
        // Nothing may use s after this call. The same holds for the objects passed to
        // CloseDatabase and CloseCursor below.
        dbe::CloseSession(&s);
        return DBE_OK;
    });
}

DBE_API dbe_status DBE_CALL dbe_session_add_password(dbe_session session, const char* password) {
    return Guard(__func__, session, [&](SessionObject& s) -> Status {
        // A null password counts as length 0, so null and empty are refused by the same test.
        size_t n = password ? std::strlen(password) : 0;
        if (n == 0 || n > DBE_PASSWORD_MAX) return Fail(DBE_E_INVALID_ARGUMENT);
        // Adding a password that is already there succeeds without a second copy. The comparison
        // is exact, so two spellings that differ only in case are two passwords.
        for (const auto& pw : s.passwords)
            if (*pw == password) return DBE_OK;
        // Room first: a copy that could not be added would be freed unwiped.
        s.passwords.reserve(s.passwords.size() + 1);
        // Each string sits behind its own pointer, so when the vector grows only pointers move.
        // Strings held directly could leave their characters behind in the old storage, where Wipe
        // would never reach them.
        s.passwords.push_back(std::make_unique<std::string>(password, n));
        return DBE_OK;
    });
}

DBE_API dbe_status DBE_CALL dbe_session_remove_password(dbe_session session, const char* password) {
    return Guard(__func__, session, [&](SessionObject& s) -> Status {
        if (!password) return Fail(DBE_E_INVALID_ARGUMENT);
        auto& list = s.passwords;
        // Removing a password that is not in the list is still a success. One match is enough
        // because dbe_session_add_password keeps the list free of duplicates, and the loop has to
        // stop there anyway, since erase invalidates the iterator.
        for (auto it = list.begin(); it != list.end(); ++it)
            if (**it == password) {
                // Wiped before erase, which frees the string and would leave its characters in
                // released memory.
                dbe::Wipe(**it);
                list.erase(it);
                break;
            }
        return DBE_OK;
    });
}

DBE_API dbe_status DBE_CALL dbe_session_clear_passwords(dbe_session session) {
    return Guard(__func__, session, [&](SessionObject& s) -> Status {
        // All the strings are overwritten first; clear would free them with their contents intact.
        for (auto& pw : s.passwords) dbe::Wipe(*pw);
        s.passwords.clear();
        return DBE_OK;
    });
}

DBE_API dbe_status DBE_CALL dbe_database_open(dbe_session session, const char* name, uint32_t flags,
                                              dbe_database* out) {
    return Guard(__func__, session, [&](SessionObject& s) -> Status {
        // No flags are defined for this call, so any set bit is refused.
        if (!out || flags != 0) return Fail(DBE_E_INVALID_ARGUMENT);
        // Only the unnamed database exists: name must be null or empty. Where its tables are is
        // set by dbe_database_set_directory.
        if (name && *name) return Fail(DBE_E_NOT_SUPPORTED, std::string("Database: ") + name);
        auto db = std::make_unique<DatabaseObject>();
        // The link back to the session is how dbe_table_open gets at the passwords.
        db->session = &s;
        s.databases.reserve(s.databases.size() + 1);
        db->handle = MakeHandle<dbe_database>(g_engine.handles.Add(HandleKind::Database, db.get()));
        s.databases.push_back(db.get());
        *out = db.release()->handle;
        return DBE_OK;
    });
}

DBE_API dbe_status DBE_CALL dbe_database_set_directory(dbe_database db, const char* directory) {
    return Guard(__func__, db, [&](DatabaseObject& d) -> Status {
        // Null clears the directory. It is read when a table name is resolved, so a change affects
        // later dbe_table_open calls and not the cursors already open.
        d.directory = directory ? directory : "";
        return DBE_OK;
    });
}

DBE_API dbe_status DBE_CALL dbe_database_close(dbe_database db) {
    return Guard(__func__, db, [&](DatabaseObject& d) -> Status {
        dbe::CloseDatabase(&d);
        return DBE_OK;
    });
}

DBE_API dbe_status DBE_CALL dbe_table_open(dbe_database db, const char* name, const char* type,
                                           uint32_t flags, dbe_cursor* out) {
    return Guard(__func__, db, [&](DatabaseObject& d) -> Status {
        // Unknown flag bits are refused rather than ignored. Exclusive access is a known flag, so
        // it passes here and gets its own status below.
        if (!out || !name || !*name || (flags & ~(DBE_OPEN_READ_ONLY | DBE_OPEN_EXCLUSIVE | DBE_OPEN_UTF8_NAME)))
            return Fail(DBE_E_INVALID_ARGUMENT);
        // Must be created before the name is resolved and stay in scope until the end of the call,
        // because the file operations below also work with names in this form.
        const dbe::NameForm form(flags & DBE_OPEN_UTF8_NAME);
        if (flags & DBE_OPEN_EXCLUSIVE) return Fail(DBE_E_NOT_SUPPORTED, "Exclusive access");
        dbe::TableLocation where;
        if (Status s = dbe::ResolveTableName(d.directory, name, type, where)) return s;

        dbe::OpenedFile opened;
        if (Status s = dbe::OpenForReading(where.paths.data, opened, DBE_E_NO_SUCH_TABLE, where.shown))
            return s;
        std::unique_ptr<dbe::Table> table;
        // These are views into the session's own strings, so no further copies of the passwords
        // are made that would need wiping. They are valid only while the session's list is
        // unchanged, which holds for the length of this call.
        std::vector<std::string_view> passwords;
        passwords.reserve(d.session->passwords.size());
        for (const auto& pw : d.session->passwords) passwords.emplace_back(*pw);
        // The open file moves into the call, so opened.file must not be used afterwards.
        // OpenCompanion is handed over for the table to open the files that belong to it.
        if (Status s = dbe::Table::Open(std::move(opened.file), where.paths, passwords,
                                        dbe::OpenCompanion, table)) {
            // The failure has already been recorded further down; this only adds which file it
            // concerns and passes the status on unchanged.
            dbe::AddContext("File: " + where.shown);
            return s;
        }
        // Write access is what a caller asks for by leaving out DBE_OPEN_READ_ONLY. The check
        // comes after the table is open because the protection mark is in its header; the file
        // itself is asked only if the header does not already refuse. On refusal the unique_ptr
        // closes the table again.
        const bool wantWrite = (flags & DBE_OPEN_READ_ONLY) == 0;
        if (wantWrite && (table->header().writeProtected || dbe::WritingRefused(where.paths.data)))
            return Fail(DBE_E_READ_ONLY, "File: " + where.shown);

        auto c = std::make_unique<CursorObject>();
        c->database = &d;
        // Ownership nests from here: the CursorObject owns the Cursor, which takes over the table,
        // so closing the cursor releases them all.
        c->cursor = std::make_unique<dbe::Cursor>(std::move(table));
        c->readOnly = !wantWrite;
        d.cursors.reserve(d.cursors.size() + 1);
        c->handle = MakeHandle<dbe_cursor>(g_engine.handles.Add(HandleKind::Cursor, c.get()));
        d.cursors.push_back(c.get());
        *out = c.release()->handle;
        return DBE_OK;
    });
}

DBE_API dbe_status DBE_CALL dbe_cursor_close(dbe_cursor cursor) {
    return Guard(__func__, cursor, [&](CursorObject& c) -> Status {
        dbe::CloseCursor(&c);
        return DBE_OK;
    });
}

DBE_API dbe_status DBE_CALL dbe_cursor_table_info(dbe_cursor cursor, dbe_table_info* out) {
    return Guard(__func__, cursor, [&](CursorObject& c) -> Status {
        if (!out) return Fail(DBE_E_INVALID_ARGUMENT);
        dbe::Table& t = c.cursor->table();
        const dbe::Header& h = t.header();
        *out = dbe_table_info{};
        out->record_count = h.numRecords;
        out->field_count = h.numFields;
        // Key fields are reported only for file type 0; for other types the count is 0 whatever
        // the header holds. dbe_cursor_field_desc applies the same rule to is_key, so the two
        // agree.
        out->key_field_count = h.fileType == 0 ? h.keyFields : 0;
        out->record_size = h.recordSize;
        // The output field has 16 bits. A block size of 65536 is reported as 65535, where a plain
        // cast would give 0.
        out->block_size = static_cast<uint16_t>(std::min<uint32_t>(h.blockSize, 0xFFFF));
        // This is the code page in use, which dbe_cursor_set_code_page can change; file_code_page
        // below is the one stored in the header.
        out->code_page = t.codePage();
        out->file_code_page = h.codePage;
        out->version = h.version;
        out->encrypted = h.cryptKey != 0;
        out->read_only = c.readOnly;
        out->has_memo_file = t.hasBlobFields();
        // A longer sort order name is cut to fit, and the result is always terminated.
        std::snprintf(out->sort_order, sizeof out->sort_order, "%s", h.sortOrderId.c_str());
        return DBE_OK;
    });
}

DBE_API dbe_status DBE_CALL dbe_cursor_set_code_page(dbe_cursor cursor, uint16_t code_page) {
    return Guard(__func__, cursor, [&](CursorObject& c) -> Status {
        c.cursor->table().SetCodePage(code_page);
        return DBE_OK;
    });
}

DBE_API dbe_status DBE_CALL dbe_cursor_field_desc(dbe_cursor cursor, uint16_t number,
                                                  dbe_field_desc* out) {
    return Guard(__func__, cursor, [&](CursorObject& c) -> Status {
        if (!out) return Fail(DBE_E_INVALID_ARGUMENT);
        const dbe::Field* f;
        // Field numbers start at 1, as dbe_cursor_find_field returns them. The output is cleared
        // only after this check, so a bad number leaves it untouched.
        if (Status s = dbe::FieldOf(c.cursor->table(), number, f)) return s;
        *out = dbe_field_desc{};
        out->number = number;
        out->type = static_cast<uint16_t>(f->type);
        out->file_type = f->fileType;
        out->is_key = f->key && c.cursor->table().header().fileType == 0;
        out->size = f->size;
        out->length = f->length;
        std::snprintf(out->name, sizeof out->name, "%s", f->name.c_str());
        return DBE_OK;
    });
}

DBE_API dbe_status DBE_CALL dbe_cursor_find_field(dbe_cursor cursor, const char* name,
                                                  uint16_t* number) {
    return Guard(__func__, cursor, [&](CursorObject& c) -> Status {
        if (!name || !number) return Fail(DBE_E_INVALID_ARGUMENT);
        dbe::Table& t = c.cursor->table();
        const dbe::CodePage& page = dbe::CodePageOf(t.codePage());
        std::string wanted(name);
        // Fold works in place, hence the copy of the name. Folding it once before the loop lets
        // each field name be compared regardless of case under the table's current code page.
        page.Fold(wanted.data(), wanted.size());
        const auto& fields = t.fields();
        // The first match wins if two names are equal after folding. Index 2 is returned as field
        // number 3. When nothing matches, number is left unchanged.
        for (size_t i = 0; i < fields.size(); ++i)
            if (page.MatchesFolded(fields[i].name, wanted, false)) {
                *number = static_cast<uint16_t>(i + 1);
                return DBE_OK;
            }
        return Fail(DBE_E_NO_SUCH_FIELD, std::string("Field: ") + name);
    });
}

DBE_API dbe_status DBE_CALL dbe_cursor_first(dbe_cursor cursor) {
    return Guard(__func__, cursor, [&](CursorObject& c) { return c.cursor->First(); });
}

DBE_API dbe_status DBE_CALL dbe_cursor_last(dbe_cursor cursor) {
    return Guard(__func__, cursor, [&](CursorObject& c) { return c.cursor->Last(); });
}

DBE_API dbe_status DBE_CALL dbe_cursor_move(dbe_cursor cursor, int32_t count, int32_t* moved) {
    return Guard(__func__, cursor, [&](CursorObject& c) -> Status {
        int32_t m = 0;
        Status s = c.cursor->Move(count, m);
        // Written before the status is looked at, so the caller gets the count that Move reported
        // even when the move failed. A null moved is allowed.
        if (moved) *moved = m;
        return s;
    });
}

DBE_API dbe_status DBE_CALL dbe_cursor_state(dbe_cursor cursor, int32_t* bof, int32_t* eof) {
    return Guard(__func__, cursor, [&](CursorObject& c) -> Status {
        // Either pointer may be null if the caller wants only the other answer.
        if (bof) *bof = c.cursor->bof();
        if (eof) *eof = c.cursor->eof();
        return DBE_OK;
    });
}

namespace {

// The three helpers here do the work for both families of calls: dbe_record_* passes in the
// caller's record, dbe_cursor_* the current one. The record pointer must already have been
// checked.
Status RecordValue(CursorObject& c, const uint8_t* rec, uint16_t number, dbe_value* out) {
    if (!out) return Fail(DBE_E_INVALID_ARGUMENT);
    const dbe::Field* f;
    if (Status s = dbe::FieldOf(c.cursor->table(), number, f)) return s;
    dbe::DecodeValue(*f, rec, *out);
    return DBE_OK;
}

Status RecordBytes(CursorObject& c, const uint8_t* rec, uint16_t number, uint32_t offset,
                   void* buffer, uint32_t capacity, uint32_t* copied, uint32_t* length) {
    // A null buffer is accepted with capacity 0, so a caller can ask for the length first and
    // fetch the bytes afterwards.
    if (capacity && !buffer) return Fail(DBE_E_INVALID_ARGUMENT);
    const dbe::Field* f;
    if (Status s = dbe::FieldOf(c.cursor->table(), number, f)) return s;
    uint32_t n = 0, total = 0;
    Status s = dbe::CopyBytes(c.cursor->table(), *f, rec, offset, buffer, capacity, n, total);
    // With the wrong field type there are no counts to report, so the outputs stay untouched.
    // Every other status, failures included, still fills in copied and length.
    if (s == DBE_E_TYPE_MISMATCH) return s;
    if (copied) *copied = n;
    if (length) *length = total;
    return s;
}

Status RecordText(CursorObject& c, const uint8_t* rec, uint16_t number, char* buffer,
                  uint32_t capacity, uint32_t* length, int32_t* blank) {
    // Unlike RecordBytes, this needs a buffer with room for at least one byte, so the length
    // cannot be asked for with a null buffer.
    if (!buffer || capacity == 0) return Fail(DBE_E_INVALID_ARGUMENT);
    const dbe::Field* f;
    if (Status s = dbe::FieldOf(c.cursor->table(), number, f)) return s;
    uint32_t n = 0;
    bool isBlank = false;
    Status s = dbe::CopyText(*f, rec, buffer, capacity, n, isBlank);
    // Both outputs are written whatever CopyText returns, so they are defined even when the text
    // could not be delivered. They stay untouched if the field number is bad.
    if (blank) *blank = isBlank;
    if (length) *length = n;
    return s;
}

}  // namespace

DBE_API dbe_status DBE_CALL dbe_record_value(dbe_cursor cursor, const void* record,
                                             uint16_t number, dbe_value* out) {
    return Guard(__func__, cursor, [&](CursorObject& c) -> Status {
        // The record comes from the caller, so the cursor serves only for its table and field
        // descriptions. Its position does not matter, and the call works without a current record.
        if (!record) return Fail(DBE_E_INVALID_ARGUMENT);
        return RecordValue(c, static_cast<const uint8_t*>(record), number, out);
    });
}

DBE_API dbe_status DBE_CALL dbe_record_bytes(dbe_cursor cursor, const void* record,
                                             uint16_t number, uint32_t offset, void* buffer,
                                             uint32_t capacity, uint32_t* copied, uint32_t* length) {
    return Guard(__func__, cursor, [&](CursorObject& c) -> Status {
        if (!record) return Fail(DBE_E_INVALID_ARGUMENT);
        return RecordBytes(c, static_cast<const uint8_t*>(record), number, offset, buffer, capacity,
                           copied, length);
    });
}

DBE_API dbe_status DBE_CALL dbe_record_text(dbe_cursor cursor, const void* record, uint16_t number,
                                            char* buffer, uint32_t capacity, uint32_t* length,
                                            int32_t* blank) {
    return Guard(__func__, cursor, [&](CursorObject& c) -> Status {
        if (!record) return Fail(DBE_E_INVALID_ARGUMENT);
        return RecordText(c, static_cast<const uint8_t*>(record), number, buffer, capacity, length,
                          blank);
    });
}

DBE_API dbe_status DBE_CALL dbe_cursor_value(dbe_cursor cursor, uint16_t number, dbe_value* out) {
    return Guard(__func__, cursor, [&](CursorObject& c) -> Status {
        const uint8_t* rec;
        if (Status s = CurrentRecord(c, rec)) return s;
        return RecordValue(c, rec, number, out);
    });
}

DBE_API dbe_status DBE_CALL dbe_cursor_bytes(dbe_cursor cursor, uint16_t number, uint32_t offset,
                                             void* buffer, uint32_t capacity, uint32_t* copied,
                                             uint32_t* length) {
    return Guard(__func__, cursor, [&](CursorObject& c) -> Status {
        const uint8_t* rec;
        if (Status s = CurrentRecord(c, rec)) return s;
        return RecordBytes(c, rec, number, offset, buffer, capacity, copied, length);
    });
}

DBE_API dbe_status DBE_CALL dbe_cursor_text(dbe_cursor cursor, uint16_t number, char* buffer,
                                            uint32_t capacity, uint32_t* length, int32_t* blank) {
    return Guard(__func__, cursor, [&](CursorObject& c) -> Status {
        // Checked here as well as in RecordText so that a bad buffer is reported even when there
        // is no current record. dbe_cursor_value and dbe_cursor_bytes report the missing record
        // first.
        if (!buffer || capacity == 0) return Fail(DBE_E_INVALID_ARGUMENT);
        const uint8_t* rec;
        if (Status s = CurrentRecord(c, rec)) return s;
        return RecordText(c, rec, number, buffer, capacity, length, blank);
    });
}

DBE_API dbe_status DBE_CALL dbe_cursor_locate_value(dbe_cursor cursor, uint16_t number,
                                                    const dbe_value* value, const void* bytes,
                                                    uint32_t length) {
    return Guard(__func__, cursor, [&](CursorObject& c) -> Status {
        if (!value) return Fail(DBE_E_INVALID_ARGUMENT);
        const dbe::Field* f;
        // The field is resolved here, but its number is passed on as well, because LocateValue
        // takes both.
        if (Status s = dbe::FieldOf(c.cursor->table(), number, f)) return s;
        return dbe::LocateValue(*c.cursor, *f, number, *value, bytes, length);
    });
}

DBE_API dbe_status DBE_CALL dbe_cursor_locate_text(dbe_cursor cursor, uint16_t number,
                                                   const char* text, uint32_t length,
                                                   uint16_t code_page, uint32_t flags) {
    return Guard(__func__, cursor, [&](CursorObject& c) -> Status {
        // A null text is fine with length 0. The length is given explicitly, so the text is not
        // measured here and needs no terminator.
        if ((length && !text) || (flags & ~(DBE_MATCH_PREFIX | DBE_MATCH_NOCASE)))
            return Fail(DBE_E_INVALID_ARGUMENT);
        const dbe::Field* f;
        if (Status s = dbe::FieldOf(c.cursor->table(), number, f)) return s;
        return dbe::LocateText(*c.cursor, *f, number, text, length, code_page, flags);
    });
}

DBE_API dbe_status DBE_CALL dbe_cursor_read(dbe_cursor cursor, int32_t offset, uint32_t count,
                                            uint32_t flags, const uint16_t* fields,
                                            uint16_t field_count, dbe_cell* cells, void* records,
                                            uint32_t* read, int32_t* current_index) {
    // Defined even when the call fails before the reader answers.
    if (read) *read = 0;
    // Index 0 is a valid answer, so -1 stands for no current record among those read.
    if (current_index) *current_index = -1;
    return Guard(__func__, cursor, [&](CursorObject& c) -> Status {
        // Cells are needed only if there is something to put in them. With field_count 0 a caller
        // can fetch raw records alone, and with count 0 neither output is needed.
        if ((flags & ~DBE_READ_ADVANCE) || (count && field_count && !cells))
            return Fail(DBE_E_INVALID_ARGUMENT);
        uint32_t n = 0;
        int32_t cur = -1;
        // The reader belongs to the CursorObject, so it lasts from one call to the next. Its
        // answers are copied out whatever the status, which tells the caller how many records
        // arrived before a failure.
        Status s = c.bulk.Read(*c.cursor, offset, count, (flags & DBE_READ_ADVANCE) != 0, fields,
                               field_count, cells, static_cast<uint8_t*>(records), n, cur);
        if (read) *read = n;
        if (current_index) *current_index = cur;
        return s;
    });
}

DBE_API const char* DBE_CALL dbe_version(void) { return PLAYER_VERSION_STRING; }

DBE_API uint32_t DBE_CALL dbe_version_number(void) {
    // Three decimal digits each for minor and patch: version 2.13.4 gives (2 * 1000 + 13) * 1000 +
    // 4 = 2013004. Numbers compare in version order as long as minor and patch stay below 1000.
    return (PLAYER_VERSION_MAJOR * 1000u + PLAYER_VERSION_MINOR) * 1000u + PLAYER_VERSION_PATCH;
}

DBE_API const dbe_api* DBE_CALL dbe_get_api(uint32_t api_version) {
    // Filled by position, so the order must be exactly that of the members of dbe_api. Many
    // entries share a signature, such as dbe_cursor_first and dbe_cursor_last, and swapping two of
    // those would compile and call the wrong function.
    static const dbe_api api = {
        DBE_API_VERSION,
        sizeof(dbe_api),
        dbe_error_count,
        dbe_error_get,
        dbe_status_text,
        dbe_init,
        dbe_exit,
        dbe_session_open,
        dbe_session_close,
        dbe_session_add_password,
        dbe_session_remove_password,
        dbe_session_clear_passwords,
        dbe_database_open,
        dbe_database_set_directory,
        dbe_database_close,
        dbe_table_open,
        dbe_cursor_close,
        dbe_cursor_table_info,
        dbe_cursor_set_code_page,
        dbe_cursor_field_desc,
        dbe_cursor_find_field,
        dbe_cursor_first,
        dbe_cursor_last,
        dbe_cursor_move,
        dbe_cursor_state,
        dbe_record_value,
        dbe_record_bytes,
        dbe_record_text,
        dbe_cursor_value,
        dbe_cursor_bytes,
        dbe_cursor_text,
        dbe_cursor_locate_value,
        dbe_cursor_locate_text,
        dbe_version,
        dbe_version_number,
        dbe_cursor_read,
    };
    // Does not need dbe_init, so a caller can fetch the table first and start the engine through
    // it. The table is static: the pointer stays valid and must not be freed. A version that does
    // not match exactly gives null, with no error recorded.
    return api_version == DBE_API_VERSION ? &api : nullptr;
}

}  // extern "C"
