/*
 * Writes a table file in one pass, and optionally its primary index, from records that the caller
 * fills field by field. Record's setters check a value and encode it into a byte image in which a
 * byte-wise comparison follows numeric order and zero bytes mean blank. Append copies that image
 * into the current block, links full blocks into a chain and gathers them in a buffer that
 * FlushOutput hands to the sink behind a zeroed header. Finish must come last: it flushes the
 * rest, writes the real header over the zeros and then builds the index from the first keys and
 * counts Append kept. A failure stored in m_fatal is returned by later Append and Finish calls,
 * while a refused record leaves the writer usable.
 */
#include "tablewriter/TableWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "tableformat/TableFormat.h"

namespace tablewriter {

namespace {

namespace tf = tableformat;
namespace hd = tableformat::header;

constexpr uint32_t kMaxBlocks = 0xFFFF;         // block numbers are 16-bit
constexpr uint32_t kMaxIndexedBlocks = 0x7FFF;  // the index stores them as signed shorts
constexpr size_t kOutputBytes = 1 << 20;        // blocks are handed to the sink in chunks this big

bool IsBlob(FieldType t) { return tf::IsBlobCode(static_cast<uint8_t>(t)); }

// Bytes a field of a fixed-size type takes; 0 for the sized ones.
uint32_t FixedSize(FieldType t) { return tf::FixedSize(static_cast<uint8_t>(t)); }

bool IsKnownType(FieldType t) { return tf::IsKnownCode(static_cast<uint8_t>(t)); }

// The lowest file version id that knows the type: 3.x has the five basic types, 4.x adds the
// blob types, 5.x the rest.
int FirstVersionOf(FieldType t) {
    switch (t) {
    case FieldType::kAlpha:
    case FieldType::kDate:
    case FieldType::kShort:
    case FieldType::kMoney:
    case FieldType::kNumber:
        return 3;
    case FieldType::kMemo:
    case FieldType::kBlob:
    case FieldType::kFormattedMemo:
    case FieldType::kOle:
    case FieldType::kGraphic:
        return 5;
    // Covers every type without a case above, so a type added to the enum needs version 10 or
    // higher until it gets its own case.
    default:
        return 10;
    }
}

uint8_t SortOrderFor(uint16_t codePage) { return tf::SortOrderForCodePage(codePage); }

// Little-endian, as headers, block links and blob references are stored; record values go through
// the big-endian encoders instead. Bits above the sixteenth are dropped without notice, so the
// caller keeps v within 0xFFFF.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The size byte of a field descriptor. For BCD it carries the number of decimals, because the
// stored length is fixed; other types give the bytes they take in the record, which for a blob
// means leader plus tail.
uint8_t SizeByte(const Field& f, uint32_t bytes) {
    if (f.type == FieldType::kBcd) return static_cast<uint8_t>(f.size);
    return static_cast<uint8_t>(bytes);
}

int NameArea(int version) { return static_cast<int>(tf::NameAreaSize(version)); }

// Folds ASCII letters only, independent of locale, so "Name" and "NAME" clash while bytes above
// 127 must match exactly.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

const char* StatusText(Status s) {
    switch (s) {
    case Status::kOk: return "ok";
    case Status::kBadLayout: return "the table's layout is not valid";
    case Status::kWrongType: return "the value does not suit the field's type";
    case Status::kTooLong: return "the value is longer than the field";
    case Status::kBadValue: return "the field cannot hold the value";
    case Status::kKeyOrder: return "the key is not above the previous record's";
    case Status::kTableFull: return "the table cannot hold more records";
    case Status::kWriteFailed: return "the table could not be written";
    case Status::kFinished: return "the table is already finished";
    }
    // The switch has no default, so compilers can warn when a new Status lacks a text; a value
    // outside the enum ends up here.
    return "unknown status";
}

// ---- Sinks -------------------------------------------------------------------------------

bool MemorySink::Write(const uint8_t* data, size_t size) {
    bytes.insert(bytes.end(), data, data + size);
    return true;
}

bool MemorySink::WriteAt(uint64_t offset, const uint8_t* data, size_t size) {
    // Overwrites existing bytes and never grows the buffer. Comparing with the space left, rather
    // than adding offset and size, keeps a huge offset from wrapping round and passing.
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    std::memcpy(bytes.data() + offset, data, size);
    return true;
}

bool FileSink::Write(const uint8_t* data, size_t size) {
    if (std::fwrite(data, 1, size, m_file) != size) return false;
    // WriteAt takes m_end as the limit of what may be overwritten, so it advances only after a
    // complete write.
    m_end += size;
    return true;
}

bool FileSink::WriteAt(uint64_t offset, const uint8_t* data, size_t size) {
    // Only the header is rewritten: offsets stay far below what a long can seek to.
    if (offset > m_end || size > m_end - offset || offset > 0x7FFFFFFF) return false;
    // Offsets count from the start of the file, so the table has to begin at the file's first
    // byte.
    if (std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0) return false;
    const bool ok = std::fwrite(data, 1, size, m_file) == size;
    // The seek back to the end comes first in the expression so that it runs even after a failed
    // write; otherwise the next Write would land in the middle of the file.
    return std::fseek(m_file, 0, SEEK_END) == 0 && ok;
}

// stdio buffers its output, so a full disk may show up only here even though each fwrite
// succeeded. Finish does not call this; the sink's owner has to before relying on the file.
bool FileSink::Flush() { return std::fflush(m_file) == 0 && !std::ferror(m_file); }

// ---- Value encodings ---------------------------------------------------------------------

void EncodeInt(uint8_t* p, int size, int64_t v) {
    // Big-endian with the sign bit flipped, which makes memcmp order equal numeric order. In two
    // bytes, -1 becomes 7F FF, 0 becomes 80 00 and 5 becomes 80 05. The lowest value, -32768,
    // would become 00 00, the blank pattern, which is why SetInt refuses it.
    const uint32_t u = static_cast<uint32_t>(v);
    switch (size) {  // the sizes records use, spelled out: this runs for every number written
    case 1: p[0] = static_cast<uint8_t>(u ^ 0x80); return;
    case 2:
        p[0] = static_cast<uint8_t>((u >> 8) ^ 0x80);
        p[1] = static_cast<uint8_t>(u);
        return;
    case 4:
        p[0] = static_cast<uint8_t>((u >> 24) ^ 0x80);
        p[1] = static_cast<uint8_t>(u >> 16);
        p[2] = static_cast<uint8_t>(u >> 8);
        p[3] = static_cast<uint8_t>(u);
        return;
    }
    // Any other size, filled from the last byte back. The size must be at least 1, since the first
    // byte is always touched afterwards.
    for (int i = size - 1; i >= 0; --i) {
        p[i] = static_cast<uint8_t>(v & 0xFF);
        v >>= 8;
    }
    p[0] ^= 0x80;
}

// Puts the IEEE bits in big-endian order and makes them sort as bytes: a positive value gets its
// top bit set, a negative one has all bits inverted so that larger magnitudes sort lower. 1.0 (3F
// F0 00...) becomes BF F0 00..., and -1.0 (BF F0 00...) becomes 40 0F FF....
void EncodeDouble(uint8_t* p, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<uint8_t>(bits & 0xFF);
        bits >>= 8;
    }
    if (p[0] & 0x80) {
        for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(~p[i]);
    } else {
        p[0] |= 0x80;
    }
}

// Writes 17 bytes: a lead byte, then 32 digits packed two to a byte with the decimal point
// implied. With 2 decimals "12.5" gives C2, fourteen bytes 00, then 12 50; "-12.5" gives 42,
// fourteen bytes FF, then ED AF. Nothing is written to p unless the whole text is accepted.
bool EncodeBcd(uint8_t* p, int decimals, std::string_view text) {
    if (decimals < 0 || decimals > 32) return false;
    bool negative = false;
    size_t i = 0;
    // A sign counts only as the first character; a second one fails in the loop below.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::string intPart, fracPart;
    bool inFrac = false;
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '.' && !inFrac) {
            inFrac = true;
        } else if (ch >= '0' && ch <= '9') {
            (inFrac ? fracPart : intPart).push_back(ch);
        } else {
            return false;
        }
    }
    // Refuses an empty text, a lone sign or a lone point, while "5." and ".5" both pass.
    if (intPart.empty() && fracPart.empty()) return false;
    // Leading zeros do not count against the digits available. For "000" the search returns npos,
    // which min turns into the length, so the whole part is erased.
    intPart.erase(0, std::min(intPart.find_first_not_of('0'), intPart.size()));
    // Pads a short fraction with zeros and cuts a long one without rounding: with 2 decimals
    // "1.999" is stored as 1.99. Too many integer digits, in contrast, are an error.
    fracPart.resize(static_cast<size_t>(decimals), '0');
    const size_t intDigits = static_cast<size_t>(32 - decimals);
    if (intPart.size() > intDigits) return false;
    std::string digits(intDigits - intPart.size(), '0');
    digits += intPart;
    digits += fracPart;
    // The top bit is set for positive values so that they sort above negative ones. The decimals,
    // at most 32, stay below bit 0x40 and do not disturb it.
    p[0] = static_cast<uint8_t>((negative ? 0 : 0x80) | 0x40 | decimals);
    for (int k = 0; k < 16; ++k) {
        uint8_t hi = static_cast<uint8_t>(digits[2 * k] - '0');
        uint8_t lo = static_cast<uint8_t>(digits[2 * k + 1] - '0');
        // Inverting the digits makes a negative number with a larger magnitude sort lower.
        if (negative) {
            hi ^= 0x0F;
            lo ^= 0x0F;
        }
        p[1 + k] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

// Counts days in the Gregorian calendar with 1 January of year 1 as day 1. For 1 March 2000:
// 730119 days before the year, 59 before March in a common year, 1 for the leap day and 1 for the
// day itself make 730180.
int64_t DayNumber(int y, int m, int d) {
    auto daysBeforeYear = [](int64_t year) {
        const int64_t py = year - 1;
        return py * 365 + py / 4 - py / 100 + py / 400;
    };
    static const int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // Month and day are not validated, so the caller passes a real date. The leap day is added
    // only from March on, because January and February precede it.
    return daysBeforeYear(y) + kBefore[(m - 1) % 12] + (m > 2 && leap ? 1 : 0) + d;
}

// ---- Record ------------------------------------------------------------------------------

Record::Record(const TableWriter& writer)
    : m_writer(&writer), m_bytes(writer.recordSize(), 0) {}

// Zero bytes are the blank value, so this blanks every field and readies the record for reuse.
void Record::Clear() { std::memset(m_bytes.data(), 0, m_bytes.size()); }

// Setters call this before touching the record's bytes, so a refused value leaves the field as it
// was. Fields are numbered from 1 in the message, and the name is left out when the index is out
// of range. A later success does not clear the message.
Status Record::Fail(Status s, size_t field, const std::string& what) {
    m_message = "field " + std::to_string(field + 1);
    if (field < m_writer->m_layout.fields.size())
        m_message += " (" + m_writer->m_layout.fields[field].name + ")";
    m_message += ": " + what;
    return s;
}

void Record::SetBlank(size_t field) {
    // An index out of range is ignored here, whereas the other setters report it.
    if (field >= m_writer->m_fields.size()) return;
    const auto& f = m_writer->m_fields[field];
    std::memset(m_bytes.data() + f.offset, 0, f.size);
}

Status Record::SetInt(size_t field, int64_t value) {
    if (field >= m_writer->m_fields.size()) return Fail(Status::kWrongType, field, "no such field");
    const auto& f = m_writer->m_fields[field];
    // The limits leave out -2147483648, and -32768 for a short, because those encode to zero bytes
    // and would read back as blank.
    int64_t lo = -2147483647, hi = 2147483647;
    switch (f.type) {
    case FieldType::kShort:
        lo = -32767;
        hi = 32767;
        break;
    case FieldType::kTime:
        lo = 0;
        hi = 86399999;
        break;
    case FieldType::kLong:
    case FieldType::kDate:
    case FieldType::kAutoIncrement: break;
    default: return Fail(Status::kWrongType, field, "not a whole-number field");
    }
    if (value < lo || value > hi)
        return Fail(Status::kBadValue, field, std::to_string(value) + " is out of range");
    EncodeInt(m_bytes.data() + f.offset, static_cast<int>(f.size), value);
    return Status::kOk;
}

Status Record::SetDouble(size_t field, double value) {
    if (field >= m_writer->m_fields.size()) return Fail(Status::kWrongType, field, "no such field");
    const auto& f = m_writer->m_fields[field];
    if (f.type != FieldType::kNumber && f.type != FieldType::kMoney && f.type != FieldType::kTimestamp)
        return Fail(Status::kWrongType, field, "not a number field");
    // A NaN with all bits set would be inverted to zero bytes, the blank value, and NaN has no
    // place in a numeric order. Infinities are accepted.
    if (std::isnan(value)) return Fail(Status::kBadValue, field, "not a number");
    EncodeDouble(m_bytes.data() + f.offset, value);
    return Status::kOk;
}

Status Record::SetLogical(size_t field, bool value) {
    if (field >= m_writer->m_fields.size()) return Fail(Status::kWrongType, field, "no such field");
    const auto& f = m_writer->m_fields[field];
    if (f.type != FieldType::kLogical) return Fail(Status::kWrongType, field, "not a logical field");
    // The same bytes EncodeInt gives for 0 and 1 in one byte; plain 0 stays reserved for blank, so
    // false and blank differ.
    m_bytes[f.offset] = value ? 0x81 : 0x80;
    return Status::kOk;
}

Status Record::SetText(size_t field, std::string_view text) {
    if (field >= m_writer->m_fields.size()) return Fail(Status::kWrongType, field, "no such field");
    const auto& f = m_writer->m_fields[field];
    if (f.type != FieldType::kAlpha && f.type != FieldType::kMemo && f.type != FieldType::kFormattedMemo)
        return Fail(Status::kWrongType, field, "not a text field");
    // Alpha values are padded with NULs, so an embedded one could not be told from the padding.
    // Memos are held to the same rule.
    if (text.find('\0') != std::string_view::npos)
        return Fail(Status::kBadValue, field, "text with a NUL byte");
    // Memos share the blob format, so SetBytes checks the length and fills in the reference.
    if (f.type != FieldType::kAlpha) return SetBytes(field, text);
    // The limit is in bytes, not characters. A text that fills the field exactly has no
    // terminator, and an empty text is stored the same as blank.
    if (text.size() > f.size)
        return Fail(Status::kTooLong, field,
                    std::to_string(text.size()) + " bytes, the field holds " + std::to_string(f.size));
    uint8_t* p = m_bytes.data() + f.offset;
    std::memcpy(p, text.data(), text.size());
    // Clears what a longer earlier value left behind, as a record may be filled many times.
    std::memset(p + text.size(), 0, f.size - text.size());
    return Status::kOk;
}

Status Record::SetBytes(size_t field, std::string_view bytes) {
    if (field >= m_writer->m_fields.size()) return Fail(Status::kWrongType, field, "no such field");
    const auto& f = m_writer->m_fields[field];
    uint8_t* p = m_bytes.data() + f.offset;
    if (f.type == FieldType::kBytes) {
        if (bytes.size() > f.size)
            return Fail(Status::kTooLong, field,
                        std::to_string(bytes.size()) + " bytes, the field holds " + std::to_string(f.size));
        std::memcpy(p, bytes.data(), bytes.size());
        std::memset(p + bytes.size(), 0, f.size - bytes.size());
        return Status::kOk;
    }
    if (!IsBlob(f.type)) return Fail(Status::kWrongType, field, "not a bytes or blob field");
    // No memo file: the whole value lives in the leader, with offset 0 in the reference.
    if (bytes.size() > f.leader)
        return Fail(Status::kTooLong, field,
                    std::to_string(bytes.size()) + " bytes, the leader holds " + std::to_string(f.leader));
    // With a 10-byte leader, "abc" gives the 3 bytes, 7 zeros, a zero offset in bytes 10 to 13,
    // the length 3 in bytes 14 to 17 and the modification number in 18 and 19. An empty value
    // still gets that number, so it differs from a blank field.
    std::memset(p, 0, f.size);
    std::memcpy(p, bytes.data(), bytes.size());
    Put32(p + f.leader + 4, static_cast<uint32_t>(bytes.size()));
    Put16(p + f.leader + 8, 1);  // modification number
    return Status::kOk;
}

Status Record::SetBcd(size_t field, std::string_view decimal) {
    if (field >= m_writer->m_fields.size()) return Fail(Status::kWrongType, field, "no such field");
    const auto& f = m_writer->m_fields[field];
    if (f.type != FieldType::kBcd) return Fail(Status::kWrongType, field, "not a BCD field");
    uint8_t tmp[17];
    // The decimals come from the layout, since the size in m_fields is the field's length in
    // bytes.
    if (!EncodeBcd(tmp, m_writer->m_layout.fields[field].size, decimal))
        return Fail(Status::kBadValue, field,
                    std::string(1, '\'').append(decimal).append("' is not a decimal it holds"));
    std::memcpy(m_bytes.data() + f.offset, tmp, sizeof tmp);
    return Status::kOk;
}

// ---- TableWriter -------------------------------------------------------------------------

TableWriter::TableWriter(const Layout& layout, Sink& table, Sink* index)
    : m_layout(layout), m_table(table), m_indexSink(index) {
    // A constructor has no status to return, so a bad layout is kept in m_fatal for Append and
    // Finish to report. Returning here also matters because the block size used below may not be
    // set yet.
    if (Validate() != Status::kOk) {
        m_fatal = m_status;
        return;
    }
    // Sizes the buffer in whole blocks plus one more slot. With 32 KiB blocks that is 32 + 1 = 33
    // slots, and Append flushes when all of them are full and another block is needed.
    const size_t chunkBlocks = std::max<size_t>(1, kOutputBytes / m_blockSize);
    m_out.assign((chunkBlocks + 1) * m_blockSize, 0);
    m_lastKey.assign(m_keySize, 0);
    for (const FieldInfo& f : m_fields)
        if (f.type == FieldType::kAutoIncrement) m_autoIncrements.push_back(f.offset);
}

// Records the failure without making it permanent; callers that cannot go on also store the result
// in m_fatal.
Status TableWriter::Fail(Status s, std::string message) {
    m_message = std::move(message);
    return m_status = s;
}

// Checks the layout and works out offsets, key size, records per block and header size on the way.
// The first broken rule ends it, leaving those members partly set, so they count only after kOk.
Status TableWriter::Validate() {
    const Layout& l = m_layout;
    if (l.version < tf::kMinVersion || l.version > tf::kMaxVersion)
        return Fail(Status::kBadLayout, "version " + std::to_string(l.version) + " is not 3..12");
    const int maxBlockKiB = l.version < tf::kDataHeaderPartVersion ? 4 : 32;
    for (int kib : {l.blockKiB, l.indexBlockKiB})
        if (kib < 1 || kib > maxBlockKiB)
            return Fail(Status::kBadLayout, "blocks of " + std::to_string(kib) + " KiB (this level takes 1.." +
                                                std::to_string(maxBlockKiB) + ")");
    // At least one field also keeps the record size above 0 for the division that finds the
    // block's capacity.
    if (l.fields.empty() || l.fields.size() > 255)
        return Fail(Status::kBadLayout, "a table has 1..255 fields, not " + std::to_string(l.fields.size()));
    if (l.keyFields < 0 || static_cast<size_t>(l.keyFields) > l.fields.size())
        return Fail(Status::kBadLayout, "more key fields than fields");
    // The name must be shorter than its area, so that a terminating NUL always remains.
    if (l.tableName.size() >= static_cast<size_t>(NameArea(l.version)) ||
        l.tableName.find('\0') != std::string::npos)
        return Fail(Status::kBadLayout, "the table name does not fit the header");
    uint32_t offset = 0;
    bool alphaKey = false;
    for (size_t i = 0; i < l.fields.size(); ++i) {
        const Field& f = l.fields[i];
        const std::string where = "field " + std::to_string(i + 1) + " (" + f.name + "): ";
        if (f.name.empty() || f.name.size() > tf::kMaxFieldNameBytes || f.name.find('\0') != std::string::npos)
            return Fail(Status::kBadLayout, where + "a name has 1..25 bytes and no NUL");
        for (size_t j = 0; j < i; ++j)
            if (SameName(f.name, l.fields[j].name)) return Fail(Status::kBadLayout, where + "the name is taken");
        // Must precede the version check, because FirstVersionOf answers 10 for an unknown code as
        // well.
        if (!IsKnownType(f.type)) return Fail(Status::kBadLayout, where + "unknown type");
        if (l.version < FirstVersionOf(f.type))
            return Fail(Status::kBadLayout, where + "the type is newer than version " + std::to_string(l.version));
        uint32_t size = FixedSize(f.type), leader = 0;
        if (f.type == FieldType::kAlpha || f.type == FieldType::kBytes) {
            if (f.size < 1 || f.size > 255) return Fail(Status::kBadLayout, where + "the length is 1..255");
            size = static_cast<uint32_t>(f.size);
        } else if (f.type == FieldType::kBcd) {
            if (f.size < 0 || f.size > tf::kMaxBcdDecimals)
                return Fail(Status::kBadLayout, where + "BCD has 0..32 decimals");
        } else if (IsBlob(f.type)) {
            const bool memo = f.type == FieldType::kMemo || f.type == FieldType::kFormattedMemo;
            if (f.size < (memo ? 1 : 0) || f.size > 240)
                return Fail(Status::kBadLayout, where + "the leader is " + (memo ? "1" : "0") + "..240 bytes");
            leader = static_cast<uint32_t>(f.size);
            size = leader + tf::kBlobTail;
        }
        // Key fields are the first fields, so the key is simply the first m_keySize bytes of a
        // record. Append and the index copy and compare it as one run of bytes; a key of a 2-byte
        // short and a 4-byte long is 6 bytes.
        if (static_cast<int>(i) < l.keyFields) {
            if (IsBlob(f.type)) return Fail(Status::kBadLayout, where + "a blob cannot be part of the key");
            alphaKey = alphaKey || f.type == FieldType::kAlpha;
            m_keySize += size;
        }
        m_fields.push_back({f.type, offset, size, leader});
        offset += size;
    }
    m_recordSize = offset;
    // Text sorts by the table's sort order, which memcmp does not know. With an alpha field in the
    // key Append therefore checks nothing, and the caller must supply the records in the right
    // order.
    m_checkKeys = l.keyFields > 0 && !alphaKey;
    m_blockSize = static_cast<uint32_t>(l.blockKiB) * 1024;
    const uint32_t capacity = (m_blockSize - tf::kBlockHeader) / m_recordSize;
    if (m_recordSize > 0xFFFF || capacity == 0)
        return Fail(Status::kBadLayout, "records of " + std::to_string(m_recordSize) +
                                            " bytes do not fit a block of " + std::to_string(l.blockKiB) + " KiB");
    if (l.recordsPerBlock < 0 || static_cast<uint32_t>(l.recordsPerBlock) > capacity)
        return Fail(Status::kBadLayout, "a block holds at most " + std::to_string(capacity) + " records");
    // Zero in the layout means as many records as fit.
    m_perBlock = l.recordsPerBlock ? static_cast<uint32_t>(l.recordsPerBlock) : capacity;

    const bool newLayout = l.version >= tf::kDataHeaderPartVersion;
    // Adds up what BuildHeader writes after the fixed part: type and size bytes, name pointers,
    // the table name area and the NUL-terminated field names, then field numbers and sort order id
    // for newer versions. The two must change together, or BuildHeader would write past its
    // buffer.
    uint32_t used = tf::DescriptorStart(l.version, true) + 2 * static_cast<uint32_t>(l.fields.size()) + 4 +
                    4 * static_cast<uint32_t>(l.fields.size()) + static_cast<uint32_t>(NameArea(l.version));
    for (const Field& f : l.fields) used += static_cast<uint32_t>(f.name.size()) + 1;
    if (newLayout) {
        // A negative sort order means the one that belongs to the code page. BuildHeader makes the
        // same choice, so the id it writes has the length counted here.
        const uint8_t order = l.sortOrder >= 0 ? static_cast<uint8_t>(l.sortOrder) : SortOrderFor(l.codePage);
        const size_t idBytes = std::strlen(tf::SortOrderId(order)) + 1;
        used += 2 * static_cast<uint32_t>(l.fields.size()) + static_cast<uint32_t>(idBytes);
    }
    if (l.sortOrder > 255) return Fail(Status::kBadLayout, "the sort order is one byte");
    m_headerUsed = used;
    // Rounds up to whole header units: exactly one unit stays one, and a single byte more takes
    // two.
    m_headerSize = (used + tf::kHeaderUnit - 1) / tf::kHeaderUnit * tf::kHeaderUnit;
    return Status::kOk;
}

uint64_t TableWriter::MaxRecords(bool withIndex) const {
    const bool indexed = withIndex && m_layout.keyFields > 0;
    // At 100 records per block this gives 3276700 with an index and 6553500 without. Asking for an
    // index on a table without key fields changes nothing.
    return static_cast<uint64_t>(indexed ? kMaxIndexedBlocks : kMaxBlocks) * m_perBlock;
}

Status TableWriter::Append(const Record& record) {
    if (m_fatal != Status::kOk) return m_status = m_fatal;
    if (m_finished) return Fail(Status::kFinished, "records after the end of the table");
    // A record's bytes are laid out by its own writer, so the sizes and offsets here would not fit
    // another's.
    if (record.m_writer != this) return Fail(Status::kWrongType, "a record made for another table");
    const uint8_t* rec = record.m_bytes.data();
    // An equal key is refused too. The first record is exempt because m_lastKey starts as zeros,
    // and a blank key would otherwise count as a duplicate.
    if (m_checkKeys && m_records > 0 && std::memcmp(rec, m_lastKey.data(), m_keySize) <= 0)
        return Fail(Status::kKeyOrder, "record " + std::to_string(m_records + 1) +
                                           ": its key is not above the previous record's");
    // A new block is opened only when a record needs it, so a table that ends on a full block gets
    // no empty one after it.
    if (m_blocks == 0 || m_inBlock == m_perBlock) {
        const bool indexed = m_layout.keyFields > 0 && m_indexSink;
        if (m_blocks >= (indexed ? kMaxIndexedBlocks : kMaxBlocks))
            return Fail(Status::kTableFull, "more than " + std::to_string(MaxRecords(indexed)) +
                                                " records do not fit one table of this layout");
        if (m_blocks > 0) {
            // The link has to be set before the flush below, since a block handed to the sink is
            // not touched again.
            Put16(&m_out[m_outBlocks * m_blockSize + tf::block::kNext], m_blocks + 1);  // the full block's next
            if ((++m_outBlocks + 1) * m_blockSize > m_out.size())
                if (FlushOutput() != Status::kOk) return m_status;
        }
        // Taken after the possible flush, which moves the current slot back to 0. The slot may
        // still hold an older block, so it is cleared to keep the unused tail and the next link at
        // 0.
        uint8_t* block = &m_out[m_outBlocks * m_blockSize];
        std::memset(block, 0, m_blockSize);
        Put16(block + tf::block::kPrev, m_blocks);  // previous: the block just filled (0 for the first)
        ++m_blocks;
        m_inBlock = 0;
        // The index is built from these in Finish, when the blocks themselves have already left
        // the buffer.
        if (m_layout.keyFields > 0) {
            m_firstKeys.insert(m_firstKeys.end(), rec, rec + m_keySize);
            m_counts.push_back(0);
        }
    }
    uint8_t* block = &m_out[m_outBlocks * m_blockSize];
    std::memcpy(block + tf::kBlockHeader + static_cast<size_t>(m_inBlock) * m_recordSize, rec, m_recordSize);
    // Uses the count before it is raised: the third record of 50 bytes stores 100, from which a
    // reader gets 100 / 50 + 1 = 3 records.
    Put16(block + tf::block::kLastOffset, m_inBlock * m_recordSize);  // offset of the last record
    ++m_inBlock;
    if (m_layout.keyFields > 0) ++m_counts.back();
    if (m_checkKeys) std::memcpy(m_lastKey.data(), rec, m_keySize);
    for (uint32_t off : m_autoIncrements) {
        // Reverses EncodeInt: 80 00 00 07 yields 7. A raw 0 is a blank field and is skipped. The
        // highest value is kept, whatever order the values come in.
        const uint32_t raw = static_cast<uint32_t>(rec[off]) << 24 | static_cast<uint32_t>(rec[off + 1]) << 16 |
                             static_cast<uint32_t>(rec[off + 2]) << 8 | rec[off + 3];
        if (raw) m_autoIncrement = std::max<int64_t>(m_autoIncrement, static_cast<int32_t>(raw ^ 0x80000000u));
    }
    ++m_records;
    return m_status = Status::kOk;
}

// Hands the whole blocks gathered so far to the sink, after the room for the header.
Status TableWriter::FlushOutput() {
    // The header's size is known from the layout but its counts are not, so zeros hold the place
    // until Finish overwrites them.
    if (!m_headerPlaced) {
        const std::vector<uint8_t> zeros(m_headerSize, 0);
        if (!m_table.Write(zeros.data(), zeros.size())) {
            m_fatal = Fail(Status::kWriteFailed, "writing the table's header");
            return m_status;
        }
        m_headerPlaced = true;
    }
    // An empty table has no blocks to write and consists of the header alone.
    if (m_outBlocks && !m_table.Write(m_out.data(), m_outBlocks * m_blockSize)) {
        m_fatal = Fail(Status::kWriteFailed, "writing the table's blocks");
        return m_status;
    }
    m_outBlocks = 0;
    return Status::kOk;
}

Status TableWriter::Finish() {
    if (m_fatal != Status::kOk) return m_status = m_fatal;
    if (m_finished) return Fail(Status::kFinished, "the table is finished twice");
    // Set before any writing, so Append and a second Finish are refused whatever happens below.
    m_finished = true;
    if (m_blocks > 0) ++m_outBlocks;  // the block being filled ends the chain (next stays 0)
    if (FlushOutput() != Status::kOk) return m_status;
    const std::vector<uint8_t> header = BuildHeader();
    if (!m_table.WriteAt(0, header.data(), header.size())) {
        m_fatal = Fail(Status::kWriteFailed, "writing the table's header");
        return m_status;
    }
    // A table without records gets no index, and nothing at all is written to the index sink.
    if (m_indexSink && m_layout.keyFields > 0 && m_blocks > 0) return WriteIndex();
    return m_status = Status::kOk;
}

// Starts from zeros and relies on them for name terminators, padding and fields left unset.
// Everything after the fixed part must follow the order and sizes Validate counted.
std::vector<uint8_t> TableWriter::BuildHeader() const {
    const Layout& l = m_layout;
    const size_t n = l.fields.size();
    const bool newLayout = l.version >= tf::kDataHeaderPartVersion;
    const uint8_t order = l.sortOrder >= 0 ? static_cast<uint8_t>(l.sortOrder) : SortOrderFor(l.codePage);
    std::vector<uint8_t> h(m_headerSize, 0);
    Put16(&h[hd::kRecordSize], m_recordSize);
    Put16(&h[hd::kHeaderSize], m_headerSize);
    h[hd::kFileType] = l.keyFields > 0 ? tf::kKeyedData : tf::kUnkeyedData;
    h[hd::kBlockKiB] = static_cast<uint8_t>(l.blockKiB);
    // The count fits 32 bits: at most 65535 blocks, each holding fewer than 32768 records.
    Put32(&h[hd::kRecords], static_cast<uint32_t>(m_records));
    Put16(&h[hd::kBlocksInUse], m_blocks);
    Put16(&h[hd::kFileBlocks], m_blocks);
    // Without blocks, both the first and the last block number are 0.
    Put16(&h[hd::kFirstBlock], m_blocks ? 1 : 0);
    Put16(&h[hd::kLastBlock], m_blocks);
    Put16(&h[hd::kFields], static_cast<uint32_t>(n));
    Put16(&h[hd::kKeyFields], static_cast<uint32_t>(l.keyFields));
    Put32(&h[hd::kEncryption], newLayout ? tf::kMarkerKey : 0);
    h[hd::kSortOrder] = order;
    h[hd::kVersion] = static_cast<uint8_t>(l.version);
    Put16(&h[hd::kMaxBlocks], m_blocks);
    // The table has one counter, so with several auto-increment fields it is the highest value
    // found in any of them.
    Put32(&h[hd::kAutoIncrement], static_cast<uint32_t>(m_autoIncrement));
    Put16(&h[hd::kHeaderUsed], m_headerUsed);
    h[hd::kDataMark] = 0x20;
    if (newLayout) {
        Put16(&h[hd::kFileVersion], 0x0100u | static_cast<uint32_t>(l.version));
        Put16(&h[hd::kFileVersion2], 0x0100u | static_cast<uint32_t>(l.version));
        // One above the last of the field numbers written near the end, which run from 1 to n.
        Put16(&h[hd::kHighFieldId], static_cast<uint32_t>(n + 1));
        Put16(&h[hd::kFieldsAgain], static_cast<uint32_t>(n));
        Put16(&h[hd::kCodePage], l.codePage);
    }
    size_t pos = tf::DescriptorStart(l.version, true);
    for (size_t i = 0; i < n; ++i) {
        h[pos++] = static_cast<uint8_t>(m_fields[i].type);
        h[pos++] = SizeByte(l.fields[i], m_fields[i].size);
    }
    pos += 4 + 4 * n;  // table-name and field-name pointers: memory addresses, stored as 0
    std::memcpy(&h[pos], l.tableName.data(), l.tableName.size());
    pos += static_cast<size_t>(NameArea(l.version));
    for (const Field& f : l.fields) {
        std::memcpy(&h[pos], f.name.data(), f.name.size());
        pos += f.name.size() + 1;
    }
    if (newLayout) {
        for (size_t i = 1; i <= n; ++i, pos += 2) Put16(&h[pos], static_cast<uint32_t>(i));
        const char* id = tf::SortOrderId(order);
        std::memcpy(&h[pos], id, std::strlen(id));
    }
    return h;
}

// The primary index: one level-1 entry per data block (its first key, block number, record
// count), then levels above with the first keys of the blocks below, up to a single root
// block. Blocks are numbered from the root down and chained in that order through all levels;
// the header counts the entries of every level.
Status TableWriter::WriteIndex() {
    const Layout& l = m_layout;
    const uint32_t blockSize = static_cast<uint32_t>(l.indexBlockKiB) * 1024;
    const uint32_t entrySize = m_keySize + tf::kIndexRecordTail;
    const uint32_t perBlock = (blockSize - tf::kBlockHeader) / entrySize;
    // With one entry per block each level would need as many blocks as the one below, and the loop
    // that follows would never reach a single root. The data table has already been written by
    // now.
    if (perBlock < 2) {
        m_fatal = Fail(Status::kBadLayout, "the key is too long for an index block");
        return m_status;
    }
    std::vector<uint32_t> blocksOf;  // blocks of each level, level 1 first
    // With 1000 data blocks and 100 entries per block, level 1 takes 10 blocks and the next level
    // 1, which is the root: 11 blocks in all.
    for (uint32_t entries = m_blocks;;) {
        blocksOf.push_back((entries + perBlock - 1) / perBlock);
        if (blocksOf.back() == 1) break;
        entries = blocksOf.back();
    }
    const uint32_t written = [&] {
        uint32_t sum = 0;
        for (uint32_t n : blocksOf) sum += n;
        return sum;
    }();
    std::vector<uint8_t> body(static_cast<size_t>(written) * blockSize, 0);
    // level 1 holds the data blocks' first keys; each level up, the first keys of the level below
    std::vector<uint8_t> keys = m_firstKeys;
    std::vector<uint32_t> targets, counts = m_counts;
    for (uint32_t b = 1; b <= m_blocks; ++b) targets.push_back(b);
    // Levels are built from the bottom while numbers run from the root, so this counts down. In
    // the example it starts at 12, drops to 2 for level 1 (blocks 2 to 11) and to 1 for the root.
    uint32_t first = written + 1;  // the first block number of the level being built
    for (size_t level = 0; level < blocksOf.size(); ++level) {
        const uint32_t count = blocksOf[level];
        first -= count;
        const uint32_t entries = static_cast<uint32_t>(targets.size());
        std::vector<uint8_t> upKeys;
        std::vector<uint32_t> upTargets, upCounts;
        for (uint32_t b = 0; b < count; ++b) {
            uint8_t* blk = &body[static_cast<size_t>(first - 1 + b) * blockSize];
            const uint32_t from = b * perBlock;
            // The last block of a level may be short: 250 entries at 100 per block give 100, 100
            // and 50.
            const uint32_t n = std::min(perBlock, entries - from);
            // The link runs on into the level below, and only the last block of the file ends it
            // with 0. The root's previous link comes out as 0 by itself.
            Put16(blk + tf::block::kNext, first + b < written ? first + b + 1 : 0);
            Put16(blk + tf::block::kPrev, first + b - 1);
            Put16(blk + tf::block::kLastOffset, (n - 1) * entrySize);
            uint32_t total = 0;
            for (uint32_t i = 0; i < n; ++i) {
                uint8_t* e = blk + tf::kBlockHeader + i * entrySize;
                std::memcpy(e, &keys[static_cast<size_t>(from + i) * m_keySize], m_keySize);
                EncodeInt(e + m_keySize, 2, targets[from + i]);
                // records below the entry; a short cannot count past 32767
                EncodeInt(e + m_keySize + 2, 2, std::min<uint32_t>(counts[from + i], 0x7FFF));
                EncodeInt(e + m_keySize + 4, 2, 0);
                // Sums the true counts, not the capped ones, so a higher level's total does not
                // lose records to the cap below.
                total += counts[from + i];
            }
            const uint8_t* firstKey = &keys[static_cast<size_t>(from) * m_keySize];
            upKeys.insert(upKeys.end(), firstKey, firstKey + m_keySize);
            upTargets.push_back(first + b);
            upCounts.push_back(total);
        }
        // This level's blocks become the entries of the next one up.
        keys = std::move(upKeys);
        targets = std::move(upTargets);
        counts = std::move(upCounts);
    }
    const int levels = static_cast<int>(blocksOf.size());
    uint32_t entries = m_blocks;
    // Each level above the first has one entry per block of the level below, so the example gives
    // 1000 + 10 = 1010.
    for (size_t level = 1; level < blocksOf.size(); ++level) entries += blocksOf[level - 1];
    std::vector<uint8_t> h(tf::kHeaderUnit, 0);
    Put16(&h[hd::kRecordSize], entrySize);
    Put16(&h[hd::kHeaderSize], tf::kHeaderUnit);
    h[hd::kFileType] = tf::kPrimaryIndex;
    h[hd::kBlockKiB] = static_cast<uint8_t>(blockSize / 1024);
    Put32(&h[hd::kRecords], entries);
    Put16(&h[hd::kBlocksInUse], written);
    Put16(&h[hd::kFileBlocks], written);
    Put16(&h[hd::kFirstBlock], 1);
    Put16(&h[hd::kLastBlock], written);
    Put16(&h[hd::kIndexRoot], 1);  // the root
    h[hd::kIndexLevels] = static_cast<uint8_t>(levels);
    // An index's fields are the key fields, so their number goes where a data table stores its
    // field count.
    Put16(&h[hd::kFields], static_cast<uint32_t>(l.keyFields));
    h[hd::kSortOrder] = l.sortOrder >= 0 ? static_cast<uint8_t>(l.sortOrder) : SortOrderFor(l.codePage);
    h[hd::kVersion] = static_cast<uint8_t>(l.version);
    Put16(&h[hd::kMaxBlocks], written);
    size_t pos = tf::DescriptorStart(l.version, false);
    for (int i = 0; i < l.keyFields; ++i) {
        h[pos++] = static_cast<uint8_t>(m_fields[static_cast<size_t>(i)].type);
        h[pos++] = SizeByte(l.fields[static_cast<size_t>(i)], m_fields[static_cast<size_t>(i)].size);
    }
    // Skips the table-name pointer, left 0. No field-name pointers or field names follow in an
    // index header.
    pos += 4;
    std::memcpy(&h[pos], l.tableName.data(), l.tableName.size());
    // The name area is added here because pos still points at its start.
    Put16(&h[hd::kHeaderUsed], static_cast<uint32_t>(pos) + static_cast<uint32_t>(NameArea(l.version)));
    // Everything is known by now, so header and blocks go out in order and the index sink never
    // needs WriteAt.
    if (!m_indexSink->Write(h.data(), h.size()) || !m_indexSink->Write(body.data(), body.size())) {
        m_fatal = Fail(Status::kWriteFailed, "writing the primary index");
        return m_status;
    }
    m_wroteIndex = true;
    return m_status = Status::kOk;
}

}  // namespace tablewriter
