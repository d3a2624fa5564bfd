/*
 * Keeps settings as encrypted text under hashed names. A write turns the value into text, appends
 * its MD5 digest, encrypts both with AES-256-CBC and files the Base64 form under the MD5 of key
 * plus salt; a read reverses this and gives the caller's default when a step fails. Salt, key and
 * IV are derived at first use and shared by all calls, as are the store, the log and the set of
 * unreadable names. Attach a store with SetStore before the first read or write, since values set
 * earlier stay in a memory store that attaching one discards.
 */
#include "game/save/SecurityPlayerPrefs.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "engine/FloatText.h"
#include "engine/OutsideText.h"
#include "platform/crypto/Crypto.h"
#include "platform/store/SettingsStore.h"

namespace crypto = platform::crypto;

// All three stay empty until Derive succeeds. An empty salt is how the methods below notice that
// there is no key material.
std::string SecurityPlayerPrefs::_saltForKey;
std::vector<uint8_t> SecurityPlayerPrefs::_keys;
std::vector<uint8_t> SecurityPlayerPrefs::_iv;

namespace {

// Part of the stored format: another count derives another salt, key and IV, and entries already
// stored would be neither found nor decrypted.
constexpr int ITERATIONS = 1000;
constexpr size_t BLOCK_BYTES = SecurityPlayerPrefs::blockSize / 8;
constexpr size_t KEY_BYTES = SecurityPlayerPrefs::keySize / 8;
constexpr size_t HASH_LEN = SecurityPlayerPrefs::_hashLen;

// Function-local, so that it is ready whenever the first call comes.
struct State {
    // Borrowed, not owned: it must stay alive until SetStore replaces it.
    platform::SettingsStore* store = nullptr;
    std::function<void(const std::string&)> log;
    std::unique_ptr<platform::MemorySettingsStore> fallback;
    bool derived = false;
    // Stored names whose content could not be read back: not decoded again (an entry can
    // be large) until this class writes or deletes it, or another store is attached.
    std::set<std::string> unreadable;
};

State& S() {
    static State state;
    return state;
}

// Swallows whatever the log callback throws, so a failing log can't abort the operation that
// reports to it. Guarded also calls this from its catch blocks, where nothing further would catch
// it.
void Log(const std::string& line) {
    try {
        if (S().log) S().log("SecurityPlayerPrefs: " + line);
    } catch (...) {
    }
}

platform::SettingsStore& Store() {
    State& s = S();
    if (s.store != nullptr) return *s.store;
    // The notice is logged once for each fallback, because later calls find it already made.
    if (s.fallback == nullptr) {
        s.fallback = std::make_unique<platform::MemorySettingsStore>();
        Log("no stored settings attached; values are kept in memory only");
    }
    return *s.fallback;
}

// Runs `f`, turning anything thrown (only running out of memory can) into a log line and
// `fallback`.
template <class T, class F>
T Guarded(const char* what, T fallback, F&& f) {
    try {
        return f();
    } catch (...) {
        Log(std::string(what) + " failed: out of memory");
        return fallback;
    }
}

// Chosen when no fallback is passed. What f did before throwing is not undone, so the callers
// build names and contents first and touch the store last.
template <class F>
void Guarded(const char* what, F&& f) {
    try {
        f();
    } catch (...) {
        Log(std::string(what) + " failed: out of memory");
    }
}

enum class Unreadable { NotBase64, NotWholeBlocks, BadPadding, NoKey };

const char* Describe(Unreadable why) {
    switch (why) {
        case Unreadable::NotBase64: return "not Base64";
        case Unreadable::NotWholeBlocks: return "not a whole number of cipher blocks";
        case Unreadable::BadPadding: return "bad padding";
        case Unreadable::NoKey: return "no key material";
    }
    return "unreadable";
}

// Base64 text -> decrypted text, or why not.
std::optional<std::string> DecryptText(const std::string& input, Unreadable& why) {
    auto cipher = crypto::Base64Decode(input);
    if (!cipher) {
        why = Unreadable::NotBase64;
        return std::nullopt;
    }
    // Padding makes even an empty text one full block, so no bytes at all, or 20 with 16-byte
    // blocks, can't be a cipher text.
    if (cipher->empty() || cipher->size() % BLOCK_BYTES != 0) {
        why = Unreadable::NotWholeBlocks;
        return std::nullopt;
    }
    // Keys() derives the key if that is still to be done; a wrong size here means the derivation
    // failed.
    if (SecurityPlayerPrefs::Keys().size() != KEY_BYTES) {
        why = Unreadable::NoKey;
        return std::nullopt;
    }
    auto plain = crypto::Aes256CbcDecrypt(SecurityPlayerPrefs::Keys(), SecurityPlayerPrefs::Iv(),
                                          *cipher);
    // Damaged data can by chance still end in valid padding, so passing here doesn't prove the
    // text intact. The digest check in ReadContent decides that.
    if (!plain) {
        why = Unreadable::BadPadding;
        return std::nullopt;
    }
    return crypto::Text(*plain);
}

// A fixed set, so that the result doesn't depend on the C locale as std::isspace does.
bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Decimal, optional leading "-", white space around; nothing else, nothing out of range.
template <class T>
std::optional<T> ParseNumber(std::string_view text) {
    // std::from_chars skips no leading white space and takes no plus sign, so " 12 " must be
    // trimmed to read as 12, while "+12" is refused.
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    T value{};
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>) {
#if __cpp_lib_to_chars >= 201611L
        // The general format takes plain and exponent notation, both of which FormatFloat can
        // write, and also its words for NaN and the infinities.
        r = std::from_chars(text.data(), text.data() + text.size(), value,
                            std::chars_format::general);
#else
        if (!engine::ParseText(text, value)) return std::nullopt;
        return value;
#endif
    } else {
        r = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    }
    // The whole text has to be used up: "12abc" stops at the "a" and is refused. 3000000000 read
    // as int32_t reports out of range instead of wrapping.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

template <class T>
std::string FormatInteger(T value) {
    // The longest int64_t, -9223372036854775808, takes 20 characters. to_chars writes no
    // terminator, so the length comes from r.ptr.
    char text[24];
    auto r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

std::string FormatFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
#if __cpp_lib_to_chars >= 201611L
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, value);  // shortest round-trip form
    return std::string(text, r.ptr);
#else
    return engine::ShortestText(value);
#endif
}

template <class T>
T GetNumber(const std::string& key, T defaultValue) {
    // Empty text stands for a missing and an unreadable entry alike. Text that is no number of
    // type T also gives the default: 1.5 stored by SetFloat reads as the default through GetInt.
    std::string text = SecurityPlayerPrefs::GetSecurityValue(key);
    if (text.empty()) return defaultValue;
    return ParseNumber<T>(text).value_or(defaultValue);
}

}  // namespace

void SecurityPlayerPrefs::Derive() {
    State& s = S();
    if (s.derived) return;
    const platform::PrefsKeySettings& settings = platform::PrefsKeyMaterial();
    // The Base64 form of these bytes is the salt that goes into every entry name.
    std::vector<uint8_t> saltBytes =
        crypto::Pbkdf2HmacSha1(settings.keyPassphrase, settings.salt, ITERATIONS, BLOCK_BYTES);
    // One run yields both parts in a row: the first KEY_BYTES are the key, the remaining
    // BLOCK_BYTES the IV.
    std::vector<uint8_t> keyAndIv = crypto::Pbkdf2HmacSha1(settings.valuePassphrase, settings.salt,
                                                           ITERATIONS, KEY_BYTES + BLOCK_BYTES);
    std::string saltForKey = crypto::Base64Encode(saltBytes);
    // Every length is checked before anything is assigned, so a failed derivation leaves the
    // shared values untouched.
    if (saltBytes.size() != BLOCK_BYTES || keyAndIv.size() != KEY_BYTES + BLOCK_BYTES ||
        saltForKey.empty()) {
        Log("could not derive the key material; nothing can be stored or read");
        return;  // tried again at the next use
    }
    _saltForKey = std::move(saltForKey);
    _keys.assign(keyAndIv.begin(), keyAndIv.begin() + KEY_BYTES);
    _iv.assign(keyAndIv.begin() + KEY_BYTES, keyAndIv.end());
    // Set last, so that an exception during the assignments makes the next use derive again.
    s.derived = true;
}

// Derives on demand. The result is empty if that failed, which callers must test before they use a
// name built from it.
const std::string& SecurityPlayerPrefs::SaltForKey() {
    Guarded("key derivation", [] { Derive(); });
    return _saltForKey;
}

const std::vector<uint8_t>& SecurityPlayerPrefs::Keys() {
    Guarded("key derivation", [] { Derive(); });
    return _keys;
}

const std::vector<uint8_t>& SecurityPlayerPrefs::Iv() {
    Guarded("key derivation", [] { Derive(); });
    return _iv;
}

// The unreadable names belong to the previous store and are forgotten with it. Values held in the
// fallback are dropped, not copied to the new store.
void SecurityPlayerPrefs::SetStore(platform::SettingsStore* store) {
    S().store = store;
    S().unreadable.clear();
    S().fallback.reset();  // without a store, the next use starts a fresh one (and says so)
}

void SecurityPlayerPrefs::SetLog(std::function<void(const std::string&)> log) {
    S().log = std::move(log);
}

// Gives 32 hexadecimal characters for a text of any length. Entry names and value digests both
// come from here, so a change would cut off everything already stored.
std::string SecurityPlayerPrefs::MakeHash(const std::string& text) {
    return crypto::Md5Hex(text);
}

std::vector<uint8_t> SecurityPlayerPrefs::Encrypt(const std::vector<uint8_t>& bytesToBeEncrypted) {
    return Guarded("Encrypt", std::vector<uint8_t>(), [&] {
        auto cipher = crypto::Aes256CbcEncrypt(Keys(), Iv(), bytesToBeEncrypted);
        if (!cipher) {
            Log("encryption failed");
            return std::vector<uint8_t>();
        }
        return std::move(*cipher);
    });
}

// An empty result can mean a failure or an empty plain text; only the log tells them apart.
std::vector<uint8_t> SecurityPlayerPrefs::Decrypt(const std::vector<uint8_t>& bytesToBeDecrypted) {
    return Guarded("Decrypt", std::vector<uint8_t>(), [&] {
        auto plain = crypto::Aes256CbcDecrypt(Keys(), Iv(), bytesToBeDecrypted);
        if (!plain) {
            Log("decryption failed: not whole cipher blocks or bad padding");
            return std::vector<uint8_t>();
        }
        return std::move(*plain);
    });
}

// Returns Base64, so that the encrypted bytes can be stored as text.
std::string SecurityPlayerPrefs::Encrypt(const std::string& input) {
    return Guarded("Encrypt", std::string(), [&] {
        auto cipher = crypto::Aes256CbcEncrypt(Keys(), Iv(), crypto::Bytes(input));
        if (!cipher) {
            Log("encryption failed");
            return std::string();
        }
        return crypto::Base64Encode(*cipher);
    });
}

std::string SecurityPlayerPrefs::Decrypt(const std::string& input) {
    return Guarded("Decrypt", std::string(), [&] {
        Unreadable why{};
        std::optional<std::string> plain = DecryptText(input, why);
        if (!plain) {
            Log(std::string("decryption failed: ") + Describe(why));
            return std::string();
        }
        return std::move(*plain);
    });
}

// Whatever fails before the store is written leaves the earlier entry as it was. The value "5"
// becomes 33 characters with its digest, 48 bytes once padded and encrypted, and 64 characters of
// Base64.
void SecurityPlayerPrefs::SetSecurityValue(const std::string& key, const std::string& value) {
    Guarded("SetSecurityValue", [&] {
        const std::string& salt = SaltForKey();
        const std::string digest = MakeHash(value);
        const std::string name = MakeHash(key + salt);
        // With an empty salt the entry would land under a name that no later read with the real
        // salt looks for.
        if (salt.empty() || digest.size() != HASH_LEN || name.size() != HASH_LEN) {
            Log("\"" + key + "\" not stored: no key material or no digest");
            return;
        }
        const std::string content = Encrypt(value + digest);
        if (content.empty()) {
            Log("\"" + key + "\" not stored: encryption failed");
            return;
        }
        Store().SetString(name, content);
        // The new content replaces the one that could not be read, so reads may decode this name
        // again.
        S().unreadable.erase(name);
    });
}

namespace {

// The value of a stored content, or nullopt and why not.
std::optional<std::string> ReadContent(const std::string& content, std::string& why) {
    Unreadable unreadable{};
    std::optional<std::string> plain = DecryptText(content, unreadable);
    if (!plain) {
        why = Describe(unreadable);
        return std::nullopt;
    }
    // Even an empty value carries its full digest. Without this test the subtraction below would
    // wrap around for a shorter text.
    if (plain->size() < HASH_LEN) {
        why = "too short for its digest";
        return std::nullopt;
    }
    std::string value = plain->substr(0, plain->size() - HASH_LEN);
    // The digest starts where the value ends: of 33 characters the first is the value and the last
    // 32 are compared.
    if (SecurityPlayerPrefs::MakeHash(value) != std::string_view(*plain).substr(value.size())) {
        why = "digest does not match the value";
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Returns an empty string for a missing entry, an unreadable one, a failure and a stored empty
// value alike, so callers can't tell these apart.
std::string SecurityPlayerPrefs::GetSecurityValue(const std::string& key) {
    return Guarded("GetSecurityValue", std::string(), [&] {
        const std::string& salt = SaltForKey();
        if (salt.empty()) return std::string();  // logged by the derivation
        const std::string name = MakeHash(key + salt);
        if (S().unreadable.count(name)) return std::string();
        const std::string content = Store().GetString(name);
        if (content.empty()) return std::string();
        std::string why;
        std::optional<std::string> value = ReadContent(content, why);
        if (!value) {
            Log("entry " + name + " of \"" + key + "\" can't be read (" + why +
                "); it reads as the default and is left in place");
            // Later reads return at the check above, so the same damage is logged only once.
            S().unreadable.insert(name);
            return std::string();
        }
        return std::move(*value);
    });
}

// Works on content the caller already holds: it looks up no entry and marks no name unreadable.
std::string SecurityPlayerPrefs::DecodeContent(const std::string& content) {
    return Guarded("DecodeContent", std::string(), [&] {
        std::string why;
        return content.empty() ? std::string() : ReadContent(content, why).value_or(std::string());
    });
}

// The outer guard covers the formatting, which may allocate; SetSecurityValue has its own.
void SecurityPlayerPrefs::SetInt(const std::string& key, int32_t value) {
    Guarded("SetInt", [&] { SetSecurityValue(key, FormatInteger(value)); });
}

void SecurityPlayerPrefs::SetLong(const std::string& key, int64_t value) {
    Guarded("SetLong", [&] { SetSecurityValue(key, FormatInteger(value)); });
}

void SecurityPlayerPrefs::SetFloat(const std::string& key, float value) {
    Guarded("SetFloat", [&] { SetSecurityValue(key, FormatFloat(value)); });
}

void SecurityPlayerPrefs::SetString(const std::string& key, const std::string& value) {
    SetSecurityValue(key, value);
}

int32_t SecurityPlayerPrefs::GetInt(const std::string& key, int32_t defaultValue) {
    return Guarded("GetInt", defaultValue, [&] { return GetNumber(key, defaultValue); });
}

// Integers are stored as plain decimal text whatever their width, so this also reads what SetInt
// wrote. GetInt reads a SetLong value only if it fits 32 bits.
int64_t SecurityPlayerPrefs::GetLong(const std::string& key, int64_t defaultValue) {
    return Guarded("GetLong", defaultValue, [&] { return GetNumber(key, defaultValue); });
}

float SecurityPlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    return Guarded("GetFloat", defaultValue, [&] { return GetNumber(key, defaultValue); });
}

// False only for text that decodes but is no integer in range; a missing or unreadable entry
// counts as true. "3000000000" passes when wide is set and fails otherwise.
bool SecurityPlayerPrefs::ReadsAsInteger(const std::string& key, bool wide) {
    return Guarded("ReadsAsInteger", true, [&] {
        const std::string text = GetSecurityValue(key);
        return text.empty() || (wide ? ParseNumber<int64_t>(text).has_value() : ParseNumber<int32_t>(text).has_value());
    });
}

std::string SecurityPlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return Guarded("GetString", defaultValue, [&] {
        std::string value = GetSecurityValue(key);
        // A stored empty string therefore reads as the default.
        return value.empty() ? defaultValue : value;
    });
}

void SecurityPlayerPrefs::DeleteKey(const std::string& key) {
    Guarded("DeleteKey", [&] {
        const std::string& salt = SaltForKey();
        if (salt.empty()) return;
        Store().DeleteKey(MakeHash(key + salt));
        S().unreadable.erase(MakeHash(key + salt));
    });
}

void SecurityPlayerPrefs::DeleteAll() {
    Guarded("DeleteAll", [] {
        Store().DeleteAll();
        S().unreadable.clear();
    });
}

// No setter or delete here calls this, so the caller decides when to save.
void SecurityPlayerPrefs::Save() {
    Guarded("Save", [] { Store().Save(); });
}

uint64_t SecurityPlayerPrefs::PendingCommit() { return Store().PendingCommit(); }

bool SecurityPlayerPrefs::IsCommitted(uint64_t commit) { return Store().IsCommitted(commit); }

bool SecurityPlayerPrefs::FoundDamage() { return Store().FoundDamage().found; }

namespace {

// Characters in which two names of the same length differ; SIZE_MAX for other lengths.
size_t Distance(const std::string& a, const std::string& b) {
    // Larger than any damage limit, so names of different length never match.
    if (a.size() != b.size()) return SIZE_MAX;
    size_t d = 0;
    for (size_t i = 0; i < a.size(); ++i) d += a[i] != b[i];
    return d;
}

// Two digests of different texts differ in about 30 of their 32 characters: a name within
// this many of a key's is that key's name, damaged.
constexpr size_t NAME_DAMAGE = 4;

}  // namespace

// Moves entries whose stored name was slightly damaged back under their key's proper name, and
// returns the keys recovered.
std::vector<std::string> SecurityPlayerPrefs::RecoverDamagedNames(const std::vector<std::string>& keys) {
    return Guarded("RecoverDamagedNames", std::vector<std::string>(), [&] {
        std::vector<std::string> recovered;
        const std::string& salt = SaltForKey();
        if (salt.empty()) return recovered;
        std::set<std::string> names;
        for (const std::string& key : keys) names.insert(MakeHash(key + salt));
        std::vector<std::pair<std::string, std::string>> strangers;  // entries of no key's name
        // Copied out of the store, because the loop below changes it.
        for (const auto& [name, content] : Store().Entries())
            if (!names.count(name)) strangers.emplace_back(name, content);
        for (const std::string& key : keys) {
            const std::string name = MakeHash(key + salt);
            // A key that still has an entry under its own name keeps it, readable or not.
            if (Store().HasKey(name)) continue;
            const std::pair<std::string, std::string>* found = nullptr;
            int candidates = 0;
            for (const auto& stranger : strangers) {
                std::string why;
                // A near name is not enough: the content must also decrypt and match its digest.
                if (Distance(stranger.first, name) <= NAME_DAMAGE && ReadContent(stranger.second, why)) {
                    found = &stranger;
                    ++candidates;
                }
            }
            // With two or more candidates nothing tells which is the right one, so all are left in
            // place.
            if (candidates != 1) continue;
            // Written under the right name before the damaged one is deleted, so a failure in
            // between leaves two copies instead of none.
            Store().SetString(name, found->second);
            Store().DeleteKey(found->first);
            S().unreadable.erase(name);
            Log("entry " + name + " of \"" + key + "\" was found under the damaged name " +
                engine::QuotedOutsideText(found->first) + "; it is read again under its own");
            recovered.push_back(key);
        }
        return recovered;
    });
}

// Also true for an entry that can't be read, which the getters report just like a missing one.
bool SecurityPlayerPrefs::HasEntry(const std::string& key) {
    return Guarded("HasEntry", false, [&] {
        const std::string& salt = SaltForKey();
        return !salt.empty() && Store().HasKey(MakeHash(key + salt));
    });
}
