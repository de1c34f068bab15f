// The C interface: handle bookkeeping, argument checks and the error stack around the core.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ApiInternal.h"
#include "CodePage.h"
#include "Cursor.h"
#include "Errors.h"
#include "FieldDecode.h"
#include "File.h"

struct dbe_cursor_s;
struct dbe_database_s;

struct dbe_session_s {
    // Memory only, wiped on removal. Held by pointer so that growing the list never leaves
    // unwiped copies behind in freed storage.
    std::vector<std::unique_ptr<std::string>> passwords;
    std::vector<dbe_database_s*> databases;
};

struct dbe_database_s {
    dbe_session_s* session = nullptr;
    std::string directory;  // "" = current directory
    std::vector<dbe_cursor_s*> cursors;
};

struct dbe_cursor_s {
    dbe_database_s* database = nullptr;
    std::unique_ptr<dbe::Cursor> cursor;
    bool readOnly = false;
};

namespace {

using dbe::Fail;
using dbe::Status;

struct EngineState {
    int initCount = 0;
    std::set<dbe_session_s*> sessions;
    std::set<dbe_database_s*> databases;
    std::set<dbe_cursor_s*> cursors;
};

EngineState& State() {
    static EngineState state;
    return state;
}

void Wipe(std::string& s) {
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

Status Started() { return State().initCount > 0 ? Status{DBE_OK} : Fail(DBE_E_NOT_INITIALISED); }

template <class T>
Status CheckHandle(const std::set<T*>& live, T* h) {
    if (Status s = Started()) return s;
    return live.count(h) ? Status{DBE_OK} : Fail(DBE_E_INVALID_HANDLE);
}

void CloseCursor(dbe_cursor_s* c) {
    auto& cs = c->database->cursors;
    cs.erase(std::remove(cs.begin(), cs.end(), c), cs.end());
    State().cursors.erase(c);
    delete c;
}

void CloseDatabase(dbe_database_s* db) {
    while (!db->cursors.empty()) CloseCursor(db->cursors.back());
    auto& ds = db->session->databases;
    ds.erase(std::remove(ds.begin(), ds.end(), db), ds.end());
    State().databases.erase(db);
    delete db;
}

void CloseSession(dbe_session_s* s) {
    while (!s->databases.empty()) CloseDatabase(s->databases.back());
    for (auto& pw : s->passwords) Wipe(*pw);
    s->passwords.clear();
    State().sessions.erase(s);
    delete s;
}

bool EqualsNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Splits the last path component's extension ("" when none).
std::string Extension(const std::string& path) {
    size_t sep = path.find_last_of("/\\:");
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
    return path.substr(dot + 1);
}

std::string WithExtension(const std::string& path, const std::string& dataExt, const char* upper) {
    std::string ext = upper;
    if (!dataExt.empty() && std::islower(static_cast<unsigned char>(dataExt[0])))
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return path.substr(0, path.size() - dataExt.size()) + ext;
}

// Companion files: exact name first, then the other letter case (POSIX names are case-sensitive).
Status OpenCompanion(const std::string& path, std::unique_ptr<dbe::IFile>& out) {
    dbe::OpenedFile f;
    size_t depth = dbe::ErrorDepth();
    Status s = dbe::OpenForReading(path, f, DBE_E_NO_MEMO_FILE);
    if (s == DBE_E_NO_MEMO_FILE) {
        std::string ext = Extension(path);
        std::string flipped = ext;
        for (char& c : flipped)
            c = std::isupper(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                    : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (flipped != ext) {
            dbe::TruncateErrors(depth);
            s = dbe::OpenForReading(path.substr(0, path.size() - ext.size()) + flipped, f,
                                    DBE_E_NO_MEMO_FILE);
        }
    }
    if (s) return s;
    out = std::move(f.file);
    return DBE_OK;
}

Status CheckCursor(dbe_cursor c) { return CheckHandle(State().cursors, c); }

Status FieldOf(dbe_cursor c, uint16_t number, const dbe::Field*& out) {
    const auto& fields = c->cursor->table().fields();
    if (number == 0 || number > fields.size())
        return Fail(DBE_E_NO_SUCH_FIELD, "Field number: " + std::to_string(number));
    out = &fields[number - 1u];
    return DBE_OK;
}

Status CurrentRecord(dbe_cursor c, const uint8_t*& rec) {
    rec = c->cursor->CurrentRecord();
    return rec ? Status{DBE_OK} : Fail(DBE_E_NO_CURRENT_RECORD);
}

bool IsIntegerType(uint16_t t) {
    return t == DBE_FT_SHORT || t == DBE_FT_LONG || t == DBE_FT_AUTOINC || t == DBE_FT_LOGICAL ||
           t == DBE_FT_DATE || t == DBE_FT_TIME;
}
bool IsFloatType(uint16_t t) {
    return t == DBE_FT_NUMBER || t == DBE_FT_MONEY || t == DBE_FT_TIMESTAMP || t == DBE_FT_BCD;
}

}  // namespace

dbe::Cursor* dbe::CursorOf(dbe_cursor handle) {
    return State().cursors.count(handle) ? handle->cursor.get() : nullptr;
}

extern "C" {

DBE_API uint16_t DBE_CALL dbe_error_count(void) {
    return static_cast<uint16_t>(std::min<size_t>(dbe::Errors().size(), 0xFFFF));
}

DBE_API dbe_status DBE_CALL dbe_error_get(uint16_t index, dbe_error_entry* out) {
    if (!out || index >= dbe::Errors().size()) return DBE_E_INVALID_ARGUMENT;
    *out = dbe::Errors()[index];
    return DBE_OK;
}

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
    dbe::ClearErrors();
    if (api_version != DBE_API_VERSION) return Fail(DBE_E_VERSION_MISMATCH);
    ++State().initCount;
    return DBE_OK;
}

DBE_API dbe_status DBE_CALL dbe_exit(void) {
    dbe::ClearErrors();
    if (Status s = Started()) return s;
    if (--State().initCount == 0)
        while (!State().sessions.empty()) CloseSession(*State().sessions.begin());
    return DBE_OK;
}

DBE_API dbe_status DBE_CALL dbe_session_open(dbe_session* out) {
    dbe::ClearErrors();
    if (Status s = Started()) return s;
    if (!out) return Fail(DBE_E_INVALID_ARGUMENT);
    auto* s = new dbe_session_s;
    State().sessions.insert(s);
    *out = s;
    return DBE_OK;
}

DBE_API dbe_status DBE_CALL dbe_session_close(dbe_session session) {
    dbe::ClearErrors();
    if (Status s = CheckHandle(State().sessions, session)) return s;
    CloseSession(session);
    return DBE_OK;
}

DBE_API dbe_status DBE_CALL dbe_session_add_password(dbe_session session, const char* password) {
    dbe::ClearErrors();
    if (Status s = CheckHandle(State().sessions, session)) return s;
    size_t n = password ? std::strlen(password) : 0;
    if (n == 0 || n > 255) return Fail(DBE_E_INVALID_ARGUMENT);
    for (const auto& pw : session->passwords)
        if (*pw == password) return DBE_OK;
    session->passwords.push_back(std::make_unique<std::string>(password, n));
    return DBE_OK;
}

DBE_API dbe_status DBE_CALL dbe_session_remove_password(dbe_session session, const char* password) {
    dbe::ClearErrors();
    if (Status s = CheckHandle(State().sessions, session)) return s;
    if (!password) return Fail(DBE_E_INVALID_ARGUMENT);
    auto& list = session->passwords;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (**it == password) {
            Wipe(**it);
            list.erase(it);
            break;
        }
    return DBE_OK;
}

DBE_API dbe_status DBE_CALL dbe_session_clear_passwords(dbe_session session) {
    dbe::ClearErrors();
    if (Status s = CheckHandle(State().sessions, session)) return s;
    for (auto& pw : session->passwords) Wipe(*pw);
    session->passwords.clear();
    return DBE_OK;
}

DBE_API dbe_status DBE_CALL dbe_database_open(dbe_session session, const char* name, uint32_t flags,
                                              dbe_database* out) {
    dbe::ClearErrors();
    if (Status s = CheckHandle(State().sessions, session)) return s;
    if (!out || flags != 0) return Fail(DBE_E_INVALID_ARGUMENT);
    if (name && *name) return Fail(DBE_E_NOT_SUPPORTED, std::string("Database: ") + name);
    auto* db = new dbe_database_s;
    db->session = session;
    session->databases.push_back(db);
    State().databases.insert(db);
    *out = db;
    return DBE_OK;
}

DBE_API dbe_status DBE_CALL dbe_database_set_directory(dbe_database db, const char* directory) {
    dbe::ClearErrors();
    if (Status s = CheckHandle(State().databases, db)) return s;
    db->directory = directory ? directory : "";
    return DBE_OK;
}

DBE_API dbe_status DBE_CALL dbe_database_close(dbe_database db) {
    dbe::ClearErrors();
    if (Status s = CheckHandle(State().databases, db)) return s;
    CloseDatabase(db);
    return DBE_OK;
}

DBE_API dbe_status DBE_CALL dbe_table_open(dbe_database db, const char* name, const char* type,
                                           uint32_t flags, dbe_cursor* out) {
    dbe::ClearErrors();
    if (Status s = CheckHandle(State().databases, db)) return s;
    if (!out || !name || !*name || (flags & ~(DBE_OPEN_READ_ONLY | DBE_OPEN_EXCLUSIVE)))
        return Fail(DBE_E_INVALID_ARGUMENT);
    if (flags & DBE_OPEN_EXCLUSIVE) return Fail(DBE_E_NOT_SUPPORTED, "Exclusive access");

    std::string path = name;
    std::string ext = Extension(path);
    bool typeGiven = type && *type;
    if (typeGiven && !EqualsNoCase(type, "PARADOX"))
        return Fail(DBE_E_UNSUPPORTED_TYPE, std::string("Type: ") + type);
    if (ext.empty()) {
        path += ".DB";  // a bare table name means the default table type
        ext = "DB";
    } else if (!typeGiven && !EqualsNoCase(ext, "DB")) {
        return Fail(DBE_E_UNSUPPORTED_TYPE, "Table: " + path);
    }
    if (!db->directory.empty() && !dbe::IsAbsolutePath(path))
        path = db->directory + dbe::PathSeparator() + path;
    // Error contexts name the file as the user would find it.
    std::string shown = path;
    if (!dbe::IsAbsolutePath(path)) {
        std::string cwd = dbe::CurrentDirectory();
        if (!cwd.empty()) shown = cwd + dbe::PathSeparator() + path;
    }

    dbe::OpenedFile opened;
    if (Status s = dbe::OpenForReading(path, opened, DBE_E_NO_SUCH_TABLE, shown)) return s;
    dbe::TablePaths paths;
    paths.data = path;
    if (EqualsNoCase(ext, "DB")) {
        paths.memo = WithExtension(path, ext, "MB");
        paths.index = WithExtension(path, ext, "PX");
    }
    std::unique_ptr<dbe::Table> table;
    std::vector<std::string_view> passwords;
    for (const auto& pw : db->session->passwords) passwords.emplace_back(*pw);
    if (Status s = dbe::Table::Open(std::move(opened.file), paths, passwords,
                                    OpenCompanion, table)) {
        dbe::AddContext("File: " + shown);
        return s;
    }
    const bool wantWrite = (flags & DBE_OPEN_READ_ONLY) == 0;
    if (wantWrite && (opened.readOnly || table->header().writeProtected))
        return Fail(DBE_E_READ_ONLY, "File: " + shown);

    auto* c = new dbe_cursor_s;
    c->database = db;
    c->cursor = std::make_unique<dbe::Cursor>(std::move(table));
    c->readOnly = !wantWrite;
    db->cursors.push_back(c);
    State().cursors.insert(c);
    *out = c;
    return DBE_OK;
}

DBE_API dbe_status DBE_CALL dbe_cursor_close(dbe_cursor cursor) {
    dbe::ClearErrors();
    if (Status s = CheckCursor(cursor)) return s;
    CloseCursor(cursor);
    return DBE_OK;
}

DBE_API dbe_status DBE_CALL dbe_cursor_table_info(dbe_cursor cursor, dbe_table_info* out) {
    dbe::ClearErrors();
    if (Status s = CheckCursor(cursor)) return s;
    if (!out) return Fail(DBE_E_INVALID_ARGUMENT);
    dbe::Table& t = cursor->cursor->table();
    const dbe::Header& h = t.header();
    *out = dbe_table_info{};
    out->record_count = h.numRecords;
    out->field_count = h.numFields;
    out->key_field_count = h.fileType == 0 ? h.keyFields : 0;
    out->record_size = h.recordSize;
    out->block_size = static_cast<uint16_t>(std::min<uint32_t>(h.blockSize, 0xFFFF));
    out->code_page = t.codePage();
    out->file_code_page = h.codePage;
    out->version = h.version;
    out->encrypted = h.cryptKey != 0;
    out->read_only = cursor->readOnly;
    out->has_memo_file = t.hasBlobFields();
    std::snprintf(out->sort_order, sizeof out->sort_order, "%s", h.sortOrderId.c_str());
    return DBE_OK;
}

DBE_API dbe_status DBE_CALL dbe_cursor_set_code_page(dbe_cursor cursor, uint16_t code_page) {
    dbe::ClearErrors();
    if (Status s = CheckCursor(cursor)) return s;
    cursor->cursor->table().SetCodePage(code_page);
    return DBE_OK;
}

DBE_API dbe_status DBE_CALL dbe_cursor_field_desc(dbe_cursor cursor, uint16_t number,
                                                  dbe_field_desc* out) {
    dbe::ClearErrors();
    if (Status s = CheckCursor(cursor)) return s;
    if (!out) return Fail(DBE_E_INVALID_ARGUMENT);
    const dbe::Field* f;
    if (Status s = FieldOf(cursor, number, f)) return s;
    *out = dbe_field_desc{};
    out->number = number;
    out->type = static_cast<uint16_t>(f->type);
    out->file_type = f->fileType;
    out->is_key = f->key && cursor->cursor->table().header().fileType == 0;
    out->size = f->size;
    out->length = f->length;
    std::snprintf(out->name, sizeof out->name, "%s", f->name.c_str());
    return DBE_OK;
}

DBE_API dbe_status DBE_CALL dbe_cursor_find_field(dbe_cursor cursor, const char* name,
                                                  uint16_t* number) {
    dbe::ClearErrors();
    if (Status s = CheckCursor(cursor)) return s;
    if (!name || !number) return Fail(DBE_E_INVALID_ARGUMENT);
    dbe::Table& t = cursor->cursor->table();
    const auto& fold = dbe::FoldTable(t.codePage());
    size_t n = std::strlen(name);
    const auto& fields = t.fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string& fn = fields[i].name;
        if (fn.size() != n) continue;
        bool same = true;
        for (size_t k = 0; k < n && same; ++k)
            same = fold[static_cast<uint8_t>(fn[k])] == fold[static_cast<uint8_t>(name[k])];
        if (same) {
            *number = static_cast<uint16_t>(i + 1);
            return DBE_OK;
        }
    }
    return Fail(DBE_E_NO_SUCH_FIELD, std::string("Field: ") + name);
}

DBE_API dbe_status DBE_CALL dbe_cursor_first(dbe_cursor cursor) {
    dbe::ClearErrors();
    if (Status s = CheckCursor(cursor)) return s;
    return cursor->cursor->First();
}

DBE_API dbe_status DBE_CALL dbe_cursor_last(dbe_cursor cursor) {
    dbe::ClearErrors();
    if (Status s = CheckCursor(cursor)) return s;
    return cursor->cursor->Last();
}

DBE_API dbe_status DBE_CALL dbe_cursor_move(dbe_cursor cursor, int32_t count, int32_t* moved) {
    dbe::ClearErrors();
    if (Status s = CheckCursor(cursor)) return s;
    int32_t m = 0;
    Status s = cursor->cursor->Move(count, m);
    if (moved) *moved = m;
    return s;
}

DBE_API dbe_status DBE_CALL dbe_cursor_state(dbe_cursor cursor, int32_t* bof, int32_t* eof) {
    dbe::ClearErrors();
    if (Status s = CheckCursor(cursor)) return s;
    if (bof) *bof = cursor->cursor->bof();
    if (eof) *eof = cursor->cursor->eof();
    return DBE_OK;
}

DBE_API dbe_status DBE_CALL dbe_cursor_fetch(dbe_cursor cursor, int32_t offset, uint32_t count,
                                             void* buffer, uint32_t* fetched,
                                             int32_t* current_index) {
    dbe::ClearErrors();
    if (Status s = CheckCursor(cursor)) return s;
    if (count > 0 && !buffer) return Fail(DBE_E_INVALID_ARGUMENT);
    uint32_t f = 0;
    int32_t cur = -1;
    Status s = cursor->cursor->Fetch(offset, count, static_cast<uint8_t*>(buffer), f, cur);
    if (fetched) *fetched = f;
    if (current_index) *current_index = cur;
    return s;
}

DBE_API dbe_status DBE_CALL dbe_record_value(dbe_cursor cursor, const void* record,
                                             uint16_t number, dbe_value* out) {
    dbe::ClearErrors();
    if (Status s = CheckCursor(cursor)) return s;
    if (!record || !out) return Fail(DBE_E_INVALID_ARGUMENT);
    const dbe::Field* f;
    if (Status s = FieldOf(cursor, number, f)) return s;
    dbe::DecodeValue(*f, static_cast<const uint8_t*>(record), *out);
    return DBE_OK;
}

DBE_API dbe_status DBE_CALL dbe_record_bytes(dbe_cursor cursor, const void* record,
                                             uint16_t number, uint32_t offset, void* buffer,
                                             uint32_t capacity, uint32_t* copied, uint32_t* length) {
    dbe::ClearErrors();
    if (Status s = CheckCursor(cursor)) return s;
    if (!record || (capacity && !buffer)) return Fail(DBE_E_INVALID_ARGUMENT);
    const dbe::Field* f;
    if (Status s = FieldOf(cursor, number, f)) return s;
    const auto* rec = static_cast<const uint8_t*>(record);
    uint32_t total = 0, n = 0;
    Status s = DBE_OK;
    if (f->type == DBE_FT_ALPHA || f->type == DBE_FT_BYTES) {
        total = f->type == DBE_FT_ALPHA ? dbe::AlphaLength(*f, rec) : f->size;
        if (offset < total) {
            n = std::min(capacity, total - offset);
            std::memcpy(buffer, rec + f->offset + offset, n);
        }
    } else if (f->type >= DBE_FT_MEMO && f->type <= DBE_FT_GRAPHIC) {
        s = cursor->cursor->table().ReadBlob(*f, rec, offset, static_cast<uint8_t*>(buffer),
                                              capacity, n, total);
    } else {
        return Fail(DBE_E_TYPE_MISMATCH);
    }
    if (copied) *copied = n;
    if (length) *length = total;
    return s;
}

DBE_API dbe_status DBE_CALL dbe_record_text(dbe_cursor cursor, const void* record, uint16_t number,
                                            char* buffer, uint32_t capacity, uint32_t* length,
                                            int32_t* blank) {
    dbe::ClearErrors();
    if (Status s = CheckCursor(cursor)) return s;
    if (!record || !buffer || capacity == 0) return Fail(DBE_E_INVALID_ARGUMENT);
    const dbe::Field* f;
    if (Status s = FieldOf(cursor, number, f)) return s;
    std::string text;
    bool isBlank = false;
    dbe::FormatText(*f, static_cast<const uint8_t*>(record), text, isBlank);
    if (blank) *blank = isBlank;
    if (length) *length = static_cast<uint32_t>(text.size());
    size_t n = std::min<size_t>(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return n < text.size() ? Fail(DBE_E_BUFFER_TOO_SMALL) : Status{DBE_OK};
}

DBE_API dbe_status DBE_CALL dbe_cursor_value(dbe_cursor cursor, uint16_t number, dbe_value* out) {
    dbe::ClearErrors();
    if (Status s = CheckCursor(cursor)) return s;
    const uint8_t* rec;
    if (Status s = CurrentRecord(cursor, rec)) return s;
    return dbe_record_value(cursor, rec, number, out);
}

DBE_API dbe_status DBE_CALL dbe_cursor_bytes(dbe_cursor cursor, uint16_t number, uint32_t offset,
                                             void* buffer, uint32_t capacity, uint32_t* copied,
                                             uint32_t* length) {
    dbe::ClearErrors();
    if (Status s = CheckCursor(cursor)) return s;
    const uint8_t* rec;
    if (Status s = CurrentRecord(cursor, rec)) return s;
    return dbe_record_bytes(cursor, rec, number, offset, buffer, capacity, copied, length);
}

DBE_API dbe_status DBE_CALL dbe_cursor_text(dbe_cursor cursor, uint16_t number, char* buffer,
                                            uint32_t capacity, uint32_t* length, int32_t* blank) {
    dbe::ClearErrors();
    if (Status s = CheckCursor(cursor)) return s;
    if (!buffer || capacity == 0) return Fail(DBE_E_INVALID_ARGUMENT);
    const uint8_t* rec;
    if (Status s = CurrentRecord(cursor, rec)) return s;
    return dbe_record_text(cursor, rec, number, buffer, capacity, length, blank);
}

DBE_API dbe_status DBE_CALL dbe_cursor_locate_value(dbe_cursor cursor, uint16_t number,
                                                    const dbe_value* value, const void* bytes,
                                                    uint32_t length) {
    dbe::ClearErrors();
    if (Status s = CheckCursor(cursor)) return s;
    if (!value) return Fail(DBE_E_INVALID_ARGUMENT);
    const dbe::Field* f;
    if (Status s = FieldOf(cursor, number, f)) return s;
    dbe::Cursor& cur = *cursor->cursor;
    const dbe::Field field = *f;
    const uint16_t ft = static_cast<uint16_t>(field.type);

    if (value->blank) {
        return cur.LocateScan(number, [&](const uint8_t* rec) {
            dbe_value v;
            dbe::DecodeValue(field, rec, v);
            return v.blank != 0;
        });
    }
    if (ft == DBE_FT_ALPHA || ft == DBE_FT_BYTES) {
        if (length && !bytes) return Fail(DBE_E_INVALID_ARGUMENT);
        if (length > field.size) return Fail(DBE_E_RECORD_NOT_FOUND);
        std::string want(static_cast<const char*>(bytes), length);
        return cur.LocateScan(number, [&](const uint8_t* rec) {
            const uint8_t* p = rec + field.offset;
            if (ft == DBE_FT_ALPHA)
                return dbe::AlphaLength(field, rec) == length && std::memcmp(p, want.data(), length) == 0;
            if (std::memcmp(p, want.data(), length) != 0) return false;
            for (uint32_t i = length; i < field.size; ++i)
                if (p[i]) return false;
            return true;
        });
    }
    if (!IsIntegerType(ft) && !IsFloatType(ft)) return Fail(DBE_E_TYPE_MISMATCH);
    // Compare as numbers; the value may come in either numeric member.
    const bool valueIsFloat = IsFloatType(value->type);
    const double wantNumber = valueIsFloat ? value->number : static_cast<double>(value->integer);
    if (IsIntegerType(ft) && valueIsFloat && std::floor(wantNumber) != wantNumber)
        return Fail(DBE_E_RECORD_NOT_FOUND);
    const int64_t wantInt = valueIsFloat ? static_cast<int64_t>(wantNumber) : value->integer;
    auto compare = [&](const uint8_t* rec) -> int {
        dbe_value v;
        dbe::DecodeValue(field, rec, v);
        if (v.blank) return -1;  // blanks sort first
        if (IsIntegerType(ft)) return v.integer < wantInt ? -1 : v.integer > wantInt ? 1 : 0;
        return v.number < wantNumber ? -1 : v.number > wantNumber ? 1 : 0;
    };
    const dbe::Header& h = cur.table().header();
    const bool keyField = h.fileType == 0 && h.keyFields > 0 && number == 1 && ft != DBE_FT_BCD;
    if (keyField) {
        bool used = false;
        Status s = cur.LocateByIndex({}, compare, used);
        if (used || s != DBE_OK) return s;
    }
    return cur.LocateScan(number, [&](const uint8_t* rec) { return compare(rec) == 0; });
}

DBE_API dbe_status DBE_CALL dbe_cursor_locate_text(dbe_cursor cursor, uint16_t number,
                                                   const char* text, uint32_t length,
                                                   uint16_t code_page, uint32_t flags) {
    dbe::ClearErrors();
    if (Status s = CheckCursor(cursor)) return s;
    if ((length && !text) || (flags & ~(DBE_MATCH_PREFIX | DBE_MATCH_NOCASE)))
        return Fail(DBE_E_INVALID_ARGUMENT);
    const dbe::Field* f;
    if (Status s = FieldOf(cursor, number, f)) return s;
    dbe::Cursor& cur = *cursor->cursor;
    const uint16_t tableCp = cur.table().codePage();
    std::string want(text ? text : "", length);
    // Between pages the engine does not know, the bytes are compared as given.
    if (code_page != 0 && tableCp != 0 && code_page != tableCp) {
        std::string converted;
        if (dbe::ConvertText(want, code_page, tableCp, converted)) want = converted;
    }
    const bool prefix = flags & DBE_MATCH_PREFIX;
    const bool nocase = flags & DBE_MATCH_NOCASE;
    const auto& fold = dbe::FoldTable(tableCp);
    if (nocase)
        for (char& c : want) c = static_cast<char>(fold[static_cast<uint8_t>(c)]);
    const dbe::Field field = *f;
    std::string scratch;
    auto matches = [&](const char* p, size_t n) {
        if (prefix ? n < want.size() : n != want.size()) return false;
        if (!nocase) return std::memcmp(p, want.data(), want.size()) == 0;
        for (size_t i = 0; i < want.size(); ++i)
            if (fold[static_cast<uint8_t>(p[i])] != static_cast<uint8_t>(want[i])) return false;
        return true;
    };
    return cur.LocateScan(number, [&](const uint8_t* rec) {
        if (field.type == DBE_FT_ALPHA)
            return matches(reinterpret_cast<const char*>(rec + field.offset), dbe::AlphaLength(field, rec));
        bool blank;
        dbe::FormatText(field, rec, scratch, blank);
        return matches(scratch.data(), scratch.size());
    });
}

DBE_API const dbe_api* DBE_CALL dbe_get_api(uint32_t api_version) {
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
        dbe_cursor_fetch,
        dbe_record_value,
        dbe_record_bytes,
        dbe_record_text,
        dbe_cursor_value,
        dbe_cursor_bytes,
        dbe_cursor_text,
        dbe_cursor_locate_value,
        dbe_cursor_locate_text,
    };
    return api_version == DBE_API_VERSION ? &api : nullptr;
}

}  // extern "C"
