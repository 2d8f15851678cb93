#pragma once

#include <string>

#include "Reader/common/DomDocFactory.h"

namespace reader {
namespace common {

enum class EncryptedPackage {
    None,     // the file holds no encrypted package
    Opened,   // decrypted with the default password: the factory now reads it
    Refused,  // encrypted under another password, or a way this build does not open
};

// A 2007 file under a password is a compound file holding the encrypted
// package. Files encrypted with the applications' default password open
// without asking: for those the factory is switched to the decrypted package.
EncryptedPackage OpenEncryptedPackage(DomDocFactory& package, const std::wstring& path);

}  // namespace common
}  // namespace reader
