// Password-protected tables: the checksum and block cipher against published vectors, and the
// session's password list deciding access for tables from pxlib and from our writer.
#include <dbengine/dbengine.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "Crypt.h"
#include "CryptTables.h"
#include "Encrypt.h"
#include "EngineRig.h"
#include "OwnWriter.h"
#include "PxlibWriter.h"

using namespace enginetest;

TEST(Passwords, ChecksumMatchesKnownVectors) {
    struct Case {
        const char* password;
        uint32_t checksum;
    };
    const Case cases[] = {
        {"123", 0x0A25E09A},
        {"a", 0x35FFEEAB},
        {"ABCDEFGHIJKLMNO", 0x919E115F},
        {"Secret1", 0x31A1D519},
        {"\xCF\xE0\xF0\xEE\xEB\xFC", 0x356A5DD7},  // a Cyrillic word in cp1251
    };
    for (const Case& k : cases)
        EXPECT_EQ(dbe::PasswordChecksum(reinterpret_cast<const uint8_t*>(k.password), std::strlen(k.password)),
                  k.checksum)
            << k.password;
}

TEST(Passwords, BlockDecryptsToKnownPlainText) {
    const uint8_t cipherHead[] = {0x48, 0x0d, 0x53, 0x72, 0x2b, 0x89, 0x7c, 0xda, 0x2b, 0xe2, 0xe7, 0x74,
                                  0x00, 0x2a, 0xf3, 0xf4, 0x7d, 0x08, 0xa1, 0xd4, 0x5c, 0xd4, 0x17, 0xce};
    const uint8_t plainHead[] = {0x00, 0x00, 0x00, 0x00, 0x66, 0x00, 0x80, 0x00, 0x00, 0x01, 0x56, 0x61,
                                 0x6c, 0x75, 0x65, 0x20, 0x31, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Only a prefix is known; a cipher byte at y comes from the plain byte at C^-1[y + d], so
    // check the cipher bytes whose source lies in the known prefix (d = block 1).
    uint8_t chunk[256] = {};
    std::memcpy(chunk, plainHead, sizeof plainHead);
    dbe::EncryptBlock(chunk, 256, 0x0A25E09A, 1);
    int checked = 0;
    for (unsigned y = 0; y < sizeof cipherHead; ++y) {
        unsigned x = 0;
        while (dbe::crypt::kTableC[x] != ((y + 1) & 0xFF)) ++x;
        if (x >= sizeof plainHead) continue;
        EXPECT_EQ(chunk[y], cipherHead[y]) << "byte " << y;
        ++checked;
    }
    EXPECT_GT(checked, 0);
    // and the transform is its own inverse's inverse
    uint8_t round[256];
    for (unsigned i = 0; i < 256; ++i) round[i] = static_cast<uint8_t>(i * 7);
    uint8_t copy[256];
    std::memcpy(copy, round, 256);
    dbe::EncryptBlock(copy, 256, 0x12345678, 9);
    dbe::DecryptBlock(copy, 256, 0x12345678, 9);
    EXPECT_EQ(std::memcmp(copy, round, 256), 0);
}

TEST(Passwords, SessionPasswordsGrantAccess) {
    ScratchDir dir;
    fixtures::TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 30}};
    t.keyFields = 1;
    for (int i = 1; i <= 200; ++i)
        t.rows.push_back({fixtures::Int(i), fixtures::Text("Value " + std::to_string(i))});
    t.password = "Secret1";
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "PX.DB", t), "");
    t.password = "123";
    t.version = 4;  // 3.5: the checksum sits in the first header part
    t.fields[0].type = 'S';
    ASSERT_TRUE(fixtures::WriteOwnTable(dir / "V35.DB", t));
    t.version = 9;
    ASSERT_TRUE(fixtures::WriteOwnTable(dir / "V4.DB", t));

    Engine e(dir.path());
    struct Case {
        const char* table;
        const char* password;
    };
    for (const Case& k : {Case{"PX.DB", "Secret1"}, Case{"V35.DB", "123"}, Case{"V4.DB", "123"}}) {
        SCOPED_TRACE(k.table);
        dbe_cursor c;
        EXPECT_EQ(e.Open(k.table, c), DBE_E_INSUFFICIENT_RIGHTS);
        ASSERT_EQ(dbe_session_add_password(e.session(), "secret1"), DBE_OK);  // wrong case
        EXPECT_EQ(e.Open(k.table, c), DBE_E_WRONG_PASSWORD);
        EXPECT_NE(ErrorStack().find(k.table), std::string::npos) << ErrorStack();
        ASSERT_EQ(dbe_session_add_password(e.session(), k.password), DBE_OK);
        ASSERT_EQ(e.Open(k.table, c), DBE_OK) << ErrorStack();
        auto col = Column(c, 2);
        ASSERT_EQ(col.size(), 200u);
        EXPECT_EQ(col[0], "Value 1");
        EXPECT_EQ(col[199], "Value 200");
        dbe_table_info info;
        ASSERT_EQ(dbe_cursor_table_info(c, &info), DBE_OK);
        EXPECT_EQ(info.encrypted, 1);
        ASSERT_EQ(dbe_session_remove_password(e.session(), k.password), DBE_OK);
        EXPECT_EQ(e.Open(k.table, c), DBE_E_WRONG_PASSWORD);  // "secret1" is still there
        ASSERT_EQ(dbe_session_clear_passwords(e.session()), DBE_OK);
        EXPECT_EQ(e.Open(k.table, c), DBE_E_INSUFFICIENT_RIGHTS);
    }
    // Another session does not share the list.
    ASSERT_EQ(dbe_session_add_password(e.session(), "123"), DBE_OK);
    dbe_session other;
    ASSERT_EQ(dbe_session_open(&other), DBE_OK);
    dbe_database db;
    ASSERT_EQ(dbe_database_open(other, nullptr, 0, &db), DBE_OK);
    ASSERT_EQ(dbe_database_set_directory(db, dir.path().c_str()), DBE_OK);
    dbe_cursor c;
    EXPECT_EQ(dbe_table_open(db, "V35.DB", nullptr, DBE_OPEN_READ_ONLY, &c), DBE_E_INSUFFICIENT_RIGHTS);
    EXPECT_EQ(dbe_session_add_password(other, ""), DBE_E_INVALID_ARGUMENT);
    EXPECT_EQ(dbe_session_add_password(other, std::string(255, 'p').c_str()), DBE_OK);
    EXPECT_EQ(dbe_session_add_password(other, std::string(256, 'p').c_str()), DBE_E_INVALID_ARGUMENT);
    ASSERT_EQ(dbe_session_close(other), DBE_OK);
}

TEST(Passwords, MemoFileOfAnEncryptedTableInClearOrEncrypted) {
    ScratchDir dir;
    fixtures::TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Note", 'M', 10}};
    t.password = "123";
    // Values in blocks of their own: pxlib misplaces the pointer of short (shared-block)
    // memos when it encrypts a table.
    const std::string first(3000, 'q'), second(5000, 'w');
    t.rows = {{fixtures::Int(1), fixtures::Text(first)}, {fixtures::Int(2), fixtures::Text(second)}};
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "PL.DB", t), "");
    // pxlib leaves the memo file in clear; the vendor's encrypts it whole. Read both. Encrypted
    // and cut right after the second value, inside a 256-byte chunk, that chunk cannot be
    // decrypted: the value is damage rather than bytes decrypted from zeros.
    std::vector<uint8_t> clear = fixtures::ReadBytes(dir / "PL.MB");
    std::vector<uint8_t> crypted = clear;
    crypted.resize((crypted.size() + 255) / 256 * 256, 0);
    dbe::EncryptMemoChunks(crypted.data(), crypted.size(), 0x0A25E09A);
    const size_t end = std::string_view(reinterpret_cast<const char*>(clear.data()), clear.size()).rfind('w') + 1;
    ASSERT_NE(end % 256, 0u);
    const std::vector<uint8_t> cut(crypted.begin(), crypted.begin() + static_cast<long>(end));
    struct Case {
        const char* what;
        const std::vector<uint8_t>* mb;
        dbe_status second;  // the answer for the second value
    };
    for (const Case& k : {Case{"clear", &clear, DBE_OK}, Case{"encrypted", &crypted, DBE_OK},
                          Case{"encrypted, cut short", &cut, DBE_E_DAMAGED_MEMO}}) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(fixtures::WriteBytes(dir / "PL.MB", *k.mb));
        Engine e(dir.path());
        ASSERT_EQ(dbe_session_add_password(e.session(), "123"), DBE_OK);
        dbe_cursor c;
        ASSERT_EQ(e.Open("PL.DB", c), DBE_OK) << ErrorStack();
        ASSERT_EQ(dbe_cursor_first(c), DBE_OK);
        std::string out(6000, '\0');
        uint32_t copied = 0, length = 0;
        ASSERT_EQ(dbe_cursor_bytes(c, 2, 0, out.data(), 6000, &copied, &length), DBE_OK) << ErrorStack();
        EXPECT_EQ(out.substr(0, copied), first);
        ASSERT_EQ(dbe_cursor_move(c, 1, nullptr), DBE_OK);
        ASSERT_EQ(dbe_cursor_bytes(c, 2, 10, out.data(), 6000, &copied, &length), k.second) << ErrorStack();
        if (k.second != DBE_OK) continue;
        EXPECT_EQ(length, 5000u);
        EXPECT_EQ(out.substr(0, copied), second.substr(10));
    }
}
