/*
 * Both entry points turn the UTF-16LE password into a hash with spin, derive an AES key from it,
 * and fill an Encrypted pair. The EncryptionInfo stream holds a binary header for standard and an
 * XML descriptor for agile. The EncryptedPackage stream is always the zip's 64-bit length followed
 * by its zero-padded, AES-encrypted bytes. Encrypted::compoundFile then wraps the two streams with
 * CfbBuilder. Every member is static and keeps no state, so calls may come in any order.
 */
#pragma once

// Encrypts a 2007 package under a password the way the applications do, for
// tests and fuzz seeds: "standard" (AES-ECB, SHA-1) and "agile" (AES-CBC,
// SHA-1 or SHA-2) encryption, salts and keys from a fixed pattern so that
// every run builds the same bytes.

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/CfbBuilder.h"

namespace testsupport {

// Agile parameters; Office writes these by default.
struct AgileOptions {
    // Name looked up by digest; any name other than SHA1, SHA256 or SHA384 hashes with SHA-512 but
    // is still written verbatim into the XML.
    std::string hash = "SHA512";
    // Divided by 8 for the key length; aes picks AES-256 for any key that is not 16 or 24 bytes.
    unsigned keyBits = 256;
    // Number of extra hash rounds spin performs after the first salted hash.
    std::uint32_t spinCount = 100000;
};

class OfficeEncryptor {
public:
    typedef std::vector<unsigned char> Bytes;

    struct Encrypted {
        Bytes info;     // the EncryptionInfo stream
        Bytes package;  // the EncryptedPackage stream
        // Both streams in a compound file.
        Bytes compoundFile() const {
            // Stream names are fixed; readers look both streams up by these names.
            CfbBuilder cfb;
            cfb.addStream(L"EncryptionInfo", info);
            cfb.addStream(L"EncryptedPackage", package);
            return cfb.build();
        }
    };

    // Standard encryption: AES with a key of keyBits (128, 192, 256).
    static Encrypted standard(const Bytes& zip, const std::u16string& password, unsigned keyBits = 128,
                              unsigned major = 4) {
        const Bytes salt = CfbBuilder::pattern(16, 11), verifier = CfbBuilder::pattern(16, 12);
        // Standard mode always spins 50000 times with SHA-1, whatever AgileOptions say.
        Bytes h = spin(EVP_sha1(), salt, password, 50000);
        // Hashing in block number 0 as four little-endian bytes gives the 20-byte value that both
        // pads are XORed with.
        h = hash(EVP_sha1(), cat(h, le32(0)));
        // Only the first 20 of the 64 pad bytes are XORed, because h is a SHA-1 value; the rest
        // stay 0x36 or 0x5C.
        Bytes x1(64, 0x36), x2(64, 0x5C);
        for (std::size_t i = 0; i < h.size(); ++i) {
            x1[i] ^= h[i];
            x2[i] ^= h[i];
        }
        // The two SHA-1 values make 40 bytes, trimmed to keyBits/8: for example 128 bits keeps the
        // first 16 bytes, which all come from the 0x36 side.
        Bytes key = cat(hash(EVP_sha1(), x1), hash(EVP_sha1(), x2));
        key.resize(keyBits / 8);

        Bytes header;
        put32(header, 0x24);  // fCryptoAPI, fAES
        put32(header, 0);
        // Algorithm id chosen by keyBits; any value other than 128 or 192 gets the third id.
        put32(header, keyBits == 128 ? 0x660E : keyBits == 192 ? 0x660F : 0x6610);
        put32(header, 0x8004);
        put32(header, keyBits);
        put32(header, 0x18);
        put32(header, 0);
        put32(header, 0);
        // Each ASCII character is followed by a zero byte, making the provider name UTF-16LE; the
        // two zero bytes after the loop end it.
        for (char c : std::string("Microsoft Enhanced RSA and AES Cryptographic Provider")) {
            header.push_back(static_cast<unsigned char>(c));
            header.push_back(0);
        }
        header.push_back(0);
        header.push_back(0);

        Encrypted out;
        // major is the caller's choice and the minor version is fixed at 2.
        put16(out.info, static_cast<std::uint16_t>(major));
        put16(out.info, 2);
        put32(out.info, 0x24);
        // The header size counts the provider name and its terminator.
        put32(out.info, static_cast<std::uint32_t>(header.size()));
        out.info.insert(out.info.end(), header.begin(), header.end());
        put32(out.info, 16);
        out.info.insert(out.info.end(), salt.begin(), salt.end());
        // An empty IV selects ECB in aes; the 16-byte verifier is exactly one block, so it needs
        // no padding.
        append(out.info, aes(key, Bytes(), verifier));
        // The size says 20 (one SHA-1 value), while the encrypted hash is padded to 32 bytes, two
        // AES blocks.
        put32(out.info, 20);
        append(out.info, aes(key, Bytes(), padded(hash(EVP_sha1(), verifier))));

        // The plaintext length lets a reader drop the zero padding; a 1000-byte zip is encrypted
        // as 1008 bytes.
        out.package = le64(zip.size());
        append(out.package, aes(key, Bytes(), padded(zip)));
        return out;
    }

    typedef AgileOptions Agile;

    // Agile encryption with a password key encryptor.
    static Encrypted agile(const Bytes& zip, const std::u16string& password, const Agile& how = Agile()) {
        const EVP_MD* md = digest(how.hash);
        // hashSize comes from the digest, so it is 64 for SHA512 and 20 for SHA1.
        const std::size_t keyBytes = how.keyBits / 8, hashSize = static_cast<std::size_t>(EVP_MD_size(md));
        const Bytes keySalt = CfbBuilder::pattern(16, 21), passSalt = CfbBuilder::pattern(16, 22);
        const Bytes secret = CfbBuilder::pattern(keyBytes, 23), verifier = CfbBuilder::pattern(16, 24);

        const Bytes h = spin(md, passSalt, password, how.spinCount);
        // Each block key hashes h plus an 8-byte block value, then fits it to keyBytes: truncated
        // when the hash is longer, padded with 0x36 when it is shorter. For example, SHA1 with a
        // 256-bit key adds 12 bytes of 0x36.
        auto blockKey = [&](std::initializer_list<unsigned char> block) {
            Bytes k = hash(md, cat(h, Bytes(block)));
            k.resize(keyBytes, 0x36);
            return k;
        };
        // All three key-encryptor values use CBC with passSalt as the IV; each comes from its own
        // block key.
        const Bytes input = aes(blockKey({0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79}), passSalt, verifier);
        const Bytes value =
            aes(blockKey({0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e}), passSalt, padded(hash(md, verifier)));
        // secret is keyBytes long; with 128, 192 or 256 bits it is already whole blocks, so padded
        // leaves it unchanged.
        const Bytes keyValue = aes(blockKey({0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6}), passSalt, padded(secret));

        // The same attribute text goes into keyData and encryptedKey; its trailing space separates
        // it from the saltValue that follows.
        const std::string params = "saltSize=\"16\" blockSize=\"16\" keyBits=\"" + std::to_string(how.keyBits) +
                                   "\" hashSize=\"" + std::to_string(hashSize) +
                                   "\" cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"" +
                                   how.hash + "\" ";
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
            "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
            "<keyData " + params + "saltValue=\"" + base64(keySalt) + "\"/>"
            "<dataIntegrity encryptedHmacKey=\"" + base64(CfbBuilder::pattern(32, 25)) +
            "\" encryptedHmacValue=\"" + base64(CfbBuilder::pattern(64, 26)) + "\"/>"
            "<keyEncryptors><keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
            "<p:encryptedKey spinCount=\"" + std::to_string(how.spinCount) + "\" " + params +
            "saltValue=\"" + base64(passSalt) + "\" encryptedVerifierHashInput=\"" + base64(input) +
            "\" encryptedVerifierHashValue=\"" + base64(value) + "\" encryptedKeyValue=\"" + base64(keyValue) +
            "\"/></keyEncryptor></keyEncryptors></encryption>";

        Encrypted out;
        // Version 4.4 and flags 0x40, then the XML follows directly, with no length word.
        put16(out.info, 4);
        put16(out.info, 4);
        put32(out.info, 0x40);
        out.info.insert(out.info.end(), xml.begin(), xml.end());

        out.package = le64(zip.size());
        // The zip goes in 4096-byte segments. Each segment is CBC-encrypted with secret and its
        // own IV: the hash of keySalt plus the segment index, cut to 16 bytes. A 9000-byte zip
        // gives segments of 4096, 4096 and 808 bytes, the last padded to 816. An empty zip leaves
        // only the 8-byte length.
        for (std::size_t at = 0, index = 0; at < zip.size(); at += 4096, ++index) {
            Bytes iv = hash(md, cat(keySalt, le32(static_cast<std::uint32_t>(index))));
            iv.resize(16, 0x36);
            const Bytes segment(zip.begin() + at, zip.begin() + std::min(zip.size(), at + 4096));
            append(out.package, aes(secret, iv, padded(segment)));
        }
        return out;
    }

    // One-shot digest; the result is n bytes long, the digest's own size.
    static Bytes hash(const EVP_MD* md, const Bytes& data) {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned n = 0;
        EVP_Digest(data.data(), data.size(), out, &n, md, nullptr);
        return Bytes(out, out + n);
    }

    // Encodes three input bytes into four characters, using '=' for each missing byte; one byte
    // gives two characters plus "==", and empty input gives an empty string.
    static std::string base64(const Bytes& b) {
        static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (std::size_t i = 0; i < b.size(); i += 3) {
            const std::uint32_t v = (b[i] << 16) | (i + 1 < b.size() ? b[i + 1] << 8 : 0) |
                                    (i + 2 < b.size() ? b[i + 2] : 0);
            out += kAlphabet[(v >> 18) & 63];
            out += kAlphabet[(v >> 12) & 63];
            out += i + 1 < b.size() ? kAlphabet[(v >> 6) & 63] : '=';
            out += i + 2 < b.size() ? kAlphabet[v & 63] : '=';
        }
        return out;
    }

private:
    // The fallback to SHA-512 also covers misspelled or lower-case names.
    static const EVP_MD* digest(const std::string& name) {
        if (name == "SHA1") return EVP_sha1();
        if (name == "SHA256") return EVP_sha256();
        if (name == "SHA384") return EVP_sha384();
        return EVP_sha512();
    }

    // The first hash covers salt plus the password bytes; each round i then hashes LE32(i) in
    // front of the previous hash. A count of 0 returns the first hash.
    static Bytes spin(const EVP_MD* md, const Bytes& salt, const std::u16string& password, std::uint32_t count) {
        Bytes pw;
        for (char16_t c : password) {
            pw.push_back(static_cast<unsigned char>(c & 0xFF));
            pw.push_back(static_cast<unsigned char>(c >> 8));
        }
        Bytes h = hash(md, cat(salt, pw));
        for (std::uint32_t i = 0; i < count; ++i) h = hash(md, cat(le32(i), h));
        return h;
    }

    // AES-ECB without an IV, AES-CBC with one; data is whole blocks.
    static Bytes aes(const Bytes& key, const Bytes& iv, const Bytes& data) {
        // The cipher is chosen by key length and the IV only picks the mode; a key of any length
        // other than 16 or 24 bytes gets AES-256.
        const bool cbc = !iv.empty();
        const EVP_CIPHER* cipher = key.size() == 16   ? (cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb())
                                   : key.size() == 24 ? (cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb())
                                                      : (cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb());
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        // The buffer has room for one extra block, and the result is cut to the bytes actually
        // written.
        Bytes out(data.size() + 16);
        int n = 0, tail = 0;
        EVP_EncryptInit_ex(ctx, cipher, nullptr, key.data(), cbc ? iv.data() : nullptr);
        // With padding off, the output is exactly as long as the input, which is why callers run
        // their data through padded first.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size()));
        EVP_EncryptFinal_ex(ctx, out.data() + n, &tail);
        EVP_CIPHER_CTX_free(ctx);
        out.resize(static_cast<std::size_t>(n + tail));
        return out;
    }

    // Rounds the length up to a multiple of 16 with zero bytes: 20 becomes 32, 32 and 0 stay as
    // they are.
    static Bytes padded(Bytes b) {
        b.resize((b.size() + 15) / 16 * 16, 0);
        return b;
    }
    // a is taken by value so the result can be built in the copy.
    static Bytes cat(Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    static void append(Bytes& a, const Bytes& b) { a.insert(a.end(), b.begin(), b.end()); }
    // Little-endian, low byte first; put32 and le64 follow the same order.
    static void put16(Bytes& b, std::uint16_t v) {
        b.push_back(static_cast<unsigned char>(v));
        b.push_back(static_cast<unsigned char>(v >> 8));
    }
    static void put32(Bytes& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    static Bytes le32(std::uint32_t v) {
        Bytes b;
        put32(b, v);
        return b;
    }
    static Bytes le64(std::uint64_t v) {
        Bytes b;
        for (int i = 0; i < 8; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
        return b;
    }
};

}  // namespace testsupport
