// Decrypts an encrypted 2007 package from the fuzzer's bytes.
// The first byte picks how the rest is read:
//   0: a 16-bit length, that many bytes of EncryptionInfo, then the
//      EncryptedPackage stream, decrypted under the default password;
//   1: a compound file holding both streams;
//   2: a package encrypted here (agile, parameters from the next byte) and
//      decrypted again: what comes out must be what went in.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common/CompoundStorage.h"
#include "Common/OfficeCrypto.h"
#include "FuzzSupport.h"
#include "support/OfficeEncryptor.h"

namespace {

// Few rounds: a fuzzer's input must not cost a second of hashing.
common::crypto::Limits limits() {
    common::crypto::Limits l;
    l.maxSpinCount = 2000;
    l.maxPackageBytes = 1u << 20;
    return l;
}

void check(const common::crypto::DecryptedPackage& d, std::size_t packageSize) {
    if (d.status != common::crypto::PackageStatus::Decrypted && !d.bytes.empty()) std::abort();
    // Never more than the stream really holds, whatever size it states.
    if (packageSize >= 8 ? d.bytes.size() > packageSize - 8 : !d.bytes.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const unsigned mode = data[0] % 3;
    ++data;
    --size;
    if (mode == 0) {
        if (size < 2) return 0;
        const std::size_t infoSize = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8));
        const std::uint8_t* info = data + 2;
        const std::uint8_t* package = info + infoSize;
        const std::size_t packageSize = size - 2 - infoSize;
        check(common::crypto::DecryptPackage(info, infoSize, package, packageSize, common::crypto::kDefaultPassword,
                                             limits()),
              packageSize);
    } else if (mode == 1) {
        CCompoundStorage storage;
        if (!storage.OpenStorage(data, size)) return 0;
        check(common::crypto::DecryptPackage(storage, common::crypto::kDefaultPassword, limits()), size);
    } else {
        if (size < 1) return 0;
        testsupport::OfficeEncryptor::Agile how;
        static const char* const kHashes[] = {"SHA1", "SHA256", "SHA384", "SHA512"};
        static const unsigned kKeyBits[] = {128, 192, 256};
        how.hash = kHashes[data[0] % 4];
        how.keyBits = kKeyBits[(data[0] >> 2) % 3];
        how.spinCount = data[0] >> 4;
        const std::vector<unsigned char> zip(data + 1, data + size);
        const testsupport::OfficeEncryptor::Encrypted e =
            testsupport::OfficeEncryptor::agile(zip, u"VelvetSweatshop", how);
        const common::crypto::DecryptedPackage d = common::crypto::DecryptPackage(
            e.info.data(), e.info.size(), e.package.data(), e.package.size(), common::crypto::kDefaultPassword, limits());
        if (d.status != common::crypto::PackageStatus::Decrypted || d.bytes != zip) std::abort();
    }
    return 0;
}
