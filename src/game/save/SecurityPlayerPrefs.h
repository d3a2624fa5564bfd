#pragma once
// The game's encrypted preference store. Every stored value of the game goes through here;
// nothing else touches the stored settings.
//
// Entry name:    MakeHash(key + _saltForKey)                       (32 lowercase hex digits)
// Entry content: Base64(AES-256-CBC/PKCS#7(_keys, _iv, UTF-8 of value + MakeHash(value)))
// An entry that can't be read back (not Base64, not whole cipher blocks, bad padding, too
// short, wrong digest) reads as "" and so as the caller's default; it is left in place and
// a line is logged. It is remembered as unreadable and not decoded again until it is
// written or deleted through this class (or another store is attached): nothing else
// writes the game's store while it runs.
//
// Numbers are decimal text: "-" before a negative number, no group separators; reads allow
// white space around the number and give the default for anything else, an out-of-range
// value included. Floats are written and read in the C ("invariant") number format — the
// same on every device, whatever its language — as the shortest text that reads back to the
// same float ("NaN", "Infinity", "-Infinity" for the special values).
//
// All static, main thread only; nothing here throws. The key material is derived on first
// use (two PBKDF2-HMAC-SHA1 runs of 1000 iterations over the build's key settings).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class SettingsStore;
}

class SecurityPlayerPrefs {
public:
    // The stored settings to work on (not owned). nullptr = a private in-memory store, fresh
    // after every call, created (with a log line) at the first use.
    static void SetStore(platform::SettingsStore* store);
    // Where problems are reported (unreadable entries, missing store); empty = nowhere.
    static void SetLog(std::function<void(const std::string&)> log);

    static void SetInt(const std::string& key, int32_t value);
    static void SetLong(const std::string& key, int64_t value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);

    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
    static int64_t GetLong(const std::string& key, int64_t defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    // Whether the entry of key reads as an integer of 32 bits (64 with wide), as GetInt
    // (GetLong) reads it; true when there is none. Typed reads take their default silently.
    static bool ReadsAsInteger(const std::string& key, bool wide);

    // Whether an entry of key is stored, whether or not it reads back.
    static bool HasEntry(const std::string& key);
    static void DeleteKey(const std::string& key);
    // Clears the whole stored settings, entries not written through this class included.
    static void DeleteAll();
    // Asks the stored settings to write to storage now.
    static void Save();
    // The commit that will hold every value set so far, and whether it has reached storage (at
    // once where the store writes as it commits; see SettingsStore::PendingCommit).
    static uint64_t PendingCommit();
    static bool IsCommitted(uint64_t commit);
    // Whether the stored settings were found damaged (and what of them was kept).
    static bool FoundDamage();
    // After damage: an entry whose name no longer reads as one of keys' names, but which is
    // within a few characters of the name of a key that has no entry, and whose content reads
    // back whole, is that key's entry again (its content carries its own digest). Returns the
    // keys whose entries were given their names back.
    static std::vector<std::string> RecoverDamagedNames(const std::vector<std::string>& keys);

    static void SetSecurityValue(const std::string& key, const std::string& value);
    // The value, or "" when there is no entry or it can't be read back.
    static std::string GetSecurityValue(const std::string& key);
    // The value held by a raw stored content (as Entries() of the store lists it), read by
    // the same rules; "" when it can't be read back. Logs nothing: for tools such as
    // --dump-store.
    static std::string DecodeContent(const std::string& content);

    // Text: UTF-8 plain text <-> Base64 of the cipher bytes. "" on failure.
    static std::string Encrypt(const std::string& input);
    static std::string Decrypt(const std::string& input);
    // Bytes: plain <-> cipher bytes. Empty on failure.
    static std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& bytesToBeEncrypted);
    static std::vector<uint8_t> Decrypt(const std::vector<uint8_t>& bytesToBeDecrypted);

    // MD5 of the UTF-8 bytes of `text`, 32 lowercase hexadecimal digits.
    static std::string MakeHash(const std::string& text);

    static constexpr int keySize = 256;    // bits
    static constexpr int blockSize = 128;  // bits
    static constexpr int _hashLen = 32;    // characters of the digest after every value

    // The derived key material (derived on first use, then fixed for the run).
    static const std::string& SaltForKey();       // _saltForKey: 24 Base64 characters
    static const std::vector<uint8_t>& Keys();    // _keys: 32 bytes
    static const std::vector<uint8_t>& Iv();      // _iv: 16 bytes

private:
    static void Derive();

    static std::string _saltForKey;
    static std::vector<uint8_t> _keys;
    static std::vector<uint8_t> _iv;
};
