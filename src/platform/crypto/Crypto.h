#pragma once
// The cryptography the game needs, behind plain types: MD5, PBKDF2 with HMAC-SHA1,
// AES-256-CBC with PKCS#7 padding and Base64. Implemented on OpenSSL 3's EVP API; nothing
// of OpenSSL shows through this header. No function throws; failures give an empty or
// missing result.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::crypto {

// MD5 of the bytes of `text`, as 32 lowercase hexadecimal digits (two per byte, byte order,
// high digit first). "" only if the digest could not be computed.
std::string Md5Hex(std::string_view text);

// `length` bytes of PBKDF2 with HMAC-SHA1 over the bytes of `pass`. Any salt length and any
// iteration count >= 1 are accepted (no minimum-strength checks). Empty on failure.
std::vector<uint8_t> Pbkdf2HmacSha1(std::string_view pass, std::span<const uint8_t> salt,
                                    int iterations, size_t length);

// AES with a 256-bit key (32 bytes) in CBC mode with a 16-byte IV and PKCS#7 padding.
// Encrypt gives 16 * (floor(plain.size() / 16) + 1) bytes. Decrypt gives nullopt when the
// input is not a whole, non-zero number of 16-byte blocks or its padding is bad; both give
// nullopt for a key or IV of the wrong size.
std::optional<std::vector<uint8_t>> Aes256CbcEncrypt(std::span<const uint8_t> key,
                                                     std::span<const uint8_t> iv,
                                                     std::span<const uint8_t> plain);
std::optional<std::vector<uint8_t>> Aes256CbcDecrypt(std::span<const uint8_t> key,
                                                     std::span<const uint8_t> iv,
                                                     std::span<const uint8_t> cipher);

// Base64 with the standard alphabet, "=" fill and no line breaks.
std::string Base64Encode(std::span<const uint8_t> bytes);
// Strict: nullopt unless `text` is exactly what Base64Encode gives for some bytes — length a
// multiple of 4, only the standard alphabet, "=" only as the one or two last characters, no
// white space or line breaks, and zero bits in the unused low bits of the last character.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

// Bytes of a text and back, as the game's strings are UTF-8 already.
inline std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
inline std::string Text(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace platform::crypto

namespace platform {

// The key material of the encrypted preference store: build settings, compiled in, the same
// on every device and in every version (a change makes every stored entry read as its
// default).
struct PrefsKeySettings {
    std::array<uint8_t, 8> salt;      // derivation salt (the build setting's 16 hex digits)
    std::string_view keyPassphrase;   // 33 characters, lowercase letters and digits
    std::string_view valuePassphrase; // 33 characters, lowercase letters and digits
};

const PrefsKeySettings& PrefsKeyMaterial() noexcept;

}  // namespace platform
