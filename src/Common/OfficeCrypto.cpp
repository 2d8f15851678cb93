/*
 * Decrypts a password-protected package from its EncryptionInfo and EncryptedPackage streams.
 * DecryptPackage reads the package's claimed size and checks limits, then dispatches on the info's
 * version to the standard or the agile scheme. The standard scheme uses AES-ECB with a SHA-1 key
 * derived through 50000 spins. The agile scheme parses an XML descriptor and uses AES-CBC in
 * 4096-byte segments. Both schemes check the password against an encrypted verifier before
 * touching the package, and finish trims the output to the claimed size. Every result carries a
 * PackageStatus and a reason, and libcrypto is reached only through crypto:: wrappers, with
 * contexts held by RAII structs.
 */
#include "Common/OfficeCrypto.h"

#include "Common/CryptoLibrary.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Common/ByteReader.h"
#include "Common/CompoundStorage.h"
#include "Common/xml/DOM.h"

namespace common {
namespace crypto {

const char kDefaultPassword[] = "VelvetSweatshop";

namespace {

typedef std::vector<unsigned char> Bytes;

// An EncryptionInfo stream is a few kilobytes, certificates included.
const std::size_t kMaxInfoBytes = 1u << 20;
// Also sets the unit of the segment index that derives each segment's IV.
const std::size_t kSegment = 4096;  // agile packages are encrypted in segments this long
// Standard encryption has no spin count in its header, so this fixed value is always used.
const std::uint32_t kStandardSpinCount = 50000;
// Caps the salt length and also bounds the size of the encrypted verifier input.
const std::size_t kMaxSaltBytes = 1024;

// Each 8-byte block is appended to the password hash to derive a distinct key: one for the
// verifier input, one for the verifier value and one for the package key.
const unsigned char kVerifierInputBlock[8] = {0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79};
const unsigned char kVerifierValueBlock[8] = {0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e};
const unsigned char kKeyValueBlock[8] = {0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6};

// bytes stays empty, so callers only need to look at status and reason.
DecryptedPackage failure(PackageStatus status, const char* reason) {
    DecryptedPackage out;
    out.status = status;
    out.reason = reason;
    return out;
}

// ctx is null if allocation fails. Callers check it or pass it to code that does.
struct MdContext {
    MdContext() : ctx(crypto::EVP_MD_CTX_new()) {}
    ~MdContext() { crypto::EVP_MD_CTX_free(ctx); }
    MdContext(const MdContext&) = delete;
    MdContext& operator=(const MdContext&) = delete;
    EVP_MD_CTX* ctx;
};

struct CipherContext {
    CipherContext() : ctx(crypto::EVP_CIPHER_CTX_new()) {}
    ~CipherContext() { crypto::EVP_CIPHER_CTX_free(ctx); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;
    EVP_CIPHER_CTX* ctx;
};

// H(a + b); empty when libcrypto fails.
Bytes hash2(EVP_MD_CTX* ctx, const EVP_MD* md, const unsigned char* a, std::size_t an, const unsigned char* b,
            std::size_t bn) {
    // The buffer fits the largest digest, and n receives the real length, for example 20 for SHA-1
    // or 64 for SHA-512. DigestInit_ex resets ctx, so one context can serve every spin round.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (crypto::EVP_DigestInit_ex(ctx, md, nullptr) != 1 || crypto::EVP_DigestUpdate(ctx, a, an) != 1 ||
        crypto::EVP_DigestUpdate(ctx, b, bn) != 1 || crypto::EVP_DigestFinal_ex(ctx, out, &n) != 1)
        return Bytes();
    return Bytes(out, out + n);
}

// Allocates a fresh context for each call. b may be null when bn is 0, which gives H(a) alone.
Bytes hash2(const EVP_MD* md, const Bytes& a, const unsigned char* b, std::size_t bn) {
    MdContext c;
    if (c.ctx == nullptr) return Bytes();
    return hash2(c.ctx, md, a.data(), a.size(), b, bn);
}

// Little-endian: 1 becomes 01 00 00 00.
void le32(unsigned char* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

// UTF-8 to UTF-16LE; a byte that is no part of a sequence stands for itself.
Bytes utf16(const std::string& text) {
    // Each UTF-16 unit is stored low byte first.
    Bytes out;
    auto unit = [&out](unsigned u) {
        out.push_back(static_cast<unsigned char>(u & 0xFF));
        out.push_back(static_cast<unsigned char>(u >> 8));
    };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned cp = c, extra = 0;
        // Example: "é" is C3 A9, so cp = (0x03 << 6) | 0x29 = 0xE9, stored as E9 00. F0 9F 98 80
        // gives 0x1F600, which becomes the pair D83D DE00, stored as 3D D8 00 DE.
        if (c >= 0xF0 && c < 0xF8) cp = c & 0x07, extra = 3;
        else if (c >= 0xE0) cp = c & 0x0F, extra = 2;
        else if (c >= 0xC0) cp = c & 0x1F, extra = 1;
        bool ok = true;
        for (unsigned k = 1; ok && k <= extra; ++k) {
            const unsigned char d = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
            if ((d & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (d & 0x3F);
        }
        // On a bad or missing continuation byte, the lead byte alone becomes one unit and the
        // following bytes are read afresh.
        if (!ok) cp = c, extra = 0;
        i += 1 + extra;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            unit(0xD800 | (cp >> 10));
            unit(0xDC00 | (cp & 0x3FF));
        } else {
            unit(cp & 0xFFFF);
        }
    }
    return out;
}

// H0 = H(salt + password), then spinCount rounds of H(round + H).
Bytes passwordHash(const EVP_MD* md, const Bytes& salt, const std::string& password, std::uint32_t spinCount) {
    // Returns empty if the context cannot be allocated or any hash fails.
    MdContext c;
    if (c.ctx == nullptr) return Bytes();
    const Bytes pw = utf16(password);
    // The loop stops as soon as a hash fails and returns empty. A spin count of 0 returns H0
    // itself.
    Bytes h = hash2(c.ctx, md, salt.data(), salt.size(), pw.data(), pw.size());
    unsigned char round[4];
    for (std::uint32_t i = 0; i < spinCount && !h.empty(); ++i) {
        le32(round, i);
        h = hash2(c.ctx, md, round, 4, h.data(), h.size());
    }
    return h;
}

// Truncated to size, or padded with 0x36 up to it.
Bytes fitTo(Bytes b, std::size_t size) {
    // Example: a 20-byte SHA-1 hash fitted to 16 keeps its first 16 bytes; fitted to 32 it gains
    // twelve 0x36 bytes.
    b.resize(size, 0x36);
    return b;
}

// The key length picks the variant. Other lengths give null, which makes aesDecrypt return false.
const EVP_CIPHER* aes(std::size_t keyBytes, bool cbc) {
    switch (keyBytes) {
        case 16: return cbc ? crypto::EVP_aes_128_cbc() : crypto::EVP_aes_128_ecb();
        case 24: return cbc ? crypto::EVP_aes_192_cbc() : crypto::EVP_aes_192_ecb();
        case 32: return cbc ? crypto::EVP_aes_256_cbc() : crypto::EVP_aes_256_ecb();
        default: return nullptr;
    }
}

// Decrypts whole blocks of data (a trailing partial block is dropped) into
// out; false when libcrypto refuses.
bool aesDecrypt(const Bytes& key, const unsigned char* iv, const unsigned char* data, std::size_t size,
                unsigned char* out, bool cbc, EVP_CIPHER_CTX* ctx) {
    const EVP_CIPHER* cipher = aes(key.size(), cbc);
    if (cipher == nullptr || ctx == nullptr) return false;
    // A size under 16 returns true without touching ctx or out.
    size -= size % 16;
    if (size == 0) return true;
    if (crypto::EVP_DecryptInit_ex(ctx, cipher, nullptr, key.data(), iv) != 1) return false;
    // Padding is turned off because the data are raw blocks and the output is sized to match the
    // input exactly.
    crypto::EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::size_t done = 0;
    // EVP lengths are ints: large packages go in slices.
    while (done < size) {
        // A slice of 1 << 24 bytes is a multiple of 16, so every slice holds whole blocks. A null
        // iv is used for ECB.
        const std::size_t slice = std::min<std::size_t>(size - done, 1u << 24);
        int n = 0;
        if (crypto::EVP_DecryptUpdate(ctx, out + done, &n, data + done, static_cast<int>(slice)) != 1) return false;
        done += slice;
    }
    int tail = 0;
    return crypto::EVP_DecryptFinal_ex(ctx, out + done, &tail) == 1;
}

Bytes aesDecrypt(const Bytes& key, const unsigned char* iv, const Bytes& data, bool cbc) {
    CipherContext c;
    // Sized to whole blocks. Input under 16 bytes yields an empty result, which callers reject by
    // checking sizes.
    Bytes out(data.size() - data.size() % 16);
    if (!aesDecrypt(key, iv, data.data(), data.size(), out.data(), cbc, c.ctx)) return Bytes();
    return out;
}

// The EncryptedPackage stream: an 8-byte size, then the encrypted bytes.
// The size is a claim: no more is kept than the stream really holds.
struct Package {
    // Put together from two little-endian 32-bit halves, low half first.
    std::uint64_t claimed = 0;
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

bool readPackage(const unsigned char* bytes, std::size_t size, Package& out) {
    if (bytes == nullptr || size < 8) return false;
    out.claimed = ByteReader::le32(bytes) | (static_cast<std::uint64_t>(ByteReader::le32(bytes + 4)) << 32);
    out.data = bytes + 8;
    // Rounded down to whole blocks. Example: a stream of 8 + 1000 bytes gives size 992.
    out.size = (size - 8) - (size - 8) % 16;
    return true;
}

// Padding beyond the claimed size is cut off. Example: claimed 1000 with 1008 bytes decrypted is
// resized to 1000. A claim larger than the data still yields Decrypted, with a reason set.
void finish(DecryptedPackage& out, const Package& package) {
    if (package.claimed < out.bytes.size()) out.bytes.resize(static_cast<std::size_t>(package.claimed));
    out.status = PackageStatus::Decrypted;
    if (package.claimed > out.bytes.size()) out.reason = "the package is shorter than its stated size";
}

// ---- Standard encryption: AES-ECB with a SHA-1 key.

DecryptedPackage openStandard(ByteReader r, const Package& package, const std::string& password) {
    // r starts just after the 4-byte version.
    const std::uint32_t flags = r.u32(), headerSize = r.u32();
    const std::uint32_t kCryptoApi = 0x04, kExternal = 0x10, kAes = 0x20;
    if ((flags & kExternal) != 0) return failure(PackageStatus::Unsupported, "extensible encryption");
    // The header must hold at least the 32 bytes of fields and must fit in what remains.
    if (headerSize < 32 || headerSize > r.remaining()) return failure(PackageStatus::Damaged, "bad header size");
    ByteReader header = r.sub(headerSize);
    const std::uint32_t headerFlags = header.u32();
    header.u32();  // size extra
    const std::uint32_t algorithm = header.u32(), hashAlgorithm = header.u32();
    std::uint32_t keyBits = header.u32();
    if ((headerFlags & kCryptoApi) == 0 || (headerFlags & kAes) == 0)
        return failure(PackageStatus::Unsupported, "not AES");
    // A hash algorithm of 0 is taken as SHA-1.
    if (hashAlgorithm != 0 && hashAlgorithm != 0x8004) return failure(PackageStatus::Unsupported, "hash is not SHA-1");
    std::uint32_t expected = 0;
    // The algorithm id fixes the key size. 0 defers to the flags, already checked to say AES, and
    // is taken as 128.
    switch (algorithm) {
        case 0: expected = 128; break;  // AES-128 by the flags
        case 0x660E: expected = 128; break;
        case 0x660F: expected = 192; break;
        case 0x6610: expected = 256; break;
        default: return failure(PackageStatus::Unsupported, "cipher is not AES");
    }
    // A key size of 0 means the size implied by the algorithm.
    if (keyBits == 0) keyBits = expected;
    if (keyBits != expected) return failure(PackageStatus::Unsupported, "key size does not fit the cipher");

    const std::uint32_t saltSize = r.u32();
    if (saltSize != 16) return failure(PackageStatus::Damaged, "salt is not 16 bytes");
    Bytes salt(16), verifier(16);
    r.bytes(salt.data(), 16);
    r.bytes(verifier.data(), 16);
    const std::uint32_t verifierHashSize = r.u32();
    if (verifierHashSize != 20) return failure(PackageStatus::Damaged, "verifier hash is not 20 bytes");
    // The 20-byte verifier hash is stored encrypted as two AES blocks, so 32 bytes are read.
    Bytes verifierHash(32);  // padded to whole AES blocks
    r.bytes(verifierHash.data(), 32);

    const EVP_MD* sha1 = crypto::EVP_sha1();
    Bytes h = passwordHash(sha1, salt, password, kStandardSpinCount);
    unsigned char block[4];
    le32(block, 0);
    // The final key hash is H(spun hash + block number 0 as LE32).
    h = hash2(sha1, h, block, 4);
    if (h.size() != 20) return failure(PackageStatus::Unsupported, "libcrypto failed");
    // x1 = SHA-1 of 64 bytes of 0x36 XOR h, and x2 the same with 0x5C. The key is the first
    // keyBits/8 bytes of x1 + x2. AES-128 uses 16 bytes of x1; AES-256 uses all 20 of x1 and 12 of
    // x2.
    unsigned char x1in[64], x2in[64];
    std::memset(x1in, 0x36, 64);
    std::memset(x2in, 0x5C, 64);
    for (std::size_t i = 0; i < h.size(); ++i) {
        x1in[i] ^= h[i];
        x2in[i] ^= h[i];
    }
    Bytes key = hash2(sha1, Bytes(x1in, x1in + 64), nullptr, 0);
    const Bytes x2 = hash2(sha1, Bytes(x2in, x2in + 64), nullptr, 0);
    key.insert(key.end(), x2.begin(), x2.end());
    key.resize(keyBits / 8);

    // The password is right when the SHA-1 of the decrypted verifier equals the first 20 bytes of
    // the decrypted verifier hash.
    const Bytes plainVerifier = aesDecrypt(key, nullptr, verifier, false);
    const Bytes plainHash = aesDecrypt(key, nullptr, verifierHash, false);
    const Bytes check = hash2(sha1, plainVerifier, nullptr, 0);
    if (check.size() != 20 || plainHash.size() < 20 || !std::equal(check.begin(), check.end(), plainHash.begin()))
        return failure(PackageStatus::WrongPassword, "the password does not open the package");

    DecryptedPackage out;
    CipherContext c;
    // The whole package is decrypted in one ECB pass, and finish then trims it to the claimed
    // size.
    out.bytes.resize(package.size);
    if (!aesDecrypt(key, nullptr, package.data, package.size, out.bytes.data(), false, c.ctx))
        return failure(PackageStatus::Damaged, "the package does not decrypt");
    finish(out, package);
    return out;
}

// ---- Agile encryption: an XML descriptor, AES-CBC, SHA-1 or SHA-2.

// Base64 with whitespace between the characters; false on anything else.
bool base64(const char* text, Bytes& out) {
    // Whitespace is skipped, and after any '=' a data character is rejected. Example: "TWE=" gives
    // 18 bits, so two bytes "Ma" are emitted and the 2 leftover bits are dropped. acc keeps only
    // the low bits that matter, because older bits shift out.
    out.clear();
    if (text == nullptr) return false;
    std::uint32_t acc = 0;
    int bits = 0;
    bool ended = false;
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=') {
            ended = true;
            continue;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        else return false;
        if (ended) return false;
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>((acc >> bits) & 0xFF));
        }
    }
    return true;
}

const char* localName(const expatc::DOMNode* node) {
    // Strips any namespace prefix. A node without a name reads as "".
    const char* name = node->nameUtf8();
    if (name == nullptr) return "";
    const char* colon = std::strrchr(name, ':');
    return colon != nullptr ? colon + 1 : name;
}

expatc::DOMNode* childNamed(expatc::DOMNode* node, const char* local) {
    // Returns the first child with a matching local name; a null node gives null, so these calls
    // can be chained.
    for (expatc::DOMNode* c = node != nullptr ? node->getFirstChild() : nullptr; c != nullptr; c = c->getNextSibling())
        if (std::strcmp(localName(c), local) == 0) return c;
    return nullptr;
}

const char* attribute(expatc::DOMNode* node, const char* name) { return node->getAttributes()->findUtf8(name); }

// Accepts plain decimal digits only: no sign, no blanks, and nothing beyond 32 bits. "4294967296"
// fails, and value is left unchanged on failure.
bool number(expatc::DOMNode* node, const char* name, std::uint32_t& value) {
    const char* text = attribute(node, name);
    if (text == nullptr || *text == '\0') return false;
    std::uint64_t v = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + static_cast<unsigned>(*p - '0');
        if (v > 0xFFFFFFFFu) return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

// The cipher parameters keyData and encryptedKey both carry.
struct CipherParams {
    const EVP_MD* md = nullptr;
    std::size_t hashSize = 0, blockSize = 0, keyBytes = 0;
    Bytes salt;
};

// Empty when the parameters are supported; else why not.
const char* readParams(expatc::DOMNode* node, CipherParams& p, PackageStatus& status) {
    // status moves with the checks: Damaged for missing or inconsistent attributes, Unsupported
    // for algorithms outside AES-CBC with SHA-1/2, then Damaged again for sizes. Null means
    // success.
    status = PackageStatus::Damaged;
    const char* cipher = attribute(node, "cipherAlgorithm");
    const char* chaining = attribute(node, "cipherChaining");
    const char* hash = attribute(node, "hashAlgorithm");
    std::uint32_t saltSize = 0, blockSize = 0, keyBits = 0, hashSize = 0;
    if (cipher == nullptr || chaining == nullptr || hash == nullptr || !number(node, "saltSize", saltSize) ||
        !number(node, "blockSize", blockSize) || !number(node, "keyBits", keyBits) ||
        !number(node, "hashSize", hashSize))
        return "a cipher parameter is missing";
    if (!base64(attribute(node, "saltValue"), p.salt) || p.salt.empty() || p.salt.size() != saltSize)
        return "the salt does not match its size";
    if (p.salt.size() > kMaxSaltBytes) return "the salt is too long";
    status = PackageStatus::Unsupported;
    if (std::strcmp(cipher, "AES") != 0) return "the cipher is not AES";
    if (std::strcmp(chaining, "ChainingModeCBC") != 0) return "the chaining is not CBC";
    if (std::strcmp(hash, "SHA1") == 0) p.md = crypto::EVP_sha1();
    else if (std::strcmp(hash, "SHA256") == 0) p.md = crypto::EVP_sha256();
    else if (std::strcmp(hash, "SHA384") == 0) p.md = crypto::EVP_sha384();
    else if (std::strcmp(hash, "SHA512") == 0) p.md = crypto::EVP_sha512();
    else return "the hash is not SHA-1 or SHA-2";
    if (keyBits != 128 && keyBits != 192 && keyBits != 256) return "the key size is not one of AES";
    status = PackageStatus::Damaged;
    if (blockSize != 16) return "the block size is not that of AES";
    // The declared hash size must equal the digest length, for example 64 for SHA512.
    if (hashSize != static_cast<std::uint32_t>(crypto::EVP_MD_size(p.md))) return "the hash size does not fit the hash";
    p.hashSize = hashSize;
    p.blockSize = blockSize;
    p.keyBytes = keyBits / 8;
    return nullptr;
}

// The password-derived key for one of the three values of encryptedKey.
Bytes agileKey(const CipherParams& p, const Bytes& h, const unsigned char* blockKey) {
    // Example: a SHA-512 result truncated to 32 bytes for AES-256, or a SHA-1 result padded with
    // 0x36 to 32 bytes.
    return fitTo(hash2(p.md, h, blockKey, 8), p.keyBytes);
}

DecryptedPackage openAgile(ByteReader r, const Package& package, const std::string& password, const Limits& limits) {
    // After the version comes a 32-bit reserved field that must be 0x40, followed by the XML.
    if (r.u32() != 0x40) return failure(PackageStatus::Damaged, "reserved field is not 0x40");
    std::size_t length = r.remaining();
    const char* xml = reinterpret_cast<const char*>(r.current());
    while (length > 0 && xml[length - 1] == '\0') --length;  // some writers pad the stream
    expatc::DOMDocument doc;
    // The length cap also keeps the int cast in range.
    if (length > kMaxInfoBytes || doc.parseXML(xml, static_cast<int>(length), nullptr) != 0)
        return failure(PackageStatus::Damaged, "the descriptor is not XML");
    expatc::DOMNode* root = doc.getDocumentElement();
    if (root == nullptr || std::strcmp(localName(root), "encryption") != 0)
        return failure(PackageStatus::Damaged, "the descriptor is not an encryption element");
    expatc::DOMNode* keyData = childNamed(root, "keyData");
    expatc::DOMNode* encryptedKey = nullptr;
    // Starts at the first keyEncryptor and walks its siblings, skipping any with another name or
    // another uri. The first password encryptor that has an encryptedKey child is used.
    for (expatc::DOMNode* e = childNamed(childNamed(root, "keyEncryptors"), "keyEncryptor"); e != nullptr;
         e = e->getNextSibling()) {
        const char* uri = attribute(e, "uri");
        if (std::strcmp(localName(e), "keyEncryptor") != 0 || uri == nullptr ||
            std::strcmp(uri, "http://schemas.microsoft.com/office/2006/keyEncryptor/password") != 0)
            continue;
        encryptedKey = childNamed(e, "encryptedKey");
        if (encryptedKey != nullptr) break;
    }
    if (keyData == nullptr) return failure(PackageStatus::Damaged, "no keyData");
    if (encryptedKey == nullptr) return failure(PackageStatus::Unsupported, "no password key encryptor");

    CipherParams data, pass;
    PackageStatus status;
    // keyData describes how the package is encrypted; encryptedKey describes how the password
    // protects the package key.
    if (const char* why = readParams(keyData, data, status)) return failure(status, why);
    if (const char* why = readParams(encryptedKey, pass, status)) return failure(status, why);
    std::uint32_t spinCount = 0;
    if (!number(encryptedKey, "spinCount", spinCount)) return failure(PackageStatus::Damaged, "no spin count");
    // Hashing cost grows linearly with the spin count, so it is capped before any hashing happens.
    if (spinCount > limits.maxSpinCount) return failure(PackageStatus::Unsupported, "the spin count is too large");
    Bytes verifierInput, verifierValue, keyValue;
    if (!base64(attribute(encryptedKey, "encryptedVerifierHashInput"), verifierInput) ||
        !base64(attribute(encryptedKey, "encryptedVerifierHashValue"), verifierValue) ||
        !base64(attribute(encryptedKey, "encryptedKeyValue"), keyValue))
        return failure(PackageStatus::Damaged, "an encrypted value is not base64");
    // Each encrypted value must be whole blocks, long enough for what it must yield, and within
    // fixed upper bounds.
    if (verifierInput.size() < pass.salt.size() || verifierValue.size() < pass.hashSize ||
        keyValue.size() < data.keyBytes || verifierInput.size() % pass.blockSize != 0 ||
        verifierValue.size() % pass.blockSize != 0 || keyValue.size() % pass.blockSize != 0 ||
        verifierInput.size() > kMaxSaltBytes + 64 || verifierValue.size() > 256 || keyValue.size() > 256)
        return failure(PackageStatus::Damaged, "an encrypted value has the wrong size");

    const Bytes h = passwordHash(pass.md, pass.salt, password, spinCount);
    if (h.empty()) return failure(PackageStatus::Unsupported, "libcrypto failed");
    // All three values share one IV: the password salt fitted to the block size.
    const Bytes iv = fitTo(pass.salt, pass.blockSize);
    Bytes input = aesDecrypt(agileKey(pass, h, kVerifierInputBlock), iv.data(), verifierInput, true);
    const Bytes value = aesDecrypt(agileKey(pass, h, kVerifierValueBlock), iv.data(), verifierValue, true);
    if (input.size() < pass.salt.size() || value.size() < pass.hashSize)
        return failure(PackageStatus::Unsupported, "libcrypto failed");
    // The decrypted input is cut to the salt length before hashing. Its hash must equal the first
    // hashSize bytes of the decrypted value.
    input.resize(pass.salt.size());
    const Bytes check = hash2(pass.md, input, nullptr, 0);
    if (check.size() != pass.hashSize || !std::equal(check.begin(), check.end(), value.begin()))
        return failure(PackageStatus::WrongPassword, "the password does not open the package");
    // The third derived key unwraps the package key, which is then cut to keyData's key size.
    Bytes secret = aesDecrypt(agileKey(pass, h, kKeyValueBlock), iv.data(), keyValue, true);
    if (secret.size() < data.keyBytes) return failure(PackageStatus::Unsupported, "libcrypto failed");
    secret.resize(data.keyBytes);

    DecryptedPackage out;
    out.bytes.resize(package.size);
    CipherContext c;
    MdContext m;
    if (m.ctx == nullptr) return failure(PackageStatus::Unsupported, "libcrypto failed");
    // CBC restarts for each 4096-byte segment, with IV = H(keyData salt + segment index as LE32)
    // fitted to 16 bytes. Example: offset 8192 is index 2. package.size is whole blocks, so a
    // shorter last segment is too.
    for (std::size_t at = 0, index = 0; at < package.size; at += kSegment, ++index) {
        unsigned char block[4];
        le32(block, static_cast<std::uint32_t>(index));
        const Bytes segmentIv =
            fitTo(hash2(m.ctx, data.md, data.salt.data(), data.salt.size(), block, 4), data.blockSize);
        const std::size_t n = std::min(kSegment, package.size - at);
        if (!aesDecrypt(secret, segmentIv.data(), package.data + at, n, out.bytes.data() + at, true, c.ctx))
            return failure(PackageStatus::Damaged, "the package does not decrypt");
    }
    finish(out, package);
    return out;
}


}  // namespace

DecryptedPackage DecryptPackage(const unsigned char* info, std::size_t infoSize, const unsigned char* package,
                                std::size_t packageSize, const std::string& password, const Limits& limits) {
    // The package is parsed and its limit checked before the info is read.
    Package p;
    if (!readPackage(package, packageSize, p)) return failure(PackageStatus::Damaged, "no package");
    if (p.size > limits.maxPackageBytes) return failure(PackageStatus::Unsupported, "the package is too large");
    if (info == nullptr || infoSize > kMaxInfoBytes) return failure(PackageStatus::Damaged, "no encryption info");
    try {
        ByteReader r(info, infoSize);
        // 4.4 is agile; 2.2, 3.2 and 4.2 are standard; 3.3 and 4.3 are extensible and refused.
        const unsigned major = r.u16(), minor = r.u16();
        if (major == 4 && minor == 4) return openAgile(r, p, password, limits);
        if (major >= 2 && major <= 4 && minor == 2) return openStandard(r, p, password);
        if ((major == 3 || major == 4) && minor == 3) return failure(PackageStatus::Unsupported, "extensible encryption");
        return failure(PackageStatus::Unsupported, "unknown encryption version");
    } catch (const ShortRead&) {
        return failure(PackageStatus::Damaged, "the encryption info is short");
    } catch (const std::bad_alloc&) {
        return failure(PackageStatus::Unsupported, "out of memory");
    }
}

DecryptedPackage DecryptPackage(CCompoundStorage& storage, const std::string& password, const Limits& limits) {
    Bytes info, package;
    if (!ReadWholeStream(storage, L"EncryptionInfo", info, kMaxInfoBytes))
        return failure(PackageStatus::Damaged, "no encryption info");
    // The cap allows the 8-byte size field plus one extra block beyond maxPackageBytes.
    if (!ReadWholeStream(storage, L"EncryptedPackage", package, limits.maxPackageBytes + 8 + 16))
        return failure(PackageStatus::Unsupported, "no package, or too large a package");
    return DecryptPackage(info.data(), info.size(), package.data(), package.size(), password, limits);
}

const char* StatusName(PackageStatus status) {
    switch (status) {
        case PackageStatus::Decrypted: return "decrypted";
        case PackageStatus::WrongPassword: return "wrong password";
        case PackageStatus::Unsupported: return "unsupported";
        case PackageStatus::Damaged: return "damaged";
    }
    // Reached only for a value outside the named statuses.
    return "";
}

}  // namespace crypto
}  // namespace common
