/*
 * Detects an OLE compound file that holds an EncryptedPackage stream, decrypts it with the default
 * password, and swaps the decrypted ZIP into the given package. None means the file is no such
 * container. Refused means decryption failed or its result is not a ZIP.
 */
#include "Reader/common/EncryptedPackage.h"

#include <memory>

#include "Common/CompoundStorage.h"
#include "Common/Logger.h"
#include "Common/OfficeCrypto.h"
#include "Common/WideString.h"
#include "Common/zip/UnZipStorage.h"

namespace reader {
namespace common {

EncryptedPackage OpenEncryptedPackage(DomDocFactory& package, const std::wstring& path) {
    if (path.empty()) return EncryptedPackage::None;
    CCompoundStorage storage;
    if (!storage.OpenStorage(::common::narrowBytes(path).c_str())) return EncryptedPackage::None;
    {
        // The stream is opened only to test that it exists, and it closes at the end of this
        // block, before decryption reads the storage.
        std::unique_ptr<CCompoundStream> encrypted(storage.OpenStream(L"EncryptedPackage"));
        if (!encrypted) return EncryptedPackage::None;
    }
    ::common::crypto::Limits limits;
    limits.maxPackageBytes = ::common::tools::UnZipStorage::entryCap();
    ::common::crypto::DecryptedPackage decrypted = ::common::crypto::DecryptPackage(storage, ::common::crypto::kDefaultPassword, limits);
    if (decrypted.status != ::common::crypto::PackageStatus::Decrypted) {
        TSRO_LOG_INFO("Encrypted package not opened: %s (%s)", ::common::crypto::StatusName(decrypted.status),
                      decrypted.reason.c_str());
        return EncryptedPackage::Refused;
    }
    if (!decrypted.reason.empty()) TSRO_LOG_WARNING("Encrypted package: %s", decrypted.reason.c_str());
    if (!package.reopenMemory(decrypted.bytes.data(), decrypted.bytes.size())) {
        TSRO_LOG_WARNING("The decrypted package is not a ZIP package");
        return EncryptedPackage::Refused;
    }
    return EncryptedPackage::Opened;
}

}  // namespace common
}  // namespace reader
