#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace reader {
namespace excel97_2003 {

// The password the application opens workbooks with without asking.
extern const char kDefaultPassword[];

// Opens a workbook stream whose FILEPASS record (its header at filePass)
// names XOR obfuscation, RC4 or RC4 CryptoAPI, when the password is the
// given one: the record bodies after the FILEPASS record are decrypted in
// place. False, with the stream unchanged, for any other method or password.
bool DecryptWorkbookStream(std::string& stream, std::size_t filePass, const char* password = kDefaultPassword);

// XOR obfuscation of a password (1-15 characters): the key and the
// verifier a FILEPASS record holds, and the array bytes are obfuscated with.
std::uint16_t XorObfuscationKey(const std::string& password);
std::uint16_t XorPasswordVerifier(const std::string& password);
std::array<unsigned char, 16> XorObfuscationArray(const std::string& password);

}  // namespace excel97_2003
}  // namespace reader
