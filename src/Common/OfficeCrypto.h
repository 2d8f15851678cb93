#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CCompoundStorage;

namespace common {
namespace crypto {

// The password the applications open files with without asking.
extern const char kDefaultPassword[];

enum class PackageStatus {
    Decrypted,      // the package bytes are there
    WrongPassword,  // the verifier refused the password
    Unsupported,    // a method, algorithm or size this build does not open
    Damaged,        // the streams are missing, short or inconsistent
};

struct Limits {
    // The format allows ten million rounds; real files use a hundred thousand.
    // More than this is refused rather than spent time on.
    std::uint32_t maxSpinCount = 1000000;
    // The largest package decrypted (encrypted bytes); more is refused.
    std::uint64_t maxPackageBytes = 256ull << 20;
};

struct DecryptedPackage {
    PackageStatus status = PackageStatus::Damaged;
    std::string reason;               // for the log when not decrypted
    std::vector<unsigned char> bytes;  // the ZIP package when decrypted
};

// Decrypts the package of a 2007 file under a password: "standard"
// (AES-ECB, SHA-1) and "agile" (AES-CBC, SHA-1 or SHA-2) encryption. The
// password is UTF-8. The streams are the whole "EncryptionInfo" and
// "EncryptedPackage" streams.
DecryptedPackage DecryptPackage(const unsigned char* info, std::size_t infoSize, const unsigned char* package,
                                std::size_t packageSize, const std::string& password = kDefaultPassword,
                                const Limits& limits = Limits());

// The same over a compound file holding those two streams, read from where
// they stand (a storage's streams are read once).
DecryptedPackage DecryptPackage(CCompoundStorage& storage, const std::string& password = kDefaultPassword,
                                const Limits& limits = Limits());

const char* StatusName(PackageStatus status);

}  // namespace crypto
}  // namespace common
