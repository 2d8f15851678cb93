/*
 * Loads libcrypto on its first use and binds each function that TSRO_CRYPTO_FUNCTIONS names. The
 * result, the library or null, is worked out once and then kept for the process.
 */
#include "Common/CryptoLibrary.h"

#include <openssl/opensslv.h>

#include "Common/DynamicSymbol.h"
#include "Common/Logger.h"

namespace common {
namespace crypto {

const Library* Load() {
    static const Library* const loaded = [] {
        static Library library;
        void* handle = dlopen("libcrypto.so." OPENSSL_MSTR(OPENSSL_SHLIB_VERSION), RTLD_NOW | RTLD_LOCAL);
        bool ok = handle != nullptr;
// The && stops binding at the first symbol that fails, and one failure makes the whole library
// unavailable.
#define TSRO_CRYPTO_BIND(name) ok = ok && BindSymbol(handle, #name, library.name);
        TSRO_CRYPTO_FUNCTIONS(TSRO_CRYPTO_BIND)
#undef TSRO_CRYPTO_BIND
        if (!ok) TSRO_LOG_ERROR("Documents under a password cannot be opened: libcrypto could not be loaded");
        return ok ? &library : nullptr;
    }();
    return loaded;
}

}  // namespace crypto
}  // namespace common
