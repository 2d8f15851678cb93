#pragma once

// libcrypto, loaded when a document under a password first needs it: only
// such documents use it, and loading it costs every process start more than
// a small document's whole conversion. The names below stand for the
// library's functions of the same names; while the library cannot be loaded
// each returns its failure value (null, or 0), so callers fail as they do
// on any crypto error.

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/rc4.h>

namespace common {
namespace crypto {

#define TSRO_CRYPTO_FUNCTIONS(X)                                                                                    \
    X(EVP_MD_CTX_new) X(EVP_MD_CTX_free) X(EVP_DigestInit_ex) X(EVP_DigestUpdate) X(EVP_DigestFinal_ex) X(EVP_Digest) \
    X(EVP_MD_get_size) X(EVP_md5) X(EVP_sha1) X(EVP_sha256) X(EVP_sha384) X(EVP_sha512) X(EVP_CIPHER_CTX_new)      \
    X(EVP_CIPHER_CTX_free) X(EVP_CIPHER_CTX_set_padding) X(EVP_DecryptInit_ex) X(EVP_DecryptUpdate)                 \
    X(EVP_DecryptFinal_ex) X(EVP_aes_128_cbc) X(EVP_aes_192_cbc) X(EVP_aes_256_cbc) X(EVP_aes_128_ecb)              \
    X(EVP_aes_192_ecb) X(EVP_aes_256_ecb) X(RC4_set_key) X(RC4)

struct Library {
#define TSRO_CRYPTO_POINTER(name) decltype(&::name) name = nullptr;
    TSRO_CRYPTO_FUNCTIONS(TSRO_CRYPTO_POINTER)
#undef TSRO_CRYPTO_POINTER
};

// The library with every function bound, or null when it cannot be loaded.
const Library* Load();

template <class R, class... P, class... A>
R Invoke(R (*Library::*function)(P...), A... args) {
    const Library* library = Load();
    if (library == nullptr) return R();
    return (library->*function)(args...);
}

#define TSRO_CRYPTO_FORWARD(name) \
    template <class... A>         \
    auto name(A... args) {        \
        return Invoke(&Library::name, args...); \
    }
TSRO_CRYPTO_FUNCTIONS(TSRO_CRYPTO_FORWARD)
#undef TSRO_CRYPTO_FORWARD

}  // namespace crypto
}  // namespace common
