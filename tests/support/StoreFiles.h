#pragma once
// Saved games on disk, written and read the way the game does, for tests that run the program.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/save/SecurityPlayerPrefs.h"
#include "platform/store/SqliteSettingsStore.h"

namespace testsupport {

// A saved game holding these entries (as strings, through the encrypted store).
inline void PrepareStore(const std::string& dataDir, const std::map<std::string, std::string>& entries) {
    auto store = platform::SqliteSettingsStore::Open(dataDir, [](const std::string&) {});
    ASSERT_TRUE(store);
    SecurityPlayerPrefs::SetStore(store.get());
    for (const auto& [key, value] : entries) SecurityPlayerPrefs::SetString(key, value);
    ASSERT_TRUE(store->Commit());
    SecurityPlayerPrefs::SetStore(nullptr);
}

// The decoded values of these keys ("" keys absent).
inline std::map<std::string, std::string> ReadStore(const std::string& dataDir,
                                                    std::initializer_list<const char*> keys) {
    auto store = platform::SqliteSettingsStore::Open(dataDir, [](const std::string&) {});
    std::map<std::string, std::string> values;
    if (!store) return values;
    SecurityPlayerPrefs::SetStore(store.get());
    for (const char* key : keys) {
        const std::string v = SecurityPlayerPrefs::GetString(key, "");
        if (!v.empty()) values[key] = v;
    }
    SecurityPlayerPrefs::SetStore(nullptr);
    return values;
}

}  // namespace testsupport
