#include "Reader/Excel/97_2003/BiffDecryption.h"

// The RC4 cipher of the Office binary formats is the plain stream cipher;
// its low-level interface stays in libcrypto, if out of favour.
#include "Common/CryptoLibrary.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "Common/ByteReader.h"
#include "Common/Logger.h"

namespace reader {
namespace excel97_2003 {

const char kDefaultPassword[] = "VelvetSweatshop";

namespace {

typedef std::vector<unsigned char> Bytes;

const std::size_t kBlock = 1024;  // RC4 keys change every 1024 bytes of the stream

// Returns an empty vector if the digest call fails. Otherwise the length is the digest's own: 16
// bytes for MD5, 20 for SHA-1.
Bytes digest(const EVP_MD* md, const Bytes& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (::common::crypto::EVP_Digest(data.data(), data.size(), out, &n, md, nullptr) != 1) return Bytes();
    return Bytes(out, out + n);
}

// Little-endian, so block 1 is hashed as 01 00 00 00 after the password-derived bytes.
void append32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Each byte becomes a two-byte little-endian unit with a zero high byte, and the terminator is not
// included: "ab" gives 61 00 62 00.
Bytes utf16(const char* password) {
    Bytes out;
    for (const char* p = password; *p != '\0'; ++p) {
        out.push_back(static_cast<unsigned char>(*p));
        out.push_back(0);
    }
    return out;
}

// A fresh key schedule on each call restarts the keystream, so encrypting zeros yields the raw
// keystream, which decryptRc4 relies on.
Bytes rc4(const Bytes& key, const Bytes& data) {
    RC4_KEY k;
    ::common::crypto::RC4_set_key(&k, static_cast<int>(key.size()), key.data());
    Bytes out(data.size());
    if (!data.empty()) ::common::crypto::RC4(&k, data.size(), data.data(), out.data());
    return out;
}

// The records whose bodies are never encrypted.
bool plainRecord(unsigned id) {
    switch (id) {
        case 0x0809:  // BOF
        case 0x002F:  // FILEPASS
        case 0x0194:  // USREXCL
        case 0x0195:  // FILELOCK
        case 0x00E1:  // INTERFACEHDR
        case 0x0196:  // RRDINFO
        case 0x0138:  // RRDHEAD
            return true;
        default:
            return false;
    }
}

// Calls each(record start, id, size) for the records after the one at from.
void eachRecordAfter(const std::string& stream, std::size_t from,
                     const std::function<void(std::size_t, unsigned, unsigned)>& each) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(stream.data());
    // Starts past the FILEPASS record itself: a 4-byte header plus the little-endian body size at
    // from+2. A FILEPASS at 100 with size 54 puts the first record at 158.
    std::size_t p = from + 4 + (b[from + 2] | (b[from + 3] << 8));
    // Stops when fewer than 4 bytes remain for a header. A last record whose claimed body runs
    // past the end is still reported, so callers clamp to the stream size.
    while (p + 4 <= stream.size()) {
        const unsigned id = b[p] | (b[p + 1] << 8), size = b[p + 2] | (b[p + 3] << 8);
        each(p, id, size);
        p += 4 + size;
    }
}

// The first encrypted byte of a record's body: past the sheet position of
// a BOUNDSHEET, which stays readable.
std::size_t firstSecret(unsigned id) { return id == 0x0085 ? 4 : 0; }

// ---- RC4, with either key derivation: the keystream restarts every block.
void decryptRc4(std::string& stream, std::size_t filePass, const std::function<Bytes(std::uint32_t)>& blockKey) {
    // Starts at a value no ordinary block index matches, so the first byte decrypted generates a
    // keystream.
    std::uint32_t block = 0xFFFFFFFFu;
    Bytes keystream;
    eachRecordAfter(stream, filePass, [&](std::size_t at, unsigned id, unsigned size) {
        // Skipped records still occupy stream positions, and since the keystream is indexed by
        // position, skipping them keeps later bytes aligned.
        if (plainRecord(id)) return;
        const std::size_t end = std::min(stream.size(), at + 4 + size);
        for (std::size_t p = at + 4 + firstSecret(id); p < end; ++p) {
            // The keystream is regenerated only when the block changes. Byte 2050 is block 2,
            // offset 2 (2050 = 2*1024 + 2), so headers and plain bodies consume keystream
            // positions without being XORed.
            if (p / kBlock != block) {
                block = static_cast<std::uint32_t>(p / kBlock);
                // RC4 over 1024 zero bytes gives the block's keystream itself.
                keystream = rc4(blockKey(block), Bytes(kBlock, 0));
            }
            stream[p] = static_cast<char>(static_cast<unsigned char>(stream[p]) ^ keystream[p % kBlock]);
        }
    });
}

// RC4 of the Office binary formats: MD5 over the password and the salt.
bool openRc4(std::string& stream, std::size_t filePass, common::ByteReader r, const char* password) {
    // The reader is already past the type and version words. The salt, encrypted verifier and
    // encrypted verifier hash follow, 16 bytes each.
    Bytes salt(16), verifier(16), verifierHash(16);
    r.bytes(salt.data(), 16);
    r.bytes(verifier.data(), 16);
    r.bytes(verifierHash.data(), 16);
    Bytes h0 = digest(::common::crypto::EVP_md5(), utf16(password));
    if (h0.size() < 5) return false;
    // Only the first 5 bytes (40 bits) of the password hash are kept.
    h0.resize(5);
    Bytes intermediate;
    // The 5-byte hash followed by the 16-byte salt, repeated 16 times, gives 16 × 21 = 336 bytes,
    // hashed into h1.
    for (int i = 0; i < 16; ++i) {
        intermediate.insert(intermediate.end(), h0.begin(), h0.end());
        intermediate.insert(intermediate.end(), salt.begin(), salt.end());
    }
    Bytes h1 = digest(::common::crypto::EVP_md5(), intermediate);
    if (h1.size() < 5) return false;
    h1.resize(5);
    // Each block key is MD5 of the 5-byte h1 plus the little-endian block number: a 16-byte RC4
    // key.
    auto blockKey = [&h1](std::uint32_t block) {
        Bytes input = h1;
        append32(input, block);
        return digest(::common::crypto::EVP_md5(), input);
    };
    // Verifier and hash are decrypted as one 32-byte run with block 0's key, so the hash continues
    // the keystream where the verifier stops; decrypting them separately would not match.
    Bytes both = verifier;
    both.insert(both.end(), verifierHash.begin(), verifierHash.end());
    const Bytes plain = rc4(blockKey(0), both);
    const Bytes check = digest(::common::crypto::EVP_md5(), Bytes(plain.begin(), plain.begin() + 16));
    // The password is accepted only if MD5 of the decrypted verifier equals the decrypted hash;
    // otherwise the stream is left unchanged.
    if (check != Bytes(plain.begin() + 16, plain.end())) return false;
    decryptRc4(stream, filePass, blockKey);
    return true;
}

// RC4 CryptoAPI: SHA-1 over the salt and the password, keys of the header's size.
bool openCryptoApi(std::string& stream, std::size_t filePass, common::ByteReader r, const char* password) {
    r.u32();  // flags
    const std::uint32_t headerSize = r.u32();
    // The header size is bounded by what remains, so the sub-reader stays inside the FILEPASS
    // body. The salt and verifier follow the header.
    if (headerSize < 32 || headerSize > r.remaining()) return false;
    common::ByteReader header = r.sub(headerSize);
    header.skip(8);
    const std::uint32_t algorithm = header.u32(), hash = header.u32();
    std::uint32_t keyBits = header.u32();
    // Algorithm and hash must each be the one identifier shown or zero; anything else is rejected.
    if ((algorithm != 0x6801 && algorithm != 0) || (hash != 0x8004 && hash != 0)) return false;
    // A zero key size means 40 bits. Sizes must be whole bytes from 40 to 128, so 56 gives a
    // 7-byte key.
    if (keyBits == 0) keyBits = 40;
    if (keyBits < 40 || keyBits > 128 || keyBits % 8 != 0) return false;
    const std::uint32_t saltSize = r.u32();
    // The salt must be 16 bytes and the verifier hash 20, the SHA-1 length.
    if (saltSize != 16) return false;
    Bytes salt(16), verifier(16);
    r.bytes(salt.data(), 16);
    r.bytes(verifier.data(), 16);
    const std::uint32_t hashSize = r.u32();
    if (hashSize != 20) return false;
    Bytes verifierHash(20);
    r.bytes(verifierHash.data(), 20);
    Bytes input = salt;
    const Bytes pw = utf16(password);
    input.insert(input.end(), pw.begin(), pw.end());
    // Unlike openRc4, the hash is taken once over salt then password, with no truncation or
    // repetition.
    const Bytes h0 = digest(::common::crypto::EVP_sha1(), input);
    // Each block key is SHA-1 of h0 plus the little-endian block number, cut to keyBits/8 bytes:
    // 128 bits keeps 16 of the 20.
    auto blockKey = [&h0, keyBits](std::uint32_t block) {
        Bytes in = h0;
        append32(in, block);
        Bytes key = digest(::common::crypto::EVP_sha1(), in);
        key.resize(keyBits / 8);
        // A 40-bit key is used as 128 bits, the rest zero.
        if (keyBits == 40) key.resize(16, 0);
        return key;
    };
    Bytes both = verifier;
    both.insert(both.end(), verifierHash.begin(), verifierHash.end());
    // Verifier and hash are decrypted as one 36-byte run. The check compares SHA-1 of the first 16
    // bytes with the remaining 20.
    const Bytes plain = rc4(blockKey(0), both);
    const Bytes check = digest(::common::crypto::EVP_sha1(), Bytes(plain.begin(), plain.begin() + 16));
    if (check != Bytes(plain.begin() + 16, plain.end())) return false;
    decryptRc4(stream, filePass, blockKey);
    return true;
}

// ---- XOR obfuscation (method 1).
const std::uint16_t kInitialCode[15] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                        0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
// xorKey walks this table downward from index 0x68 (104, its last entry), seven entries per
// character. A 15-character password consumes all 105, down to index 0.
const std::uint16_t kXorMatrix[105] = {
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF,
    0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40,
    0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A,
    0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0,
    0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10,
    0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
    0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC,
    0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};
// xorArray puts kPad[0] after an odd-length password and fills the tail from kPad read backward
// from index 15 - length.
const unsigned char kPad[15] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80, 0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};

// Empty or over 15 characters gives 0. Otherwise it starts from the entry for the length and takes
// characters last to first. For each of a character's low 7 bits that is set, tested from bit 6
// down, it XORs in one matrix entry, so the last character uses entries 104 to 98.
std::uint16_t xorKey(const std::string& pw) {
    if (pw.empty() || pw.size() > 15) return 0;
    std::uint16_t key = kInitialCode[pw.size() - 1];
    int element = 0x68;
    for (std::size_t i = pw.size(); i-- > 0;) {
        unsigned c = static_cast<unsigned char>(pw[i]);
        for (int bit = 0; bit < 7; ++bit, --element) {
            if (c & 0x40) key ^= kXorMatrix[element];
            c <<= 1;
        }
    }
    return key;
}

// Processes the characters last to first, then the length held at chars[0]. Each step rotates v
// left by one within 15 bits (bit 14 wraps to bit 0) and XORs in the value. For "a": 0x61, then
// 0xC2 ^ 1 = 0xC3, and 0xC3 ^ 0xCE4B = 0xCE88.
std::uint16_t xorVerifier(const std::string& pw) {
    unsigned v = 0;
    std::vector<unsigned> chars(1, static_cast<unsigned>(pw.size()));
    for (char c : pw) chars.push_back(static_cast<unsigned char>(c));
    for (std::size_t i = chars.size(); i-- > 0;) v = ((((v & 0x4000) != 0) ? 1u : 0u) | ((v * 2) & 0x7FFF)) ^ chars[i];
    return static_cast<std::uint16_t>(v ^ 0xCE4B);
}

// XORs the low bytes and rotates the result right by one within 8 bits: a=0x01, b=0x00 gives 0x80.
unsigned char xorRor(unsigned a, unsigned b) {
    const unsigned v = (a ^ b) & 0xFF;
    return static_cast<unsigned char>((v >> 1) | ((v << 7) & 0xFF));
}

std::array<unsigned char, 16> xorArray(const std::string& pw) {
    std::array<unsigned char, 16> a{};
    if (pw.empty() || pw.size() > 15) return a;
    const std::uint16_t key = xorKey(pw);
    // Characters at even positions are combined with the key's low byte and those at odd positions
    // with its high byte.
    const unsigned high = key >> 8, low = key & 0xFF;
    std::size_t index = pw.size();
    if (index % 2 == 1) {
        a[index] = xorRor(kPad[0], high);
        --index;
        a[index] = xorRor(static_cast<unsigned char>(pw.back()), low);
    }
    while (index > 0) {
        --index;
        a[index] = xorRor(static_cast<unsigned char>(pw[index]), high);
        --index;
        a[index] = xorRor(static_cast<unsigned char>(pw[index]), low);
    }
    // Fills the slots after the password from index 15 downward, two per pass, high byte then low.
    int at = 15, pad = 15 - static_cast<int>(pw.size());
    while (pad > 0) {
        a[at--] = xorRor(kPad[pad--], high);
        a[at--] = xorRor(kPad[pad--], low);
    }
    return a;
}

bool openXor(std::string& stream, std::size_t filePass, common::ByteReader r, const char* password) {
    const std::string pw(password);
    // Over 15 characters has no kInitialCode entry, so such passwords are refused before anything
    // is computed.
    if (pw.empty() || pw.size() > 15) return false;
    const std::uint16_t key = r.u16(), verification = r.u16();
    // Both the stored key and the verifier must match before any byte changes.
    if (key != xorKey(pw) || verification != xorVerifier(pw)) return false;
    const std::array<unsigned char, 16> a = xorArray(pw);
    eachRecordAfter(stream, filePass, [&](std::size_t at, unsigned id, unsigned size) {
        if (plainRecord(id)) return;
        const std::size_t end = std::min(stream.size(), at + 4 + size);
        for (std::size_t p = at + 4 + firstSecret(id); p < end; ++p) {
            // The array is indexed from the byte's place plus the record's size.
            const unsigned v = static_cast<unsigned char>(stream[p]) ^ a[(p + size) % 16];
            // XORs with the array entry, then rotates left by 3 within 8 bits: 0x20 becomes 0x01.
            // For a size-10 record at 200, the byte at 204 uses a[(204 + 10) % 16] = a[6].
            stream[p] = static_cast<char>(((v >> 5) | (v << 3)) & 0xFF);
        }
    });
    return true;
}

}  // namespace

// Thin public wrappers, so the key, verifier and array can be computed without a stream.
std::uint16_t XorObfuscationKey(const std::string& password) { return xorKey(password); }
std::uint16_t XorPasswordVerifier(const std::string& password) { return xorVerifier(password); }
std::array<unsigned char, 16> XorObfuscationArray(const std::string& password) { return xorArray(password); }

// False for a null password or a FILEPASS header or body past the stream end. Type 0 is XOR. Type
// 1 with version 1.1 is RC4, and with major 2 to 4 and minor 2 it is CryptoAPI. Anything else is
// false.
bool DecryptWorkbookStream(std::string& stream, std::size_t filePass, const char* password) {
    if (password == nullptr || filePass + 4 > stream.size()) return false;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(stream.data());
    const std::size_t size = b[filePass + 2] | (b[filePass + 3] << 8);
    if (filePass + 4 + size > stream.size()) return false;
    try {
        // The reader covers only the FILEPASS body, starting after its 4-byte header.
        common::ByteReader r(b + filePass + 4, size);
        const unsigned type = r.u16();
        if (type == 0) return openXor(stream, filePass, r, password);
        if (type != 1) return false;
        const unsigned major = r.u16(), minor = r.u16();
        if (major == 1 && minor == 1) return openRc4(stream, filePass, r, password);
        if (major >= 2 && major <= 4 && minor == 2) return openCryptoApi(stream, filePass, r, password);
    } catch (const common::ShortRead&) {
        // A FILEPASS shorter than its method needs opens nothing.
    }
    return false;
}

}  // namespace excel97_2003
}  // namespace reader
