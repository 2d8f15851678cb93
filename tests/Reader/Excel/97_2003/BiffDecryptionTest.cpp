#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "Reader/Excel/97_2003/BiffDecryption.h"
#include "Reader/Excel/97_2003/Workbook.h"
#include "support/BiffBuilder.h"
#include "support/TempDir.h"

namespace {

using namespace reader::excel97_2003;
using testsupport::BiffBuilder;
typedef BiffBuilder::Body Body;
typedef std::vector<unsigned char> Bytes;

// Returns the digest trimmed to its real length, 16 bytes for MD5 and 20 for SHA-1.
Bytes hashOf(const EVP_MD* md, const Bytes& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(data.data(), data.size(), out, &n, md, nullptr);
    return Bytes(out, out + n);
}

// Each char becomes a little-endian 16-bit unit with a zero high byte, so only single-byte
// characters come out as their UTF-16 form.
Bytes utf16(const std::string& s) {
    Bytes out;
    for (char c : s) {
        out.push_back(static_cast<unsigned char>(c));
        out.push_back(0);
    }
    return out;
}

// Appends the block number as four little-endian bytes; for example, block 2 appends 02 00 00 00.
Bytes withBlock(Bytes b, std::uint32_t block) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(block >> (8 * i)));
    return b;
}

// The RC4 keystream of a key, written out here as the cipher defines it.
Bytes keystream(const Bytes& key, std::size_t n) {
    unsigned char S[256];
    for (int i = 0; i < 256; ++i) S[i] = static_cast<unsigned char>(i);
    // Key scheduling reads the key cyclically, so the key must not be empty.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + S[i] + key[i % key.size()]) & 0xFF;
        std::swap(S[i], S[j]);
    }
    Bytes out;
    // Produces the first n keystream bytes, so a caller that needs byte k must ask for at least
    // k+1 bytes.
    for (std::size_t k = 0, i = 0, j = 0; k < n; ++k) {
        i = (i + 1) & 0xFF;
        j = (j + S[i]) & 0xFF;
        std::swap(S[i], S[j]);
        out.push_back(S[(S[i] + S[j]) & 0xFF]);
    }
    return out;
}

enum Method { eXor, eRc4, eCryptoApi40, eCryptoApi128 };

// Encrypts a workbook stream as the application does: a FILEPASS record
// right after the first BOF, then every record body after it (but those
// that stay readable) under the password.
struct Encryptor {
    Method method;
    std::string password;
    // The constructor overwrites these zeros with fixed bytes, so every encrypted book is
    // reproducible.
    Bytes salt = Bytes(16, 0);

    Encryptor(Method m, const std::string& pw) : method(m), password(pw) {
        for (int i = 0; i < 16; ++i) salt[i] = static_cast<unsigned char>(0x30 + 7 * i);
    }

    unsigned keyBits() const { return method == eCryptoApi40 ? 40 : 128; }

    // RC4: the MD5 of the password is cut to 5 bytes, and sixteen copies of those 5 bytes plus the
    // 16-byte salt (336 bytes) are hashed and cut to 5 again. The block number is then appended,
    // and the MD5 of that is the 16-byte key.
    Bytes blockKey(std::uint32_t block) const {
        if (method == eRc4) {
            Bytes h0 = hashOf(EVP_md5(), utf16(password));
            h0.resize(5);
            Bytes mix;
            for (int i = 0; i < 16; ++i) {
                mix.insert(mix.end(), h0.begin(), h0.end());
                mix.insert(mix.end(), salt.begin(), salt.end());
            }
            Bytes h1 = hashOf(EVP_md5(), mix);
            h1.resize(5);
            return hashOf(EVP_md5(), withBlock(h1, block));
        }
        // CryptoAPI: the SHA-1 of salt plus password is hashed again with the block number
        // appended. The result is cut to 5 bytes for 40 bits or 16 for 128, and a 40-bit key is
        // then zero-padded to 16 bytes.
        Bytes in = salt;
        const Bytes pw = utf16(password);
        in.insert(in.end(), pw.begin(), pw.end());
        Bytes key = hashOf(EVP_sha1(), withBlock(hashOf(EVP_sha1(), in), block));
        key.resize(keyBits() / 8);
        if (keyBits() == 40) key.resize(16, 0);
        return key;
    }

    Body filePass() const {
        Body b;
        // XOR: a zero type field, then the key and verifier computed from the password.
        if (method == eXor)
            return b.u16(0).u16(XorObfuscationKey(password)).u16(XorPasswordVerifier(password));
        // A fixed verifier whose digest (MD5 for RC4, SHA-1 for CryptoAPI) is stored with it, so a
        // reader can test a password by decrypting both and comparing.
        Bytes verifier(16);
        for (int i = 0; i < 16; ++i) verifier[i] = static_cast<unsigned char>(0xA0 + i);
        const Bytes hash = hashOf(method == eRc4 ? EVP_md5() : EVP_sha1(), verifier);
        Bytes both = verifier;
        both.insert(both.end(), hash.begin(), hash.end());
        // Verifier and hash are encrypted as one run of the block-0 keystream, so the hash's bytes
        // continue where the verifier's 16 end.
        const Bytes ks = keystream(blockKey(0), both.size());
        for (std::size_t i = 0; i < both.size(); ++i) both[i] ^= ks[i];
        if (method == eRc4) return b.u16(1).u16(1).u16(1).raw(salt).raw(both);
        // Header: flags, size extra, RC4, SHA-1, key size, provider, two reserved, no provider name.
        Body header;
        header.u32(0x04).u32(0).u32(0x6801).u32(0x8004).u32(keyBits()).u32(1).u32(0).u32(0).u16(0);
        // CryptoAPI layout: three 16-bit fields, flags, the header's byte size and the header,
        // then salt size 16, the salt, the encrypted verifier, hash size 20 and the encrypted
        // hash.
        b.u16(1).u16(4).u16(2).u32(0x04).u32(static_cast<std::uint32_t>(header.b.size())).raw(header.b);
        return b.u32(16).raw(salt).raw(Bytes(both.begin(), both.begin() + 16)).u32(20).raw(Bytes(both.begin() + 16, both.end()));
    }

    // Encrypts in place every record from offset after up to the end of the stream. Record headers
    // stay readable, but positions are counted from the stream start, so headers still take up
    // keystream positions.
    void encrypt(Bytes& s, std::size_t after) const {
        const std::array<unsigned char, 16> xorArray = XorObfuscationArray(password);
        std::size_t p = after;
        while (p + 4 <= s.size()) {
            // Reads the record id and body size as little-endian 16-bit values from the four-byte
            // header.
            const unsigned id = s[p] | (s[p + 1] << 8), size = s[p + 2] | (s[p + 3] << 8);
            const bool plain = id == 0x0809 || id == 0x002F || id == 0x00E1;
            // Records with ids 0x0809, 0x002F and 0x00E1 stay plain. A 0x0085 body keeps its first
            // 4 bytes plain, which hold the offset patched in by encryptedBook.
            for (std::size_t i = p + 4 + (id == 0x0085 ? 4 : 0); !plain && i < p + 4 + size; ++i) {
                if (method == eXor) {
                    const unsigned v = ((s[i] << 5) | (s[i] >> 3)) & 0xFF;
                    s[i] = static_cast<unsigned char>(v ^ xorArray[(i + size) % 16]);
                } else {
                    // RC4: the key changes every 1024 stream bytes. For example, byte 1030 uses
                    // block 1's key and that keystream's byte 6.
                    s[i] ^= keystream(blockKey(static_cast<std::uint32_t>(i / 1024)), i % 1024 + 1)[i % 1024];
                }
            }
            p += 4 + size;
        }
    }
};

class BiffDecryptionTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Errors are reported through the global g_my_ex, so it is reset so that one test cannot leak
    // into the next.
    void TearDown() override { common::clearError(); }

    // A workbook of one sheet with a shared string and a number, encrypted.
    Bytes encryptedBook(const Encryptor& e) {
        BiffBuilder b;
        b.bof(0x0005);
        b.record(0x002F, e.filePass());
        // The stream offset right after FILEPASS, where encryption starts.
        const std::size_t after = b.size();
        b.record(0x00E1, Body().u16(1200));
        b.record(0x0031, Body().u16(200).u16(0).u16(8).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).str8(L"Arial"));
        b.record(0x00E0, Body().u16(0).u16(0).u16(0).u8(0x20).u8(0).u8(0).u8(0).u16(0).u16(0).u32(0).u16(0x20C0));
        b.record(0x00FC, Body().u32(1).u32(1).str16(L"secret text"));
        // Offset of the 0x0085 body, whose first u32 starts as 0 until it is patched.
        const std::size_t at = b.size() + 4;
        b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"Locked"));
        b.eof();
        // After eof, the stream size is the offset of the sheet's BOF that follows, and it is
        // written into the 0x0085 body.
        b.patch32(at, static_cast<std::uint32_t>(b.size()));
        b.bof(0x0010);
        b.record(0x00FD, Body().u16(0).u16(0).u16(0).u32(0));
        // A sheet past the first block of the stream: keys change every 1024 bytes.
        for (unsigned r = 1; r <= 120; ++r) b.record(0x0203, Body().u16(r).u16(0).u16(0).f64(r * 1.5));
        b.eof();
        Bytes stream = b.bytes();
        e.encrypt(stream, after);
        testsupport::CfbBuilder cfb;
        // Keeps the stream at or above 4096 bytes, the size below which a compound file stores a
        // stream in its mini stream.
        if (stream.size() < 4096) stream.resize(4096, 0);
        cfb.addStream(L"Workbook", stream);
        return cfb.build();
    }
};

TEST_F(BiffDecryptionTest, DefaultPasswordOpensEveryMethodOtherPasswordsAreRefused) {
    struct Case {
        const char* what;
        Method method;
    };
    for (const Case& c : {Case{"XOR", eXor}, Case{"RC4", eRc4}, Case{"CryptoAPI 40", eCryptoApi40},
                          Case{"CryptoAPI 128", eCryptoApi128}}) {
        // Workbook should open only a book encrypted under kDefaultPassword; one encrypted under
        // "secret" must be refused.
        for (const std::string& password : {std::string(kDefaultPassword), std::string("secret")}) {
            common::clearError();
            CCompoundStorage storage;
            ASSERT_TRUE(storage.OpenStorage(dir.write("locked.xls", encryptedBook(Encryptor(c.method, password))).c_str()));
            ::testing::internal::CaptureStdout();
            Workbook wb(&storage);
            // The stdout captured during loading is appended to the failure message if the book
            // turns out invalid.
            const std::string log = ::testing::internal::GetCapturedStdout();
            if (password != kDefaultPassword) {
                EXPECT_EQ(eEx_ReaderEncrypted, g_my_ex.type()) << c.what;
                EXPECT_STREQ("Encrypted Spreadsheet", g_my_ex.message()) << c.what;
                continue;
            }
            ASSERT_TRUE(wb.IsValid()) << c.what << log;
            ASSERT_EQ(1u, wb.sheets().size()) << c.what;
            EXPECT_EQ(L"Locked", wb.sheets()[0]->GetName()) << c.what;
            EXPECT_EQ(L"secret text", wb.sheets()[0]->getCellValue(0, 0)) << c.what;
            // Row 1 holds 1 × 1.5, and row 120 holds 120 × 1.5 = 180; row 120 lies past the first
            // 1024-byte key block.
            EXPECT_EQ(L"1.5", wb.sheets()[0]->getCellValue(1, 0)) << c.what;
            EXPECT_EQ(L"180", wb.sheets()[0]->getCellValue(120, 0)) << c.what;
            EXPECT_EQ(L"Arial", wb.fonts()[0].name) << c.what;
        }
    }
}

TEST(BiffDecryptionXorTest, KeyAndVerifierOfAKnownPassword) {
    // As a workbook saved under the password "abc" holds them.
    EXPECT_EQ(0x514A, XorObfuscationKey("abc"));
    EXPECT_EQ(0xCC1A, XorPasswordVerifier("abc"));
    // An empty password and this 16-character one both give key 0.
    EXPECT_EQ(0, XorObfuscationKey(""));
    EXPECT_EQ(0, XorObfuscationKey("sixteen chars!!!"));
}

TEST(BiffDecryptionXorTest, DamagedFilePassOpensNothing) {
    // Bodies that are too short or unusable: a type field with nothing after it, RC4 fields cut
    // off inside the salt, a type of 2, and a CryptoAPI header whose size 0xFFFF runs far past the
    // record.
    for (const Bytes& body : {Bytes{0x00, 0x00}, Bytes{0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x05}, Bytes{0x02, 0x00},
                              Bytes{0x01, 0x00, 0x04, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0}}) {
        BiffBuilder b;
        b.bof(0x0005);
        b.record(0x002F, body);
        b.eof();
        const Bytes& bytes = b.bytes();
        std::string stream(bytes.begin(), bytes.end());
        const std::string before = stream;
        // 20 is passed as the FILEPASS record's offset, the same role p plays in the corpus test.
        // A refused body must leave every byte of the stream as it was.
        EXPECT_FALSE(DecryptWorkbookStream(stream, 20));
        EXPECT_EQ(before, stream);
    }
}

// Files saved by the application under their passwords: each opens with its
// own, and the first font's name reads as a name again.
TEST(BiffDecryptionCorpusTest, SavedFilesOpenWithTheirPasswords) {
    struct Case {
        const char* file;
        const char* password;
    };
    const std::string shared = TESSARO_SHARED_DIR;
    for (const Case& c : {Case{"spreadsheet__xor-encryption-abc.xls", "abc"}, Case{"spreadsheet__35897-type4.xls", "freedom"},
                          Case{"spreadsheet__50833.xls", kDefaultPassword}}) {
        CCompoundStorage storage;
        if (!storage.OpenStorage((shared + "/corpus/xls/" + c.file).c_str())) GTEST_SKIP() << "no corpus at " << shared;
        std::unique_ptr<CCompoundStream> in(storage.OpenStream(L"Workbook"));
        ASSERT_TRUE(in) << c.file;
        std::string stream(in->size(), '\0');
        unsigned long got = 0;
        in->Read(reinterpret_cast<unsigned char*>(&stream[0]), static_cast<unsigned long>(stream.size()), &got);
        const auto u16 = [&stream](std::size_t at) {
            return static_cast<unsigned>(static_cast<unsigned char>(stream[at]) | (static_cast<unsigned char>(stream[at + 1]) << 8));
        };
        // Walks the records by their size fields until it reaches FILEPASS (id 0x002F); the ASSERT
        // below fails if none is found.
        std::size_t p = 0;
        while (p + 4 <= stream.size() && u16(p) != 0x002F) p += 4 + u16(p + 2);
        ASSERT_LT(p + 4, stream.size()) << c.file;
        std::string wrong = stream;
        // The wrong password is tried on a copy, so the real stream stays encrypted for the
        // decryption that follows.
        EXPECT_FALSE(DecryptWorkbookStream(wrong, p, "not it")) << c.file;
        ASSERT_TRUE(DecryptWorkbookStream(stream, p, c.password)) << c.file;
        while (p + 4 <= stream.size() && u16(p) != 0x0031) p += 4 + u16(p + 2);
        // After decryption, the scan goes on to the first 0x0031 record; its body byte 14 is the
        // name length, and the characters are read as 16-bit units from body byte 16.
        ASSERT_LT(p + 20, stream.size()) << c.file;
        const unsigned length = static_cast<unsigned char>(stream[p + 4 + 14]);
        ASSERT_GT(length, 0u) << c.file;
        for (unsigned i = 0; i < length; ++i) {
            const unsigned ch = u16(p + 4 + 16 + 2 * i);
            // A wrong key would leave bytes that are unlikely to all be letters or spaces.
            EXPECT_TRUE((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == ' ') << c.file << " " << ch;
        }
    }
}

}  // namespace
