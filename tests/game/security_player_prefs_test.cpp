// The encrypted preference store: the crypto primitives, the entry format, typed reads and
// writes, unreadable entries, and a cross-check against an independent implementation of the
// format written directly on OpenSSL's one-shot calls.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <locale>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "game/save/SecurityPlayerPrefs.h"
#include "platform/crypto/Crypto.h"
#include "platform/store/SettingsStore.h"

namespace crypto = platform::crypto;
using Bytes = std::vector<uint8_t>;

namespace {

// Takes two digits per byte, high half first: "ff10" gives 255 and 16. An odd last digit is
// dropped, so the literals must hold whole pairs.
Bytes FromHex(std::string_view hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

std::string ToHex(const Bytes& bytes) {
    // High half first and in lower case: 0xd4 becomes "d4". Lower case matters, since the digests
    // are compared as text.
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Copies by length, so an embedded NUL survives; the key derivation case with the salt "sa\0lt"
// needs that.
Bytes B(std::string_view text) { return Bytes(text.begin(), text.end()); }

// ---------------------------------------------------------------------------------------
// Another program that knows the three key settings, written on OpenSSL's one-shot calls
// only (nothing of platform::crypto or SecurityPlayerPrefs).
struct OtherProgram {
    // Base64 text, not the raw bytes: Name appends it to a key as characters.
    std::string saltForKey;
    Bytes key, iv;

    // Two derivations share the salt and the 1000 rounds but differ in passphrase and length. The
    // first gives 16 bytes for the entry names, the second 48 bytes that are cut into a 32-byte
    // key and a 16-byte IV. These steps must match those of the store, or the cross-checks at the
    // end of the tests fail.
    OtherProgram() {
        const platform::PrefsKeySettings& s = platform::PrefsKeyMaterial();
        Bytes nameSalt(16);
        PKCS5_PBKDF2_HMAC_SHA1(s.keyPassphrase.data(), static_cast<int>(s.keyPassphrase.size()),
                               s.salt.data(), static_cast<int>(s.salt.size()), 1000, 16,
                               nameSalt.data());
        saltForKey = EncodeBase64(nameSalt);
        Bytes keyIv(48);
        PKCS5_PBKDF2_HMAC_SHA1(s.valuePassphrase.data(),
                               static_cast<int>(s.valuePassphrase.size()), s.salt.data(),
                               static_cast<int>(s.salt.size()), 1000, 48, keyIv.data());
        key.assign(keyIv.begin(), keyIv.begin() + 32);
        iv.assign(keyIv.begin() + 32, keyIv.end());
    }

    // EVP_Digest sets n to the 16 bytes that MD5 yields, so the text has 32 characters, the length
    // that Read cuts off.
    static std::string Md5(std::string_view text) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        EVP_Digest(text.data(), text.size(), digest, &n, EVP_md5(), nullptr);
        return ToHex(Bytes(digest, digest + n));
    }
    static std::string EncodeBase64(const Bytes& bytes) {
        // Four characters for each started group of three bytes, plus one for the NUL that
        // EVP_EncodeBlock appends: 16 bytes need 24 + 1. The resize then drops that NUL.
        std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
        int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
        out.resize(static_cast<size_t>(n));
        return out;
    }
    static Bytes DecodeBase64(const std::string& text) {
        Bytes out(text.size() / 4 * 3);
        int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
        if (n < 0) return {};
        // EVP_DecodeBlock counts fill characters as decoded zero bytes: "Zg==" reports 3, and
        // taking off the two "=" leaves the one real byte.
        out.resize(static_cast<size_t>(n) -
                   static_cast<size_t>(std::count(text.begin(), text.end(), '=')));
        return out;
    }
    // AES-256-CBC; `pad` = PKCS#7, without it the input must be whole blocks.
    static Bytes Cipher(bool encrypt, const Bytes& k, const Bytes& v, const Bytes& in,
                        bool pad = true) {
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        // Padding adds up to one whole block, so 32 bytes in can give 48 out.
        Bytes out(in.size() + 16);
        int n = 0, tail = 0;
        bool ok;
        if (encrypt) {
            // The padding switch comes after the init call, because that call resets the context
            // and would undo an earlier setting. Each later cipher step runs only if those before
            // it succeeded.
            ok = EVP_EncryptInit(ctx, EVP_aes_256_cbc(), k.data(), v.data()) == 1;
            EVP_CIPHER_CTX_set_padding(ctx, pad ? 1 : 0);
            ok = ok && EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size())) == 1;
            ok = ok && EVP_EncryptFinal(ctx, out.data() + n, &tail) == 1;
        } else {
            ok = EVP_DecryptInit(ctx, EVP_aes_256_cbc(), k.data(), v.data()) == 1;
            EVP_CIPHER_CTX_set_padding(ctx, pad ? 1 : 0);
            ok = ok && EVP_DecryptUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size())) == 1;
            ok = ok && EVP_DecryptFinal(ctx, out.data() + n, &tail) == 1;
        }
        // Freed before the result is judged, so the failure path releases the context too. A
        // failure gives an empty result, which Read then turns into nullopt through its length
        // check.
        EVP_CIPHER_CTX_free(ctx);
        if (!ok) return {};
        out.resize(static_cast<size_t>(n + tail));
        return out;
    }

    // Key first, then salt, hashed as one text; swapping them would give names the store does not
    // use.
    std::string Name(const std::string& gameKey) const { return Md5(gameKey + saltForKey); }
    std::string Content(const std::string& value) const {
        // The digest goes behind the value before encryption. With a fixed key and IV the same
        // value yields the same text each time, which lets the tests compare contents byte for
        // byte.
        return EncodeBase64(Cipher(true, key, iv, B(value + Md5(value))));
    }
    // The value of a stored content, or nullopt when its digest does not match.
    std::optional<std::string> Read(const std::string& content) const {
        Bytes plain = Cipher(false, key, iv, DecodeBase64(content));
        std::string text(plain.begin(), plain.end());
        // Must come before the subtraction: size() - 32 is unsigned and would wrap for a shorter
        // text. It also catches the empty result of a failed decryption.
        if (text.size() < 32) return std::nullopt;
        // The last 32 characters are the digest: a text of 36 splits into 4 of value and 32 of
        // digest.
        std::string value = text.substr(0, text.size() - 32);
        if (Md5(value) != text.substr(text.size() - 32)) return std::nullopt;
        return value;
    }
};

const std::regex kLowerHex32("^[0-9a-f]{32}$");

class SecurityPlayerPrefsTest : public ::testing::Test {
protected:
    // The store pointer and the log belong to SecurityPlayerPrefs as a whole and not to an
    // instance, so each test points them at its own members.
    void SetUp() override {
        SecurityPlayerPrefs::SetStore(&store);
        SecurityPlayerPrefs::SetLog([this](const std::string& line) { logs.push_back(line); });
    }
    // Detaches both before the fixture's members are destroyed; the log closure holds this, and a
    // later call would otherwise reach a dead object.
    void TearDown() override {
        SecurityPlayerPrefs::SetStore(nullptr);
        SecurityPlayerPrefs::SetLog({});
    }
    // Builds an entry name the way the store does, so tests can look at or replace the raw entry
    // behind the typed calls.
    static std::string NameOf(const std::string& key) {
        return SecurityPlayerPrefs::MakeHash(key + SecurityPlayerPrefs::SaltForKey());
    }
    std::string RawContent(const std::string& key) const { return store.GetString(NameOf(key)); }
    // The decrypted text of an entry as bytes (empty if it does not decrypt).
    std::string PlainOf(const std::string& key) const {
        // The byte overload of Decrypt returns the whole plain text with the digest still on it,
        // where GetString gives back the value alone.
        auto cipher = crypto::Base64Decode(RawContent(key));
        if (!cipher) return {};
        Bytes plain = SecurityPlayerPrefs::Decrypt(*cipher);
        return std::string(plain.begin(), plain.end());
    }

    platform::MemorySettingsStore store;
    std::vector<std::string> logs;
};

}  // namespace

// ===================================== primitives =======================================

TEST(PrefsCrypto, Md5HexKnownAnswers) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (auto [text, digest] : cases) EXPECT_EQ(crypto::Md5Hex(text), digest) << '"' << text << '"';
    // Bytes, not C strings: an embedded NUL is hashed.
    EXPECT_EQ(crypto::Md5Hex(std::string_view("a\0b", 3)), OtherProgram::Md5(std::string_view("a\0b", 3)));
}

TEST(PrefsCrypto, Pbkdf2HmacSha1KnownAnswers) {
    struct Case {
        std::string pass, salt;
        int iterations;
        size_t length;
        const char* hex;
    };
    // SHA-1 yields 20 bytes a block, so the 25-byte case needs a second block cut short. The
    // explicit lengths 9 and 5 keep the text behind the NUL, which a plain C string would lose.
    const Case cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16,
         "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToHex(crypto::Pbkdf2HmacSha1(c.pass, B(c.salt), c.iterations, c.length)), c.hex)
            << c.pass << " x" << c.iterations;
}

TEST(PrefsCrypto, Pbkdf2AcceptsShortSaltAndLongOutput) {
    // The store derives 48 bytes (three SHA-1 blocks) from an 8-byte salt.
    const Bytes salt = FromHex("0011223344556677");
    Bytes expected(48);
    PKCS5_PBKDF2_HMAC_SHA1("pass", 4, salt.data(), 8, 1000, 48, expected.data());
    EXPECT_EQ(crypto::Pbkdf2HmacSha1("pass", salt, 1000, 48), expected);
    // The first 16 bytes of a longer output are the 16-byte output.
    EXPECT_EQ(crypto::Pbkdf2HmacSha1("pass", salt, 1000, 16), Bytes(expected.begin(), expected.begin() + 16));
    // Zero rounds are refused with an empty result instead of 16 bytes of output.
    EXPECT_TRUE(crypto::Pbkdf2HmacSha1("pass", salt, 0, 16).empty());
}

TEST(PrefsCrypto, Aes256CbcKnownAnswerWithPadding) {
    // NIST SP 800-38A F.2.5, followed by the one block of PKCS#7 padding a whole-block input gets.
    const Bytes key = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const Bytes iv = FromHex("000102030405060708090a0b0c0d0e0f");
    const Bytes plain = FromHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const char* cipherHex =
        "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
        "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"
        "3f461796d6b0d6b2e0c2a72b4d80e644";
    auto cipher = crypto::Aes256CbcEncrypt(key, iv, plain);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(ToHex(*cipher), cipherHex);
    // An empty optional never equals a Bytes, so a refused decryption fails this line as well.
    EXPECT_EQ(crypto::Aes256CbcDecrypt(key, iv, *cipher), plain);
}

TEST(PrefsCrypto, Aes256CbcPadsToTheNextWholeBlock) {
    const Bytes key(32, 7), iv(16, 9);
    // Padding is added even when the input fills its blocks: the length is (n / 16 + 1) * 16, so
    // 15 gives 16 but 16 gives 32.
    const std::pair<size_t, size_t> lengths[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {36, 48}, {48, 64}};
    for (auto [plainLength, cipherLength] : lengths) {
        const Bytes plain(plainLength, 'x');
        auto cipher = crypto::Aes256CbcEncrypt(key, iv, plain);
        ASSERT_TRUE(cipher) << plainLength;
        EXPECT_EQ(cipher->size(), cipherLength) << plainLength;
        EXPECT_EQ(*cipher, OtherProgram::Cipher(true, key, iv, plain)) << plainLength;
        EXPECT_EQ(crypto::Aes256CbcDecrypt(key, iv, *cipher), plain) << plainLength;
    }
}

TEST(PrefsCrypto, Aes256CbcRejectsWhatItCannotUndo) {
    const Bytes key(32, 1), iv(16, 2);
    // A block whose decryption ends in `tail`, made without padding.
    auto blockEndingIn = [&](Bytes tail) {
        // Starts from sixteen 0x41 bytes and writes tail over the end, where a decrypter looks for
        // padding. Padding is off for this call, so those bytes stay as given.
        Bytes block(16, 0x41);
        std::copy(tail.begin(), tail.end(), block.end() - static_cast<long>(tail.size()));
        return OtherProgram::Cipher(true, key, iv, block, false);
    };
    const Bytes good = *crypto::Aes256CbcEncrypt(key, iv, B("hello"));
    struct Case {
        const char* what;
        Bytes key, iv, cipher;
    };
    // A valid last byte lies between 1 and 16 and names how many equal bytes close the block. The
    // tail 02 03 03 claims three bytes of 3 but has a 2 among them. The 15 and 17 byte cases cut
    // or extend a block that is itself valid, so the length alone causes the refusal.
    const Case cases[] = {
        {"empty", key, iv, {}},
        {"15 bytes", key, iv, Bytes(good.begin(), good.begin() + 15)},
        {"17 bytes", key, iv, [&] { Bytes b = good; b.push_back(0); return b; }()},
        {"padding byte 0", key, iv, blockEndingIn({0x00})},
        {"padding byte 17", key, iv, blockEndingIn({0x11})},
        {"padding bytes disagree", key, iv, blockEndingIn({0x02, 0x03, 0x03})},
        {"31-byte key", Bytes(31, 1), iv, good},
        {"15-byte IV", key, Bytes(15, 2), good},
    };
    for (const Case& c : cases) EXPECT_FALSE(crypto::Aes256CbcDecrypt(c.key, c.iv, c.cipher)) << c.what;
    // Encryption checks its sizes too: a 16-byte key is refused instead of falling back to
    // AES-128.
    EXPECT_FALSE(crypto::Aes256CbcEncrypt(Bytes(16, 1), iv, B("x")));
    EXPECT_FALSE(crypto::Aes256CbcEncrypt(key, Bytes(), B("x")));
}

TEST(PrefsCrypto, Base64KnownAnswersBothWays) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {"\xfb\xff\xbf", "+/+/"},
    };
    for (auto [plain, text] : cases) {
        EXPECT_EQ(crypto::Base64Encode(B(plain)), text) << plain;
        EXPECT_EQ(crypto::Base64Decode(text), B(plain)) << text;
    }
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    // Steps of 37 leave the remainders 0, 1 and 2 by three in turn, so the lengths 0, 37, 74 and
    // on to 222 go through no fill, "==" and "=".
    for (size_t n = 0; n <= all.size(); n += 37) {
        const Bytes part(all.begin(), all.begin() + static_cast<long>(n));
        const std::string text = crypto::Base64Encode(part);
        EXPECT_EQ(text, OtherProgram::EncodeBase64(part));
        EXPECT_EQ(crypto::Base64Decode(text), part) << n;
    }
}

TEST(PrefsCrypto, Base64DecodeIsStrict) {
    // In "Zh==" the h stands for 100001, and its last four bits belong to no byte; in "Zg==" they
    // are zero. Refusing such spellings leaves one accepted text for each byte sequence.
    const char* rejected[] = {
        "Zg",        // fill missing
        "Zg=",       // fill incomplete
        "Z===",      // too much fill
        "====",      // only fill
        "Zg==Zg==",  // fill in the middle
        "Z=g=",      // fill between data
        "Zm9v\n",    // line break
        "Zm9v\nYmFy",
        "Zm 9v",     // white space
        " Zm9v",
        "Zm9-",      // URL-safe alphabet
        "Zm9_",
        "Zm9v!A==",  // outside the alphabet
        "Zh==",      // non-zero unused bits after one byte
        "Zm9=",      // non-zero unused bits after two bytes
        "Zm9vYmFy=", // length not a multiple of 4
    };
    for (const char* text : rejected) EXPECT_FALSE(crypto::Base64Decode(text)) << '"' << text << '"';
    // The explicit length makes the four NUL bytes part of the input. Eight is a multiple of four,
    // so the length check cannot be what refuses it.
    EXPECT_FALSE(crypto::Base64Decode(std::string_view("Zm9v\0\0\0\0", 8)));
}

// ====================================== format ==========================================

TEST_F(SecurityPlayerPrefsTest, KeyMaterialIsDerivedAsDocumented) {
    const std::string& salt = SecurityPlayerPrefs::SaltForKey();
    EXPECT_EQ(salt.size(), 24u);
    // 16 bytes are five groups of three and one byte over, which Base64 writes as 24 characters
    // ending in two fill signs.
    EXPECT_EQ(salt.substr(22), "==");
    auto saltBytes = crypto::Base64Decode(salt);
    ASSERT_TRUE(saltBytes);
    EXPECT_EQ(saltBytes->size(), 16u);
    EXPECT_EQ(SecurityPlayerPrefs::Keys().size(), 32u);
    EXPECT_EQ(SecurityPlayerPrefs::Iv().size(), 16u);
    // Key and IV are consecutive parts of one derivation, not two copies of one.
    EXPECT_NE(Bytes(SecurityPlayerPrefs::Keys().begin(), SecurityPlayerPrefs::Keys().begin() + 16),
              SecurityPlayerPrefs::Iv());
    // Key and block sizes are in bits, 256 / 8 = 32 and 128 / 8 = 16 bytes, while _hashLen counts
    // the hex characters of a digest.
    EXPECT_EQ(SecurityPlayerPrefs::keySize, 256);
    EXPECT_EQ(SecurityPlayerPrefs::blockSize, 128);
    EXPECT_EQ(SecurityPlayerPrefs::_hashLen, 32);
}

TEST_F(SecurityPlayerPrefsTest, MakeHashIsLowercaseHexMd5OfUtf8) {
    EXPECT_EQ(SecurityPlayerPrefs::MakeHash("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // "é" is two UTF-8 bytes; its digest is that of those bytes.
    EXPECT_EQ(SecurityPlayerPrefs::MakeHash("\xc3\xa9"), OtherProgram::Md5("\xc3\xa9"));
    EXPECT_TRUE(std::regex_match(SecurityPlayerPrefs::MakeHash("Credit"), kLowerHex32));
}

TEST_F(SecurityPlayerPrefsTest, ThousandIs36PlainBytes48CipherBytes64Characters) {
    SecurityPlayerPrefs::SetLong("Credit", 1000);
    const std::string content = RawContent("Credit");
    // 4 characters of value and 32 of digest are 36 bytes; padding brings them to 48, and 48 / 3 *
    // 4 is 64.
    EXPECT_EQ(content.size(), 64u);
    auto cipher = crypto::Base64Decode(content);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(cipher->size(), 48u);
    const std::string plain = PlainOf("Credit");
    EXPECT_EQ(plain.size(), 36u);
    EXPECT_EQ(plain, "1000" + SecurityPlayerPrefs::MakeHash("1000"));
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 0), 1000);
}

TEST_F(SecurityPlayerPrefsTest, ContentLengthFollowsTheUtf8LengthOfTheValue) {
    struct Case {
        std::string value;
        size_t utf8Bytes, cipherBytes, base64Chars;
    };
    // The cipher length is ((n + 32) / 16 + 1) * 16. A value of 15 bytes makes 47 and fits 48, but
    // one of 16 makes exactly 48 and takes a further block, 64. In Base64 those 64 bytes are 22
    // groups of four, 88 characters.
    const Case cases[] = {
        {"", 0, 48, 64},
        {"5", 1, 48, 64},
        {"2|4|4", 5, 48, 64},
        {"123456789012345", 15, 48, 64},
        {"1234567890123456", 16, 64, 88},
        {"2026-12-23 09:15:00", 19, 64, 88},
        {"\xe2\x98\x85\xe2\x98\x85\xe2\x98\x85\xe2\x98\x85\xe2\x98\x85\xe2\x98\x85", 18, 64, 88},  // six "★"
        {std::string(100, 'x'), 100, 144, 192},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.value.size(), c.utf8Bytes);
        SecurityPlayerPrefs::SetString("k", c.value);
        const std::string content = RawContent("k");
        EXPECT_EQ(content.size(), c.base64Chars) << c.value;
        EXPECT_EQ(crypto::Base64Decode(content).value_or(Bytes()).size(), c.cipherBytes) << c.value;
        EXPECT_EQ(SecurityPlayerPrefs::GetString("k", "default"), c.value.empty() ? "default" : c.value);
    }
}

TEST_F(SecurityPlayerPrefsTest, SameValueGivesSameContentUnderAnyKey) {
    SecurityPlayerPrefs::SetInt("Bet", 5);
    SecurityPlayerPrefs::SetInt("Payline", 5);
    SecurityPlayerPrefs::SetInt("payline", 5);
    const auto entries = store.Entries();
    ASSERT_EQ(entries.size(), 3u);  // keys are case-sensitive
    // Neither the name nor a random IV enters the content, so three entries of value 5 hold the
    // same text and differ by name alone. Comparing with entries[0] makes the order of the entries
    // irrelevant.
    for (const auto& [name, content] : entries) {
        EXPECT_TRUE(std::regex_match(name, kLowerHex32)) << name;
        EXPECT_EQ(content, entries[0].second);
    }
    EXPECT_NE(NameOf("Bet"), NameOf("Payline"));
    EXPECT_NE(NameOf("Payline"), NameOf("payline"));
    // The name hides the key: it is the digest of key + salt, not of the key.
    EXPECT_FALSE(store.HasKey(SecurityPlayerPrefs::MakeHash("Bet")));
    EXPECT_TRUE(store.HasKey(NameOf("Bet")));
}

TEST_F(SecurityPlayerPrefsTest, ContentCopiedToAnotherEntryReadsUnderItsNewName) {
    SecurityPlayerPrefs::SetInt("Bet", 7);
    // Goes past the typed calls to place the raw content under another name. The digest covers the
    // value alone, so the copy decodes as 7 and logs nothing.
    store.SetString(NameOf("Payline"), RawContent("Bet"));
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Payline", 20), 7);
    EXPECT_TRUE(logs.empty());
}

TEST_F(SecurityPlayerPrefsTest, GameEdgeCases) {
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Bet", 3), 3);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("Reel", "2|4|4"), "2|4|4");
    EXPECT_TRUE(store.Entries().empty());  // reading creates nothing

    SecurityPlayerPrefs::SetInt("Bet", 5);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Bet", 3), 5);
    // Values are stored as decimal text without a type, so what SetInt wrote reads as a long too.
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Bet", 0), 5);

    SecurityPlayerPrefs::SetLong("WinAll", 5000000000);
    // 5000000000 exceeds 2147483647, so the int read gives the default instead of a cut-off
    // number, and the entry stays readable as a long.
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("WinAll", 0), 0);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("WinAll", 0), 5000000000);

    // The empty string is stored (its plain text is the digest alone) and reads as the default.
    SecurityPlayerPrefs::SetString("banner", "");
    EXPECT_TRUE(store.HasKey(NameOf("banner")));
    EXPECT_EQ(PlainOf("banner"), SecurityPlayerPrefs::MakeHash(""));
    EXPECT_EQ(SecurityPlayerPrefs::GetString("banner", "none"), "none");
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("banner", 9), 9);
    EXPECT_TRUE(logs.empty()) << logs.front();
}

TEST_F(SecurityPlayerPrefsTest, WritesReplaceAndDeletesRemoveOnlyTheirEntry) {
    SecurityPlayerPrefs::SetInt("Bet", 1);
    SecurityPlayerPrefs::SetInt("Bet", 2);
    SecurityPlayerPrefs::SetInt("Payline", 20);
    EXPECT_EQ(store.Entries().size(), 2u);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Bet", 0), 2);

    SecurityPlayerPrefs::DeleteKey("Bet");
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Bet", 3), 3);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Payline", 0), 20);
    EXPECT_EQ(store.Entries().size(), 1u);
}

TEST_F(SecurityPlayerPrefsTest, DeleteAllClearsEntriesOfOthersTooAndSaveCommits) {
    store.SetString("written by something else", "x");
    SecurityPlayerPrefs::SetInt("Bet", 4);
    SecurityPlayerPrefs::Save();
    // StoredEntries holds what has been committed, and Save brings it to two: the foreign entry
    // and Bet. DeleteAll empties the working view right away, and the second Save carries that
    // into storage.
    EXPECT_EQ(store.StoredEntries().size(), 2u);
    EXPECT_FALSE(store.HasPendingChanges());

    SecurityPlayerPrefs::DeleteAll();
    EXPECT_TRUE(store.Entries().empty());
    SecurityPlayerPrefs::Save();
    EXPECT_TRUE(store.StoredEntries().empty());
}

TEST_F(SecurityPlayerPrefsTest, WithoutAStoreValuesLiveInMemoryAndItIsLogged) {
    // Takes the fixture's store away; from here on values go to a fallback in memory, which the
    // empty store below confirms.
    SecurityPlayerPrefs::SetStore(nullptr);
    SecurityPlayerPrefs::SetInt("Bet", 6);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Bet", 3), 6);
    EXPECT_TRUE(store.Entries().empty());
    ASSERT_FALSE(logs.empty());
    EXPECT_NE(logs.front().find("memory"), std::string::npos);
}

// =================================== typed values =======================================

TEST_F(SecurityPlayerPrefsTest, TypedReadsOfStoredTexts) {
    // No text in the table stands for -99 or -99.5, so a default cannot be mistaken for a parsed
    // value.
    constexpr int32_t kInt = -99;
    constexpr int64_t kLong = -99;
    constexpr float kFloat = -99.5f;
    struct Case {
        std::string text;
        std::optional<int32_t> asInt;  // nullopt: reads as the default
        std::optional<int64_t> asLong;
        std::optional<float> asFloat;
    };
    const auto none = std::nullopt;
    // The integer reads accept a minus, digits and surrounding white space, and a number outside
    // the type counts as no number: 2147483648 fails as an int and passes as a long. A float read
    // also takes a point and an exponent and rounds to the nearest float, which is why 2147483647
    // reads as 2147483648.
    const Case cases[] = {
        {"5", 5, 5, 5.0f},
        {" 42 ", 42, 42, 42.0f},
        {"\t-17\r\n", -17, -17, -17.0f},
        {"-0", 0, 0, -0.0f},
        {"007", 7, 7, 7.0f},
        {"2147483647", 2147483647, 2147483647, 2147483648.0f},
        {"2147483648", none, 2147483648LL, 2147483648.0f},
        {"-2147483648", std::numeric_limits<int32_t>::min(), -2147483648LL, -2147483648.0f},
        {"-2147483649", none, -2147483649LL, -2147483648.0f},
        {"5000000000", none, 5000000000LL, 5e9f},
        {"9223372036854775807", none, std::numeric_limits<int64_t>::max(), 9.223372e18f},
        {"9223372036854775808", none, none, 9.223372e18f},
        {"-9223372036854775809", none, none, -9.223372e18f},
        {"1.5", none, none, 1.5f},
        {".5", none, none, 0.5f},
        {"1e3", none, none, 1000.0f},
        {"1E-3", none, none, 0.001f},
        {"1e39", none, none, none},  // beyond float
        {"+5", none, none, none},    // only "-" is a sign
        {"5x", none, none, none},
        {"1 2", none, none, none},
        {"-", none, none, none},
        {"   ", none, none, none},
        {"0x10", none, none, none},
        {"3,5", none, none, none},    // C number format: "," is no decimal point
        {"1,000", none, none, none},  // nor a group separator
        {"\xd9\xa1\xd9\xa2", none, none, none},  // Arabic-Indic digits
        {"", none, none, none},       // the empty string reads as the default
    };
    for (const Case& c : cases) {
        SecurityPlayerPrefs::SetString("n", c.text);
        EXPECT_EQ(SecurityPlayerPrefs::GetInt("n", kInt), c.asInt.value_or(kInt)) << '"' << c.text << '"';
        EXPECT_EQ(SecurityPlayerPrefs::GetLong("n", kLong), c.asLong.value_or(kLong)) << '"' << c.text << '"';
        EXPECT_FLOAT_EQ(SecurityPlayerPrefs::GetFloat("n", kFloat), c.asFloat.value_or(kFloat)) << '"' << c.text << '"';
    }
    EXPECT_TRUE(logs.empty());  // text that is no number is not an unreadable entry
}

TEST_F(SecurityPlayerPrefsTest, NumbersAreWrittenAsPlainDecimalText) {
    // Each case pairs a write with the text expected from it. Floats take a short form, "0.1" and
    // not "0.100000001", and infinities and NaN are written as words.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[] { SecurityPlayerPrefs::SetInt("n", 0); }, "0"},
        {[] { SecurityPlayerPrefs::SetInt("n", -5); }, "-5"},
        {[] { SecurityPlayerPrefs::SetInt("n", 1234567); }, "1234567"},
        {[] { SecurityPlayerPrefs::SetInt("n", std::numeric_limits<int32_t>::min()); }, "-2147483648"},
        {[] { SecurityPlayerPrefs::SetLong("n", 5000000000); }, "5000000000"},
        {[] { SecurityPlayerPrefs::SetLong("n", std::numeric_limits<int64_t>::min()); }, "-9223372036854775808"},
        {[] { SecurityPlayerPrefs::SetFloat("n", 0.1f); }, "0.1"},
        {[] { SecurityPlayerPrefs::SetFloat("n", -2.5f); }, "-2.5"},
        {[] { SecurityPlayerPrefs::SetFloat("n", 1000.0f); }, "1000"},
        {[] { SecurityPlayerPrefs::SetFloat("n", std::numeric_limits<float>::infinity()); }, "Infinity"},
        {[] { SecurityPlayerPrefs::SetFloat("n", -std::numeric_limits<float>::infinity()); }, "-Infinity"},
        {[] { SecurityPlayerPrefs::SetFloat("n", std::numeric_limits<float>::quiet_NaN()); }, "NaN"},
    };
    for (const auto& [write, text] : cases) {
        write();
        EXPECT_EQ(SecurityPlayerPrefs::GetString("n"), text);
    }
}

TEST_F(SecurityPlayerPrefsTest, FloatsReadBackExactly) {
    const float values[] = {0.1f, -2.5f, 1e10f, 16777216.0f, 3.14159265f,
                            std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(), -0.0f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    // The bit patterns are compared because == treats -0 and 0 as equal. The default 7 is not in
    // the list, so a text that failed to parse would show.
    for (float v : values) {
        SecurityPlayerPrefs::SetFloat("f", v);
        EXPECT_EQ(std::bit_cast<uint32_t>(SecurityPlayerPrefs::GetFloat("f", 7.0f)), std::bit_cast<uint32_t>(v))
            << SecurityPlayerPrefs::GetString("f");
    }
    // NaN is unequal even to itself and has many bit patterns, so only its kind is checked.
    SecurityPlayerPrefs::SetFloat("f", std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(SecurityPlayerPrefs::GetFloat("f", 7.0f)));
}

TEST_F(SecurityPlayerPrefsTest, FloatTextDoesNotFollowTheProcessLocale) {
    // A device language with a decimal comma must not change what is stored or read.
    struct Comma : std::numpunct<char> {
        // With these three overrides a writer that follows the locale would produce "1.234,5" for
        // 1234.5.
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale takes over the facet made with new and frees it. The call returns the previous
    // locale, which is restored below before the first expectation, so reports and later tests run
    // in the usual one.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
    SecurityPlayerPrefs::SetFloat("f", 1234.5f);
    const std::string text = SecurityPlayerPrefs::GetString("f");
    const float back = SecurityPlayerPrefs::GetFloat("f", 0.0f);
    SecurityPlayerPrefs::SetString("g", "1234,5");
    const float comma = SecurityPlayerPrefs::GetFloat("g", -1.0f);
    std::locale::global(previous);
    EXPECT_EQ(text, "1234.5");
    EXPECT_EQ(back, 1234.5f);
    EXPECT_EQ(comma, -1.0f);
}

// ================================= unreadable entries ===================================

TEST_F(SecurityPlayerPrefsTest, UnreadableEntriesReadAsTheDefaultAndStayInPlace) {
    const OtherProgram other;
    // Encrypts any plain text under the store's own key and adds no digest, so a case can reach
    // the length and digest checks on purpose.
    auto encrypt = [&](const std::string& plain) {
        return OtherProgram::EncodeBase64(OtherProgram::Cipher(true, other.key, other.iv, B(plain)));
    };
    std::string upper = OtherProgram::Md5("5");
    // Only the case of the letters changes; the digest is compared as text, so the capitals must
    // make it fail.
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    const std::string good16 = other.Content("1234567890123456");  // 88 characters, ends "=="
    struct Case {
        const char* what;
        std::string content;
        const char* logged;  // part of the log line, nullptr = no log line
    };
    // Between the first and the last row the cases follow the order of decoding: Base64, whole
    // blocks, padding, length, digest. Each of those is well formed up to the step it is meant to
    // fail, so the log line has to name that step.
    const Case cases[] = {
        {"empty content", "", nullptr},
        {"not Base64", "%%% not base64 %%%", "not Base64"},
        {"line break inside", good16.substr(0, 40) + "\n" + good16.substr(40), "not Base64"},
        {"fill removed", good16.substr(0, good16.size() - 2), "not Base64"},
        {"not whole blocks", OtherProgram::EncodeBase64(Bytes(20, 0x33)), "whole number of cipher blocks"},
        {"bad padding", OtherProgram::EncodeBase64(OtherProgram::Cipher(true, other.key, other.iv,
                                                                       Bytes(32, 0x00), false)),
         "bad padding"},
        {"too short", encrypt("abc"), "too short"},
        {"31 characters", encrypt(OtherProgram::Md5("5").substr(1)), "too short"},
        {"wrong digest", encrypt("5" + OtherProgram::Md5("6")), "digest"},
        {"digest in upper case", encrypt("5" + upper), "digest"},
        {"digest of another value alone", encrypt(OtherProgram::Md5("5")), "digest"},
        {"encrypted under another key",
         OtherProgram::EncodeBase64(OtherProgram::Cipher(true, Bytes(32, 1), other.iv, B("5" + OtherProgram::Md5("5")))),
         ""},
    };
    for (const Case& c : cases) {
        logs.clear();
        // Log and store are emptied each round, so logs.front() and the entry count below belong
        // to this case alone.
        store.DeleteAll();
        store.SetString(NameOf("Bet"), c.content);
        EXPECT_EQ(SecurityPlayerPrefs::GetInt("Bet", 3), 3) << c.what;
        EXPECT_EQ(SecurityPlayerPrefs::GetLong("Bet", 3), 3) << c.what;
        EXPECT_EQ(SecurityPlayerPrefs::GetString("Bet", "dflt"), "dflt") << c.what;
        EXPECT_EQ(SecurityPlayerPrefs::GetSecurityValue("Bet"), "") << c.what;
        EXPECT_EQ(store.GetString(NameOf("Bet")), c.content) << c.what << ": entry left in place";
        EXPECT_EQ(store.Entries().size(), 1u) << c.what;
        if (c.logged == nullptr) {
            EXPECT_TRUE(logs.empty()) << c.what;
        } else {
            ASSERT_FALSE(logs.empty()) << c.what;
            EXPECT_NE(logs.front().find(c.logged), std::string::npos) << c.what << ": " << logs.front();
            EXPECT_NE(logs.front().find("\"Bet\""), std::string::npos) << logs.front();
        }
        // DecodeContent takes a bare content without a game key. The count is taken first so that
        // any line it logged would show.
        const size_t logged = logs.size();
        EXPECT_EQ(SecurityPlayerPrefs::DecodeContent(c.content), "") << c.what;
        EXPECT_EQ(logs.size(), logged) << c.what << ": decoding for tools logs nothing";
        // The next write replaces it.
        SecurityPlayerPrefs::SetInt("Bet", 4);
        EXPECT_EQ(SecurityPlayerPrefs::GetInt("Bet", 3), 4) << c.what;
    }
}

TEST_F(SecurityPlayerPrefsTest, AnUnreadableEntryIsDecodedOnceUntilItIsWrittenAgain) {
    // 8 MB of Base64 that decrypts to garbage: decoding it at every read would cost every spin.
    const OtherProgram other;
    // Made under a key other than the store's. The padding and the digest sit at the end, so a
    // decode has to work through all 6 MB before it can refuse the content.
    const std::string huge =
        OtherProgram::EncodeBase64(OtherProgram::Cipher(true, Bytes(32, 1), other.iv, Bytes(6 * 1024 * 1024, 0x41)));
    store.SetString(NameOf("Credit"), huge);
    logs.clear();
    // A failed decode writes one line, so the number of log lines stands for the number of
    // decodes: 50 reads may leave only one.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 1000), 1000);
    EXPECT_EQ(logs.size(), 1u) << "decoded more than once";
    EXPECT_EQ(store.GetString(NameOf("Credit")), huge) << "left in place";

    // Written through the store, it reads again; an unreadable content put back is noticed.
    SecurityPlayerPrefs::SetLong("Credit", 777);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 1000), 777);
    // The next line writes straight into the store, past SecurityPlayerPrefs, so the fresh
    // attachment is what makes the following read decode again and log the second line.
    SecurityPlayerPrefs::SetStore(&store);  // a store attached afresh forgets what it knew
    store.SetString(NameOf("Credit"), huge);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 1000), 1000);
    EXPECT_EQ(logs.size(), 2u);
}

TEST_F(SecurityPlayerPrefsTest, DecryptOfBadTextGivesEmptyAndLogs) {
    const std::string content = SecurityPlayerPrefs::Encrypt("hello");
    EXPECT_EQ(SecurityPlayerPrefs::Decrypt(content), "hello");
    EXPECT_TRUE(logs.empty());
    // "QUJD" is correct Base64, but its three bytes are no whole block, so it fails one step later
    // than "not base64".
    const std::string bad[] = {"not base64", "QUJD", ""};
    for (const std::string& text : bad) {
        logs.clear();
        EXPECT_EQ(SecurityPlayerPrefs::Decrypt(text), "") << text;
        EXPECT_EQ(logs.size(), 1u) << text;
    }
    // The byte overload answers 15 bytes, one short of a block, with an empty result as well.
    EXPECT_TRUE(SecurityPlayerPrefs::Decrypt(Bytes(15, 0)).empty());
}

// ========================== an independent program, same settings =======================

TEST_F(SecurityPlayerPrefsTest, KeyMaterialMatchesAnIndependentDerivation) {
    // Derived anew from PrefsKeyMaterial with OpenSSL calls only, so a round count, salt or split
    // changed on one side shows here directly and not just as entries that no longer match.
    const OtherProgram other;
    EXPECT_EQ(SecurityPlayerPrefs::SaltForKey(), other.saltForKey);
    EXPECT_EQ(SecurityPlayerPrefs::Keys(), other.key);
    EXPECT_EQ(SecurityPlayerPrefs::Iv(), other.iv);
}

TEST_F(SecurityPlayerPrefsTest, AnotherProgramReadsOurEntriesByteForByte) {
    const OtherProgram other;
    // Each row holds a write and the key and value it should leave behind. The last one has
    // letters outside ASCII in both key and value, so name, digest and content must all work on
    // UTF-8 bytes.
    const std::pair<std::function<void()>, std::pair<const char*, std::string>> writes[] = {
        {[] { SecurityPlayerPrefs::SetInt("Bet", 5); }, {"Bet", "5"}},
        {[] { SecurityPlayerPrefs::SetInt("FreeLeft", -1); }, {"FreeLeft", "-1"}},
        {[] { SecurityPlayerPrefs::SetLong("Credit", 123456789012); }, {"Credit", "123456789012"}},
        {[] { SecurityPlayerPrefs::SetString("Reel", "2|4|4"); }, {"Reel", "2|4|4"}},
        {[] { SecurityPlayerPrefs::SetString("hourly", "2026-12-23 09:15:00"); }, {"hourly", "2026-12-23 09:15:00"}},
        {[] { SecurityPlayerPrefs::SetString("isReview1.2.1", "True"); }, {"isReview1.2.1", "True"}},
        {[] { SecurityPlayerPrefs::SetString("banner", ""); }, {"banner", ""}},
        {[] { SecurityPlayerPrefs::SetString("Grüße", "★ Grüße ★"); }, {"Grüße", "★ Grüße ★"}},
    };
    for (const auto& [write, expected] : writes) {
        const auto& [key, value] = expected;
        write();
        ASSERT_TRUE(store.HasKey(other.Name(key))) << key;
        const std::string content = store.GetString(other.Name(key));
        EXPECT_EQ(other.Read(content), value) << key;
        EXPECT_EQ(content, other.Content(value)) << key;
        EXPECT_EQ(SecurityPlayerPrefs::DecodeContent(content), value) << key;
    }
    EXPECT_EQ(store.Entries().size(), std::size(writes));
}

TEST_F(SecurityPlayerPrefsTest, WeReadEntriesOfAnotherProgram) {
    const OtherProgram other;
    const std::pair<const char*, const char*> entries[] = {
        {"Credit", "5000000000"}, {"Bet", "9"}, {"Reel", "1|2|3"}, {"isSound", "False"}, {"Grüße", "★"},
    };
    // Stores names and contents made without SecurityPlayerPrefs, so the reads below depend on the
    // format alone.
    for (auto [key, value] : entries) store.SetString(other.Name(key), other.Content(value));
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 1000), 5000000000);
    // A readable entry whose number is too large for an int: the default comes back and, as the
    // last check shows, nothing is logged.
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Credit", 1000), 1000);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Bet", 3), 9);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("Reel", "2|4|4"), "1|2|3");
    EXPECT_EQ(SecurityPlayerPrefs::GetString("isSound", "True"), "False");
    EXPECT_EQ(SecurityPlayerPrefs::GetString("Grüße"), "★");
    EXPECT_TRUE(logs.empty());
}
