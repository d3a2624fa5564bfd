/*
 * Wraps OpenSSL's EVP calls as functions on plain bytes and text, and supplies the key settings of
 * the preference store. Each public crypto function catches exceptions, such as a failed
 * allocation, and turns them into its empty or missing result; failures reported by OpenSSL go
 * through Fail, which also clears the error queue. Encryption and decryption share AesCbc and
 * differ by one flag. The digest and the cipher are fetched once and shared by later calls, while
 * contexts belong to a single call.
 */
#include "platform/crypto/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <climits>
#include <memory>

#include "platform/BuildSettings.h"

namespace platform::crypto {
namespace {

constexpr size_t AES_KEY_BYTES = 32;
constexpr size_t AES_BLOCK_BYTES = 16;

// These deleters let unique_ptr release the OpenSSL objects on early returns and exceptions alike.
struct MdFree {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct CipherFree {
    void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct KdfFree {
    void operator()(EVP_KDF* k) const { EVP_KDF_free(k); }
};
struct KdfCtxFree {
    void operator()(EVP_KDF_CTX* ctx) const { EVP_KDF_CTX_free(ctx); }
};

// Algorithms are fetched from the provider once and kept for the run: a fetch per call
// would cost more than hashing a short key.
const EVP_MD* Md5() {
    // Initialisation of a local static is thread-safe and runs once. A failed fetch is therefore
    // kept as null for the rest of the run, and callers have to test for it.
    static const std::unique_ptr<EVP_MD, MdFree> md(EVP_MD_fetch(nullptr, "MD5", nullptr));
    return md.get();
}

const EVP_CIPHER* Aes256Cbc() {
    static const std::unique_ptr<EVP_CIPHER, CipherFree> cipher(
        EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr));
    return cipher.get();
}

// OpenSSL keeps failures on a per-thread error queue; nobody reads ours, so leave it empty
// rather than let stale entries confuse the next user of OpenSSL on this thread.
template <class T>
T Fail(T result) {
    ERR_clear_error();
    return result;
}

// Does the work for both directions. The output vector may throw when memory runs out, so callers
// wrap this in a try block.
std::optional<std::vector<uint8_t>> AesCbc(bool encrypt, std::span<const uint8_t> key,
                                           std::span<const uint8_t> iv,
                                           std::span<const uint8_t> input) {
    // OpenSSL gets the key and IV as bare pointers and reads 32 and 16 bytes from them, so a
    // shorter span would be read past its end.
    if (key.size() != AES_KEY_BYTES || iv.size() != AES_BLOCK_BYTES) return std::nullopt;
    // OpenSSL counts in int; the block held back leaves room for the padding in that count.
    if (input.size() > static_cast<size_t>(INT_MAX) - AES_BLOCK_BYTES) return std::nullopt;
    const EVP_CIPHER* cipher = Aes256Cbc();
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (cipher == nullptr || ctx == nullptr) return Fail(std::optional<std::vector<uint8_t>>());
    // Padding is PKCS#7 by default for block ciphers.
    if (EVP_CipherInit_ex2(ctx.get(), cipher, key.data(), iv.data(), encrypt ? 1 : 0, nullptr) != 1)
        return Fail(std::optional<std::vector<uint8_t>>());
    // Padding adds 1 to 16 bytes: 5 bytes encrypt to 16, and 16 encrypt to 32. One spare block
    // covers both cases, and decryption never needs more.
    std::vector<uint8_t> out(input.size() + AES_BLOCK_BYTES);
    int written = 0;
    int tail = 0;
    // An empty span may have a null data pointer; OpenSSL wants a real one.
    static const uint8_t kEmpty[1] = {0};
    const uint8_t* in = input.empty() ? kEmpty : input.data();
    // Final must follow Update and write behind its output. When encrypting it emits the padded
    // last block; when decrypting it checks the padding of the block Update held back, and fails
    // on empty input or a partial block.
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, in, static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) != 1)
        return Fail(std::optional<std::vector<uint8_t>>());
    // Cuts the buffer to what was produced: decrypting the single block made from 5 bytes gives
    // written 0 and tail 5.
    out.resize(static_cast<size_t>(written) + static_cast<size_t>(tail));
    return out;
}

// The 6-bit value of a character in the standard alphabet, or -1 for anything else, "=" included.
constexpr int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string Md5Hex(std::string_view text) {
    try {
        const EVP_MD* md = Md5();
        std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // The tests run left to right, so nothing is used before it is known to exist. The length
        // test guards the promise of 32 digits.
        if (md == nullptr || ctx == nullptr || EVP_DigestInit_ex2(ctx.get(), md, nullptr) != 1 ||
            EVP_DigestUpdate(ctx.get(), text.data(), text.size()) != 1 ||
            EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1 || length != 16)
            return Fail(std::string());
        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex(2 * length, '0');
        for (unsigned int i = 0; i < length; ++i) {
            // The high half of the byte comes first: 0x3a becomes "3a".
            hex[2 * i] = kHex[digest[i] >> 4];
            hex[2 * i + 1] = kHex[digest[i] & 0x0f];
        }
        return hex;
    } catch (...) {
        return Fail(std::string());
    }
}

std::vector<uint8_t> Pbkdf2HmacSha1(std::string_view pass, std::span<const uint8_t> salt,
                                    int iterations, size_t length) {
    try {
        // An iteration count below 1 is refused before the cast to unsigned, which would turn -1
        // into billions of rounds.
        if (iterations < 1 || length == 0) return {};
        std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_PBKDF2, nullptr));
        if (kdf == nullptr) return Fail(std::vector<uint8_t>());
        std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(kdf.get()));
        if (ctx == nullptr) return Fail(std::vector<uint8_t>());
        // Stands in for the pointer of an empty password or salt; the size passed along stays 0.
        static char kEmpty[1] = {0};
        // The parameter array stores addresses, not values, so iter, pkcs5 and digest have to stay
        // alive until EVP_KDF_derive returns.
        unsigned int iter = static_cast<unsigned int>(iterations);
        // PKCS#5 mode: the store's 8-byte salt is below the SP 800-132 minimum that OpenSSL
        // would otherwise be entitled to enforce.
        int pkcs5 = 1;
        // A writable array, because the parameter constructor takes a plain char pointer. The size
        // 0 given with it makes OpenSSL measure the string itself.
        char digest[] = "SHA1";
        // The const_casts below satisfy the constructors' signatures; the derivation only reads
        // these inputs. The end marker must stay last, as OpenSSL walks the array until it meets
        // it.
        OSSL_PARAM params[] = {
            OSSL_PARAM_construct_octet_string(
                OSSL_KDF_PARAM_PASSWORD, pass.empty() ? kEmpty : const_cast<char*>(pass.data()),
                pass.size()),
            OSSL_PARAM_construct_octet_string(
                OSSL_KDF_PARAM_SALT,
                salt.empty() ? kEmpty
                             : reinterpret_cast<char*>(const_cast<uint8_t*>(salt.data())),
                salt.size()),
            OSSL_PARAM_construct_uint(OSSL_KDF_PARAM_ITER, &iter),
            OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &pkcs5),
            OSSL_PARAM_construct_end(),
        };
        std::vector<uint8_t> out(length);
        // Derives exactly out.size() bytes, so the vector must have its full length before the
        // call.
        if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1)
            return Fail(std::vector<uint8_t>());
        return out;
    } catch (...) {
        return Fail(std::vector<uint8_t>());
    }
}

std::optional<std::vector<uint8_t>> Aes256CbcEncrypt(std::span<const uint8_t> key,
                                                     std::span<const uint8_t> iv,
                                                     std::span<const uint8_t> plain) {
    try {
        return AesCbc(true, key, iv, plain);
    } catch (...) {
        return Fail(std::optional<std::vector<uint8_t>>());
    }
}

std::optional<std::vector<uint8_t>> Aes256CbcDecrypt(std::span<const uint8_t> key,
                                                     std::span<const uint8_t> iv,
                                                     std::span<const uint8_t> cipher) {
    try {
        return AesCbc(false, key, iv, cipher);
    } catch (...) {
        return Fail(std::optional<std::vector<uint8_t>>());
    }
}

std::string Base64Encode(std::span<const uint8_t> bytes) {
    try {
        // "" is the right encoding of no bytes but also the sign of failure, so a caller can tell
        // them apart only by whether the input was empty.
        if (bytes.empty()) return {};
        // Keeps the encoded length within int: the largest input let through, 1610612730 bytes,
        // gives 2147483640 characters.
        if (bytes.size() > static_cast<size_t>(INT_MAX) / 4 * 3 - 3) return {};
        // Every started group of 3 bytes takes 4 characters: 5 bytes need 8, plus 1 for the NUL.
        std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');  // + the NUL OpenSSL writes
        int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
        if (n < 0) return Fail(std::string());
        // The returned count leaves out the NUL, so this drops it.
        out.resize(static_cast<size_t>(n));
        return out;
    } catch (...) {
        return Fail(std::string());
    }
}

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text) {
    try {
        if (text.empty()) return std::vector<uint8_t>();
        // A non-empty multiple of 4 also means at least 4 characters, which makes the look at the
        // last but one below valid.
        if (text.size() % 4 != 0 || text.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
        size_t fill = 0;
        // "TQ==" has a fill of 2 and stands for one byte; "TWE=" has a fill of 1 and stands for
        // two.
        if (text.back() == '=') fill = text[text.size() - 2] == '=' ? 2 : 1;
        const size_t data = text.size() - fill;
        for (size_t i = 0; i < data; ++i)
            if (Base64Value(text[i]) < 0) return std::nullopt;  // also rejects '=' inside
        // The last data character carries 4 (one "=") or 2 (two "=") unused bits; an encoder
        // writes them as zero, so anything else is not an encoding of any bytes.
        if (fill == 2 && (Base64Value(text[data - 1]) & 0x0f) != 0) return std::nullopt;
        // "TWE=" passes, since E is 4 and its low two bits are zero. "TWF=" fails, since F is 5;
        // it would otherwise decode to the same two bytes.
        if (fill == 1 && (Base64Value(text[data - 1]) & 0x03) != 0) return std::nullopt;
        // The text is now known to be canonical; OpenSSL decodes it (with the fill counted
        // as zero bytes, which are cut off again).
        std::vector<uint8_t> out(text.size() / 4 * 3);
        int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
        // EVP_DecodeBlock reports 3 bytes for every 4 characters, fill included, so success means
        // the full size.
        if (n < 0 || static_cast<size_t>(n) != out.size()) return Fail(std::optional<std::vector<uint8_t>>());
        // "TQ==" decodes to 4D 00 00 and is cut to its one real byte.
        out.resize(out.size() - fill);
        return out;
    } catch (...) {
        return Fail(std::optional<std::vector<uint8_t>>());
    }
}

}  // namespace platform::crypto

namespace platform {
namespace {

constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Needs at least 16 hex digits and checks neither length nor digits itself. Each pair makes one
// byte, high digit first: "3f" gives 3 * 16 + 15 = 63.
constexpr std::array<uint8_t, 8> ParseSalt(std::string_view s) {
    std::array<uint8_t, 8> salt{};
    for (size_t i = 0; i < salt.size(); ++i)
        salt[i] = static_cast<uint8_t>(HexDigit(s[2 * i]) * 16 + HexDigit(s[2 * i + 1]));
    return salt;
}

}  // namespace

// The settings' forms (16 hex digits, 33 lowercase letters and digits) are checked when the
// build is configured (cmake/BuildSettings.cmake).
const PrefsKeySettings& PrefsKeyMaterial() noexcept {
    // Built on the first call and shared afterwards. The passphrases are held as views, so the
    // text behind them must last as long as the program.
    static const PrefsKeySettings settings{ParseSalt(build::PREFS_SALT), build::PREFS_KEY_PASSPHRASE,
                                           build::PREFS_VALUE_PASSPHRASE};
    return settings;
}

}  // namespace platform
