/*
 * Connects the data set to a cursor of the database engine. Settings can change only while the
 * table is closed; InternalOpen turns them into a request, opens the cursor and records field
 * types, record size and code page. InternalFetch and InternalLocate depend on that record to
 * decode rows and to choose a way of searching, and InternalClose drops the cursor and the
 * buffers. Engine calls go through the default session, whose Check and Raise handle the status
 * codes, and text conversion goes through the platform hooks when they are set.
 */
#include "core/Table.h"

#include <algorithm>
#include <cctype>

#include "core/ClassRegistry.h"
#include "core/Engine.h"
#include "core/Exceptions.h"

#include <engineclient/TableType.h>

static TRegisterClass<TTable> registerTable("TTable");

namespace {

// An engine type without a case becomes ftUnknown instead of an error, so such a column does not
// stop the table from opening.
TFieldType FieldTypeOf(uint16_t t) {
    switch (t) {
    case DBE_FT_ALPHA: return TFieldType::ftString;
    case DBE_FT_DATE: return TFieldType::ftDate;
    case DBE_FT_SHORT: return TFieldType::ftSmallint;
    case DBE_FT_LONG: return TFieldType::ftInteger;
    case DBE_FT_MONEY: return TFieldType::ftCurrency;
    case DBE_FT_NUMBER: return TFieldType::ftFloat;
    case DBE_FT_LOGICAL: return TFieldType::ftBoolean;
    case DBE_FT_MEMO: return TFieldType::ftMemo;
    case DBE_FT_BLOB: return TFieldType::ftBlob;
    case DBE_FT_FMTMEMO: return TFieldType::ftFmtMemo;
    case DBE_FT_OLE: return TFieldType::ftOle;
    case DBE_FT_GRAPHIC: return TFieldType::ftGraphic;
    case DBE_FT_TIME: return TFieldType::ftTime;
    case DBE_FT_TIMESTAMP: return TFieldType::ftDateTime;
    case DBE_FT_AUTOINC: return TFieldType::ftAutoInc;
    case DBE_FT_BCD: return TFieldType::ftBCD;
    case DBE_FT_BYTES: return TFieldType::ftBytes;
    default: return TFieldType::ftUnknown;
    }
}

// These types carry their value in the integer member of a cell or search value. Dates, times and
// logicals are among them, though their display text is not a plain number, hence the narrower
// test below.
bool IsIntegerType(uint16_t t) {
    return t == DBE_FT_SHORT || t == DBE_FT_LONG || t == DBE_FT_AUTOINC || t == DBE_FT_LOGICAL ||
           t == DBE_FT_DATE || t == DBE_FT_TIME;
}

// Types whose display text is the decimal integer.
bool IsWholeNumberType(uint16_t t) {
    return t == DBE_FT_SHORT || t == DBE_FT_LONG || t == DBE_FT_AUTOINC;
}

bool IsBlobType(uint16_t t) {
    return t == DBE_FT_MEMO || t == DBE_FT_BLOB || t == DBE_FT_FMTMEMO || t == DBE_FT_OLE ||
           t == DBE_FT_GRAPHIC;
}

}  // namespace

TTable::TTable(TComponent* owner) : TDataSet(owner) {}

// The close has to start here: once this destructor has finished, virtual calls no longer reach
// TTable's InternalClose and the cursor member is gone.
TTable::~TTable() { CloseForDestruction(); }

// SessionName, IndexName and DefaultIndex are taken at the only values the table honours (the
// default session, the default index), so a description that states them still loads.
const TPropertyTable* TTable::Properties() const {
    // Both tables are static locals, built on the first call and shared by all instances. Static
    // storage also lets the TableType lambda use kTypes without a capture, after this function has
    // returned.
    static const TIdentValue<TTableType> kTypes[] = {{"ttDefault", TTableType::ttDefault},
                                                     {"ttParadox", TTableType::ttParadox},
                                                     {"ttDBase", TTableType::ttDBase},
                                                     {"ttASCII", TTableType::ttASCII}};
    static const TPropertyTable table =
        TPropertyTable::Of<TTable>(TDataSet::Properties())
            .Prop("TableName", &TTable::SetTableName)
            .Prop("DatabaseName", &TTable::SetDatabaseName)
            .Prop("ReadOnly", &TTable::SetReadOnly)
            .Prop("Exclusive", &TTable::SetExclusive)
            .Custom("TableType", [](TTable& t, const TValue& v) { t.SetTableType(IdentValue(v, kTypes)); })
            .Custom("SessionName", [](TTable&, const TValue& v) { if (!v.AsString().empty()) InvalidPropertyValue(); })
            .Custom("IndexName", [](TTable&, const TValue& v) { if (!v.AsString().empty()) InvalidPropertyValue(); })
            .Custom("DefaultIndex", [](TTable&, const TValue& v) { if (!v.AsBool()) InvalidPropertyValue(); });
    return &table;
}

// Called by each setter before it stores anything, so a refused change leaves the old value. A
// table named Orders reports "Orders: Cannot perform this operation on an open dataset"; an
// unnamed one omits the prefix.
void TTable::CheckInactive() const {
    if (Active())
        throw EDatabaseError((Name().empty() ? std::string() : Name() + ": ") +
                             "Cannot perform this operation on an open dataset");
}

void TTable::SetDatabaseName(std::string name) {
    CheckInactive();
    m_databaseName = std::move(name);
}
void TTable::SetTableName(std::string name) {
    CheckInactive();
    m_tableName = std::move(name);
}
void TTable::SetTableType(TTableType type) {
    CheckInactive();
    m_tableType = type;
}
void TTable::SetReadOnly(bool value) {
    CheckInactive();
    m_readOnly = value;
}
void TTable::SetExclusive(bool value) {
    CheckInactive();
    m_exclusive = value;
}

// An explicit type wins over the name. The result is never ttDefault, which InternalOpen relies on
// when it lets Paradox be its default case.
TTableType TTable::EffectiveTableType() const {
    if (m_tableType != TTableType::ttDefault)
        return m_tableType;
    switch (engineclient::TableTypeFromName(m_tableName)) {
    case engineclient::TableType::kDBase: return TTableType::ttDBase;
    case engineclient::TableType::kAscii: return TTableType::ttASCII;
    case engineclient::TableType::kParadox: break;
    }
    return TTableType::ttParadox;
}

// Opens the table in the default session's database for DatabaseName: read/write and shared
// unless asked otherwise; a read-only answer reopens for reading only; a password-protected
// table (or one that none of the session's passwords opens) asks for passwords until one fits
// or the prompt is cancelled.
void TTable::InternalOpen(std::vector<TFieldDef>& defs) {
    TSession& session = TSession::Default();
    const dbe_api& api = session.Api();

    engineclient::TableType type = engineclient::TableType::kParadox;
    switch (EffectiveTableType()) {
    case TTableType::ttDBase: type = engineclient::TableType::kDBase; break;
    case TTableType::ttASCII: type = engineclient::TableType::kAscii; break;
    default: break;
    }
    engineclient::TableRequest request{m_databaseName, m_tableName, engineclient::DriverName(type), 0};
    if (m_readOnly)
        request.flags |= DBE_OPEN_READ_ONLY;
    if (m_exclusive)
        request.flags |= DBE_OPEN_EXCLUSIVE;
    const engineclient::OpenOutcome opened =
        engineclient::OpenTable(session.Engine(), request, EnginePlatform().askPassword, m_cursor);
    // A failed open is raised before the try block below, so the cleanup there covers only errors
    // that come after the cursor is open.
    if (!opened.Ok())
        TSession::Raise(opened);
    m_openedReadOnly = opened.readOnly;
    const dbe_cursor cursor = m_cursor.Handle();
    // The cursor is open from here on. If reading the description fails, it must be closed again
    // before the error goes on to the caller.
    try {
        dbe_table_info info{};
        session.Check(api.cursor_table_info(cursor, &info));
        m_codePage = info.code_page;
        m_recordSize = info.record_size;
        m_fieldTypes.clear();
        const auto toAnsi = EnginePlatform().toAnsi;
        // The engine counts fields from 1 while the vectors count from 0, so m_fieldTypes[0]
        // describes field 1.
        for (uint16_t i = 1; i <= info.field_count; ++i) {
            dbe_field_desc d{};
            session.Check(api.cursor_field_desc(cursor, i, &d));
            // Forces a terminator into the last byte, because the name is read as a C string just
            // below.
            d.name[sizeof d.name - 1] = 0;
            TFieldDef def;
            def.name = toAnsi ? toAnsi(d.name, m_codePage) : std::string(d.name);
            def.type = FieldTypeOf(d.type);
            // Alpha and byte fields report their size in the length member, the other types in the
            // size member.
            def.size = d.type == DBE_FT_ALPHA || d.type == DBE_FT_BYTES ? d.length : d.size;
            defs.push_back(std::move(def));
            // Kept in step with defs: InternalFetch uses the number of entries as its column count
            // and the position as the column.
            m_fieldTypes.push_back(d.type);
        }
    } catch (...) {
        InternalClose();
        throw;
    }
}

// Without a cursor there is nothing to do, so a repeated close is harmless. The field types go
// too, since they describe only the table that was open.
void TTable::InternalClose() noexcept {
    if (!m_cursor)
        return;
    m_cursor.Close();  // nothing to close once the session has ended
    m_fieldTypes.clear();
    m_cells = {};
    m_records = {};
}

void TTable::InternalFirst() {
    TSession& s = TSession::Default();
    const dbe_status st = s.Api().cursor_first(m_cursor.Handle());
    // End of file is accepted as a result, so going to the first record of an empty table raises
    // nothing.
    if (st != DBE_OK && st != DBE_E_EOF)
        s.Raise(st);
}

void TTable::InternalLast() {
    TSession& s = TSession::Default();
    const dbe_status st = s.Api().cursor_last(m_cursor.Handle());
    // As in InternalFirst, end of file is not an error here.
    if (st != DBE_OK && st != DBE_E_EOF)
        s.Raise(st);
}

int TTable::InternalMoveBy(int distance) {
    TSession& s = TSession::Default();
    int32_t moved = 0;
    s.Check(s.Api().cursor_move(m_cursor.Handle(), distance, &moved));
    // Returns the engine's count of records moved, not the distance asked for.
    return moved;
}

// One read decodes the records' values into cells; display texts of Alpha, BCD and whole
// numbers come from the cells too, the others from the engine on the raw record.
void TTable::InternalFetch(int offset, int count, std::vector<TRecordData>& records,
                           int& currentIndex) {
    TSession& s = TSession::Default();
    const dbe_api& api = s.Api();
    dbe_cursor cursor = m_cursor.Handle();
    // Both results are reset before the early return, so a count of zero or less yields no records
    // and index -1.
    records.clear();
    currentIndex = -1;
    if (count <= 0)
        return;
    const std::size_t fieldCount = m_fieldTypes.size();
    // The buffers only grow while the table is open. Reading 20 records of 8 fields makes 160
    // cells; a later read of one record uses the first 8 and allocates nothing.
    m_cells.resize(std::max(m_cells.size(), static_cast<std::size_t>(count) * fieldCount));
    m_records.resize(std::max(m_records.size(), static_cast<std::size_t>(count) * m_recordSize));
    uint32_t fetched = 0;
    int32_t current = -1;
    // A single call fills both buffers: decoded cells for the values and raw records for
    // record_text. It also reports how many records came back and which of them is current.
    s.Check(api.cursor_read(cursor, offset, static_cast<uint32_t>(count), 0, nullptr,
                            static_cast<uint16_t>(fieldCount), m_cells.data(), m_records.data(),
                            &fetched, &current));
    const auto toAnsi = EnginePlatform().toAnsi;
    std::string text;  // display texts from the engine, made when the first is needed
    records.resize(fetched);
    for (uint32_t r = 0; r < fetched; ++r) {
        // Records and cells lie row after row. With 8 fields, record 2 starts at cell 16 and at
        // byte 2 * m_recordSize.
        const void* rec = m_records.data() + static_cast<std::size_t>(r) * m_recordSize;
        const dbe_cell* row = m_cells.data() + static_cast<std::size_t>(r) * fieldCount;
        TRecordData& out = records[r];
        out.values.resize(fieldCount);
        out.displayTexts.resize(fieldCount);
        for (std::size_t f = 0; f < fieldCount; ++f) {
            const auto number = static_cast<uint16_t>(f + 1);
            const uint16_t type = m_fieldTypes[f];
            const dbe_cell& v = row[f];
            std::string display;
            if (v.blank) {
                // blank fields have no display text
            } else if (type == DBE_FT_ALPHA || type == DBE_FT_BCD) {
                // The length comes from the cell, so the bytes need no terminator.
                display.assign(v.bytes, v.length);
            } else if (IsWholeNumberType(type)) {
                display = std::to_string(v.integer);
            } else {
                // One buffer serves the remaining fields of the whole fetch. It starts at 256
                // bytes and keeps its larger size if a longer text makes it grow.
                if (text.empty())
                    text.assign(256, '\0');
                uint32_t length = 0;
                dbe_status st = api.record_text(cursor, rec, number, text.data(),
                                                static_cast<uint32_t>(text.size()), &length, nullptr);
                if (st == DBE_E_BUFFER_TOO_SMALL) {
                    // The first call leaves the needed length behind, and one more byte is added
                    // for the terminator: a length of 300 leads to a buffer of 301.
                    text.assign(length + 1, '\0');
                    st = api.record_text(cursor, rec, number, text.data(),
                                         static_cast<uint32_t>(text.size()), &length, nullptr);
                }
                // Checked after the possible retry, so a buffer that was merely too small is not
                // raised as an error.
                s.Check(st);
                display.assign(text.data(), length);
            }
            // Conversion comes before the value is built, so an alpha field's value and its
            // display text are the same converted string.
            if (toAnsi)
                display = toAnsi(display, m_codePage);
            TFieldValue& value = out.values[f];
            // The order of the tests matters: IsIntegerType also accepts logicals, so they must be
            // caught first or they would arrive as integers instead of booleans.
            if (v.blank) {
                value = TFieldValue::Null();
            } else if (type == DBE_FT_ALPHA) {
                value = TFieldValue::FromText(display);
            } else if (type == DBE_FT_LOGICAL) {
                value = TFieldValue::FromBool(v.integer != 0);
            } else if (IsIntegerType(type)) {
                value = TFieldValue::FromInt(v.integer);
            } else if (type == DBE_FT_BYTES) {
                value.kind = TFieldValue::Kind::Bytes;
                // Raw bytes are taken from the cell, not from the display text, and so escape the
                // code page conversion.
                value.s.assign(v.bytes, v.length);
            } else if (IsBlobType(type)) {
                // Blob data stays in the memo file until someone asks for it.
                value.kind = TFieldValue::Kind::Bytes;
            } else {
                // Types not caught above, such as number, money, BCD and time stamp, use the
                // cell's floating-point member.
                value = TFieldValue::FromFloat(v.number);
            }
            // Moved only now, because the alpha branch above still reads it.
            out.displayTexts[f] = std::move(display);
        }
    }
    // Set after the rows are decoded, so an error on the way leaves the index at -1.
    currentIndex = current;
}

// Searches in one of two ways: by text with match flags, or by a typed value. Only "record not
// found" becomes false; other failures go through Check.
bool TTable::InternalLocate(const TField& field, const TFieldValue& value,
                            TLocateOptions options) {
    TSession& s = TSession::Default();
    const dbe_api& api = s.Api();
    dbe_cursor cursor = m_cursor.Handle();
    // The engine is given the field's number, while the type list is looked up by the field's
    // index. An index out of range throws from at().
    const auto number = static_cast<uint16_t>(field.FieldNo());
    const uint16_t type = m_fieldTypes.at(field.Index());
    dbe_status st;
    // Text "42" on a long field goes to the value search when no options are set. With an option
    // set, or on a non-integer field, it is matched as text.
    const bool textSearch = value.kind == TFieldValue::Kind::Text &&
                            (type == DBE_FT_ALPHA || options != 0 || !IsIntegerType(type));
    if (textSearch) {
        uint32_t flags = 0;
        if (options & loPartialKey)
            flags |= DBE_MATCH_PREFIX;
        if (options & loCaseInsensitive)
            flags |= DBE_MATCH_NOCASE;
        // Tells the engine which code page the search text is in; without the hook, 0 is passed.
        const auto cp = EnginePlatform().ansiCodePage;
        st = api.cursor_locate_text(cursor, number, value.s.data(),
                                    static_cast<uint32_t>(value.s.size()),
                                    static_cast<uint16_t>(cp ? cp() : 0), flags);
    } else {
        dbe_value v{};
        v.type = type;
        switch (value.kind) {
        case TFieldValue::Kind::Null: v.blank = 1; break;
        case TFieldValue::Kind::Integer:
            if (IsIntegerType(type)) {
                v.integer = value.i;
            } else {
                // An integer sought in a non-integer field is sent as a floating number, so 5 is
                // looked up as 5.0.
                v.type = DBE_FT_NUMBER;
                v.number = static_cast<double>(value.i);
            }
            break;
        case TFieldValue::Kind::Boolean: v.integer = value.b ? 1 : 0; break;
        case TFieldValue::Kind::Float:
            v.type = DBE_FT_NUMBER;
            v.number = value.f;
            break;
        case TFieldValue::Kind::Text:
        case TFieldValue::Kind::Bytes:
            // The value holds only the length here; the bytes themselves are passed beside it in
            // the call below.
            v.length = static_cast<uint32_t>(value.s.size());
            break;
        }
        st = api.cursor_locate_value(cursor, number, &v, value.s.data(),
                                     static_cast<uint32_t>(value.s.size()));
    }
    if (st == DBE_E_RECORD_NOT_FOUND)
        return false;
    s.Check(st);
    return true;
}
