/*
 * Tests for DecryptPackage, which turns an encrypted package (an info stream plus a stream that
 * begins with an 8-byte stated size) into its plain bytes and a PackageStatus. Each test builds
 * input with OfficeEncryptor or reads it from a compound file, runs it through the local decrypt
 * helper, and checks the status, the bytes and the reason text. Hostile inputs are made by editing
 * a known-good encryption: text replacement in the agile XML descriptor, or 32-bit overwrites in
 * the standard header. The tests also cover password encoding, the Limits caps, truncation, and
 * real corpus files.
 */
#include "Common/OfficeCrypto.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Common/CompoundStorage.h"
#include "support/CfbBuilder.h"
#include "support/OfficeEncryptor.h"

namespace {

using common::crypto::DecryptPackage;
using common::crypto::PackageStatus;
using testsupport::CfbBuilder;
using testsupport::OfficeEncryptor;
typedef std::vector<unsigned char> Bytes;

const std::u16string kDefault = u"VelvetSweatshop";

// Not a multiple of the agile segment nor of the AES block.
const Bytes kPackage = CfbBuilder::pattern(3 * 4096 + 1000 + 7, 5);

// Passes both raw streams to DecryptPackage, using the library's default password and default
// Limits unless the caller supplies others.
common::crypto::DecryptedPackage decrypt(const OfficeEncryptor::Encrypted& e,
                                         const std::string& password = common::crypto::kDefaultPassword,
                                         const common::crypto::Limits& limits = common::crypto::Limits()) {
    return DecryptPackage(e.info.data(), e.info.size(), e.package.data(), e.package.size(), password, limits);
}

// One encryption setup to run every test over; hash is used only by agile schemes, and major only
// by standard ones.
struct Scheme {
    const char* name;
    bool agile;
    unsigned keyBits;
    const char* hash;
    unsigned major;
};

// Covers three standard key sizes, one of them written with major version 3, and four agile hash
// and key pairings.
const Scheme kSchemes[] = {
    {"standard AES-128", false, 128, "SHA1", 4}, {"standard AES-192", false, 192, "SHA1", 3},
    {"standard AES-256", false, 256, "SHA1", 4}, {"agile SHA-1 AES-128", true, 128, "SHA1", 0},
    {"agile SHA-256 AES-256", true, 256, "SHA256", 0}, {"agile SHA-384 AES-192", true, 192, "SHA384", 0},
    {"agile SHA-512 AES-256", true, 256, "SHA512", 0},
};

// Standard schemes ignore s.hash. Agile ones use 1000 spin rounds, which is also the count
// HostileAgileDescriptors edits.
OfficeEncryptor::Encrypted encrypt(const Scheme& s, const Bytes& zip, const std::u16string& password) {
    if (!s.agile) return OfficeEncryptor::standard(zip, password, s.keyBits, s.major);
    OfficeEncryptor::Agile how;
    how.hash = s.hash;
    how.keyBits = s.keyBits;
    how.spinCount = 1000;
    return OfficeEncryptor::agile(zip, password, how);
}

// kDefault is encrypted and then opened with the default password, so the two must match. A file
// under any other password must give WrongPassword and no bytes until that password is given.
TEST(OfficeCryptoTest, EverySchemeOpensWithItsPasswordOnly) {
    for (const Scheme& s : kSchemes) {
        const common::crypto::DecryptedPackage opened = decrypt(encrypt(s, kPackage, kDefault));
        EXPECT_EQ(PackageStatus::Decrypted, opened.status) << s.name << ": " << opened.reason;
        EXPECT_TRUE(opened.bytes == kPackage) << s.name;
        EXPECT_TRUE(opened.reason.empty()) << s.name;

        const common::crypto::DecryptedPackage refused = decrypt(encrypt(s, kPackage, u"another one"));
        EXPECT_EQ(PackageStatus::WrongPassword, refused.status) << s.name;
        EXPECT_TRUE(refused.bytes.empty()) << s.name;

        // The same file with the password given.
        EXPECT_EQ(PackageStatus::Decrypted, decrypt(encrypt(s, kPackage, u"another one"), "another one").status) << s.name;
    }
}

// The password is encrypted as UTF-16 but given to decrypt as UTF-8. The same text only matches if
// the reader converts UTF-8 to UTF-16, including the 4-byte sequence that becomes a surrogate
// pair.
TEST(OfficeCryptoTest, PasswordsAreUtf8MadeUtf16) {
    OfficeEncryptor::Agile how;
    how.spinCount = 10;
    const Bytes zip = CfbBuilder::pattern(100, 3);
    // "päss" and a key outside the basic plane, a surrogate pair in UTF-16.
    const OfficeEncryptor::Encrypted e = OfficeEncryptor::agile(zip, u"p\u00e4ss\U0001F511", how);
    // The UTF-8 bytes of the two-byte ä and the four-byte key that the UTF-16 literal above holds.
    const common::crypto::DecryptedPackage d = decrypt(e, "p\xC3\xA4ss\xF0\x9F\x94\x91");
    EXPECT_EQ(PackageStatus::Decrypted, d.status) << d.reason;
    EXPECT_TRUE(d.bytes == zip);
    EXPECT_EQ(PackageStatus::WrongPassword, decrypt(e, "p\xE4ss").status);  // Latin-1 is not UTF-8
    EXPECT_EQ(PackageStatus::WrongPassword, decrypt(e, "").status);
}

// Runs the agile defaults with their full round count. It also runs a standard encryption of an
// empty package, which must still decrypt, to zero bytes.
TEST(OfficeCryptoTest, RealSpinCountAndEmptyPackage) {
    // Office writes 100000 rounds.
    const OfficeEncryptor::Encrypted e = OfficeEncryptor::agile(kPackage, kDefault);
    EXPECT_EQ(PackageStatus::Decrypted, decrypt(e).status);
    const common::crypto::DecryptedPackage empty =
        decrypt(OfficeEncryptor::standard(Bytes(), kDefault));
    EXPECT_EQ(PackageStatus::Decrypted, empty.status);
    EXPECT_TRUE(empty.bytes.empty());
}

// Replaces the first occurrence of from in the agile descriptor.
OfficeEncryptor::Encrypted edited(OfficeEncryptor::Encrypted e, const std::string& from, const std::string& to,
                                  bool inKey = true) {
    std::string xml(e.info.begin() + 8, e.info.end());
    // When inKey is set, the search starts at the first "encryptedKey", so the key encryptor's
    // attribute is hit rather than the same attribute of the data description before it. If either
    // search fails, find yields npos and the case reports a failure.
    const std::size_t at = xml.find(from, inKey ? xml.find("encryptedKey") : 0);
    if (at == std::string::npos) ADD_FAILURE() << from;
    else xml.replace(at, from.size(), to);
    e.info.resize(8);
    e.info.insert(e.info.end(), xml.begin(), xml.end());
    return e;
}

TEST(OfficeCryptoTest, HostileAgileDescriptors) {
    OfficeEncryptor::Agile how;
    how.hash = "SHA1";
    how.keyBits = 128;
    how.spinCount = 1000;
    const OfficeEncryptor::Encrypted good = OfficeEncryptor::agile(kPackage, kDefault, how);
    ASSERT_EQ(PackageStatus::Decrypted, decrypt(good).status);
    // The salt text the test expects the encryptor to write, so that the salt cases can find and
    // replace it.
    const std::string goodSalt = OfficeEncryptor::base64(CfbBuilder::pattern(16, 22));
    struct Case {
        const char* name;
        OfficeEncryptor::Encrypted e;
        PackageStatus status;
    } cases[] = {
        {"ten million rounds", edited(good, "spinCount=\"1000\"", "spinCount=\"10000000\""), PackageStatus::Unsupported},
        {"rounds past 32 bits", edited(good, "spinCount=\"1000\"", "spinCount=\"99999999999\""), PackageStatus::Damaged},
        {"negative rounds", edited(good, "spinCount=\"1000\"", "spinCount=\"-1\""), PackageStatus::Damaged},
        {"no rounds", edited(good, "spinCount=\"1000\"", ""), PackageStatus::Damaged},
        {"salt size lies", edited(good, "saltSize=\"16\"", "saltSize=\"4000000000\""), PackageStatus::Damaged},
        {"hash size lies", edited(good, "hashSize=\"20\"", "hashSize=\"64\""), PackageStatus::Damaged},
        {"block size lies", edited(good, "blockSize=\"16\"", "blockSize=\"4096\""), PackageStatus::Damaged},
        {"odd key size", edited(good, "keyBits=\"128\"", "keyBits=\"120\""), PackageStatus::Unsupported},
        {"data key size odd", edited(good, "keyBits=\"128\"", "keyBits=\"64\"", false), PackageStatus::Unsupported},
        {"not AES", edited(good, "cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"3DES\""), PackageStatus::Unsupported},
        {"CFB chaining", edited(good, "ChainingModeCBC", "ChainingModeCFB"), PackageStatus::Unsupported},
        {"MD5", edited(good, "hashAlgorithm=\"SHA1\"", "hashAlgorithm=\"MD5\""), PackageStatus::Unsupported},
        {"salt not base64", edited(good, goodSalt, "!!notbase64!!"), PackageStatus::Damaged},
        {"salt empty", edited(good, goodSalt, ""), PackageStatus::Damaged},
        {"key value cut", edited(good, "encryptedKeyValue=\"", "encryptedKeyValue=\"AAAA"), PackageStatus::Damaged},
        {"no password encryptor", edited(good, "uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\"",
                                          "uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/certificate\"", false),
         PackageStatus::Unsupported},
        {"not XML", edited(good, "<encryption ", "<encryption <<", false), PackageStatus::Damaged},
        {"other root", edited(good, "<encryption ", "<decryption ", false), PackageStatus::Damaged},
        {"entity bomb", edited(good, "<encryption ",
                               "<!DOCTYPE e [<!ENTITY a \"aaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><encryption ",
                               false),
         PackageStatus::Decrypted},
    };
    // Each edited descriptor must end in its own status. Bounds the reader refuses to meet are
    // Unsupported, while descriptors that contradict themselves or fail to parse are Damaged. A
    // declared entity chain before the root element still decrypts.
    for (const Case& c : cases) EXPECT_EQ(c.status, decrypt(c.e).status) << c.name;

    // A limit below the file's rounds refuses it.
    common::crypto::Limits tight;
    // The file uses 1000 rounds, so a cap of 999 is one below it.
    tight.maxSpinCount = 999;
    EXPECT_EQ(PackageStatus::Unsupported, decrypt(good, common::crypto::kDefaultPassword, tight).status);
    common::crypto::Limits small;
    // kPackage holds 3*4096+1000+7 = 13295 bytes, far over this 4096-byte cap.
    small.maxPackageBytes = 4096;
    EXPECT_EQ(PackageStatus::Unsupported, decrypt(good, common::crypto::kDefaultPassword, small).status);
}

TEST(OfficeCryptoTest, TruncatedOrDamagedStreams) {
    for (const Scheme& s : kSchemes) {
        // Of the agile schemes, only the 128-bit one is cut.
        if (s.agile && s.keyBits != 128) continue;
        const OfficeEncryptor::Encrypted good = encrypt(s, kPackage, kDefault);
        // Every cut of the info stream is refused, never read past.
        for (std::size_t n = 0; n < good.info.size(); n += s.agile ? 37 : 1) {
            OfficeEncryptor::Encrypted e = good;
            e.info.resize(n);
            const common::crypto::DecryptedPackage d = decrypt(e);
            EXPECT_NE(PackageStatus::Decrypted, d.status) << s.name << " cut at " << n;
        }
        // The package's stated size is a claim: what the stream holds bounds it.
        OfficeEncryptor::Encrypted lying = good;
        // The first 8 package bytes are the stated size; setting all of them to 0xFF claims far
        // more than the stream holds.
        for (int i = 0; i < 8; ++i) lying.package[i] = 0xFF;
        common::crypto::DecryptedPackage d = decrypt(lying);
        EXPECT_EQ(PackageStatus::Decrypted, d.status) << s.name;
        // The output is bounded by whole AES blocks of ciphertext: 13295 rounds up to
        // (13295+15)/16*16 = 13296. The first 13295 bytes must still equal kPackage, and the
        // reason must carry a note.
        EXPECT_EQ((kPackage.size() + 15) / 16 * 16, d.bytes.size()) << s.name;
        EXPECT_TRUE(std::equal(kPackage.begin(), kPackage.end(), d.bytes.begin())) << s.name;
        EXPECT_FALSE(d.reason.empty()) << s.name;
        // A package cut short decrypts what is there.
        OfficeEncryptor::Encrypted cut = good;
        // The 8-byte size plus one full 4096-byte segment plus 5 bytes. The 5-byte tail is less
        // than a block, so exactly the first 4096 plain bytes come back.
        cut.package.resize(8 + 4096 + 5);
        d = decrypt(cut);
        EXPECT_EQ(PackageStatus::Decrypted, d.status) << s.name;
        EXPECT_TRUE(d.bytes == Bytes(kPackage.begin(), kPackage.begin() + 4096)) << s.name;
        // Seven bytes cannot even hold the 8-byte size, so the package is Damaged.
        cut.package.resize(7);
        EXPECT_EQ(PackageStatus::Damaged, decrypt(cut).status) << s.name;
    }
}

// Writes n as 32 bits at a place of the standard info stream.
OfficeEncryptor::Encrypted patched(OfficeEncryptor::Encrypted e, std::size_t at, std::uint32_t n) {
    // Stores n little-endian, so 0x00030004 becomes the bytes 04 00 03 00.
    for (int i = 0; i < 4; ++i) e.info[at + i] = static_cast<unsigned char>(n >> (8 * i));
    return e;
}

TEST(OfficeCryptoTest, HostileStandardHeaders) {
    const OfficeEncryptor::Encrypted good = OfficeEncryptor::standard(kPackage, kDefault);
    // The header size is read from bytes 8 and 9 only. The header itself starts at offset 12,
    // which is why the verifier block starts at 12 + headerSize.
    const std::uint32_t headerSize = good.info[8] | (good.info[9] << 8);
    const std::size_t verifier = 12 + headerSize;  // salt size, salt, verifier, hash size, hash
    struct Case {
        const char* name;
        OfficeEncryptor::Encrypted e;
        PackageStatus status;
    } cases[] = {
        {"header size past the end", patched(good, 8, 0xFFFFFFF0u), PackageStatus::Damaged},
        {"header size too small", patched(good, 8, 8), PackageStatus::Damaged},
        {"RC4", patched(good, 12 + 8, 0x6801), PackageStatus::Unsupported},
        {"MD5", patched(good, 12 + 12, 0x8003), PackageStatus::Unsupported},
        {"key size of another cipher", patched(good, 12 + 16, 256), PackageStatus::Unsupported},
        {"not AES", patched(good, 12, 0x04), PackageStatus::Unsupported},
        {"extensible", patched(good, 4, 0x34), PackageStatus::Unsupported},
        {"salt size lies", patched(good, verifier, 0xFFFFFFFFu), PackageStatus::Damaged},
        {"verifier hash size lies", patched(good, verifier + 36, 0x7FFFFFFF), PackageStatus::Damaged},
        {"version 4.3", patched(good, 0, 0x00030004), PackageStatus::Unsupported},
        {"version 9.9", patched(good, 0, 0x00090009), PackageStatus::Unsupported},
    };
    // Fields the reader cannot meet are Unsupported, while sizes that run past the stream or are
    // too small are Damaged. verifier + 36 lands on the hash size after a 4-byte salt size, a
    // 16-byte salt and a 16-byte verifier.
    for (const Case& c : cases) EXPECT_EQ(c.status, decrypt(c.e).status) << c.name;
}

// Reads both streams from an opened CCompoundStorage. A storage holding only "EncryptedPackage",
// without the info stream, is Damaged.
TEST(OfficeCryptoTest, FromACompoundFile) {
    const OfficeEncryptor::Encrypted e = OfficeEncryptor::standard(kPackage, kDefault);
    CCompoundStorage storage;
    const Bytes file = e.compoundFile();
    ASSERT_TRUE(storage.OpenStorage(file.data(), file.size()));
    const common::crypto::DecryptedPackage d = DecryptPackage(storage);
    EXPECT_EQ(PackageStatus::Decrypted, d.status) << d.reason;
    EXPECT_TRUE(d.bytes == kPackage);

    CfbBuilder missing;
    missing.addStream(L"EncryptedPackage", e.package);
    const Bytes noInfo = missing.build();
    CCompoundStorage other;
    ASSERT_TRUE(other.OpenStorage(noInfo.data(), noInfo.size()));
    EXPECT_EQ(PackageStatus::Damaged, DecryptPackage(other).status);
}

// Real files of the shared corpus, written by the applications.
TEST(OfficeCryptoTest, CorpusFilesOpenWithTheirPasswords) {
    // Each corpus file paired with the password it was saved under.
    struct Case {
        const char* file;
        const char* password;
    } cases[] = {
        {"docx/document__bug53475-password-is-pass.docx", "pass"},  // agile, SHA-1, AES-256
        {"xlsx/poifs__60320-protected.xlsx", "Test001!!"},          // agile, SHA-1, AES-128
    };
    for (const Case& c : cases) {
        // TESSARO_SHARED_DIR must be defined by the build. If a file is missing, the whole test is
        // skipped.
        std::ifstream in(std::string(TESSARO_SHARED_DIR) + "/corpus/" + c.file, std::ios::binary);
        if (!in) GTEST_SKIP() << "shared corpus absent";
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A storage's streams are read once: one storage per attempt.
        CCompoundStorage storage, again;
        ASSERT_TRUE(storage.OpenStorage(file.data(), file.size())) << c.file;
        ASSERT_TRUE(again.OpenStorage(file.data(), file.size())) << c.file;
        // Files saved under a password must refuse the default one.
        EXPECT_EQ(PackageStatus::WrongPassword, DecryptPackage(storage).status) << c.file;
        const common::crypto::DecryptedPackage d = DecryptPackage(again, c.password);
        ASSERT_EQ(PackageStatus::Decrypted, d.status) << c.file << ": " << d.reason;
        ASSERT_GE(d.bytes.size(), 4u);
        // A decrypted package is a zip archive, whose data starts with "PK".
        EXPECT_EQ('P', d.bytes[0]);
        EXPECT_EQ('K', d.bytes[1]);
    }
}

}  // namespace
