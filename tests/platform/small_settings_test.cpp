// A few settings kept whole in a small file of the data folder or in one item of the
// browser's storage: read and written whole, and what is kept there but is not settings of
// the owner's keys put aside before it is written over, never replaced without a copy.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "DamagedItems.h"
#include "TestSupport.h"
#include "platform/store/ItemStorage.h"
#include "platform/store/SmallSettings.h"

namespace fs = std::filesystem;
using platform::SmallSettings;
using testsupport::ReadFile;
using testsupport::TempDir;
using Values = SmallSettings::Values;

namespace {

// Declared out of alphabetical order: lines are written in the keys' order.
const std::vector<SmallSettings::Key> kKeys = {{"zoom", {"in", "out"}}, {"mode", {"fast", "slow"}}};
constexpr const char* kName = "settings.txt";

// Where the settings are kept: a file of a folder, or an item of a storage in memory, with
// what lies there and beside it.
class SettingsPlace : public ::testing::TestWithParam<std::string> {
protected:
    bool InItem() const { return GetParam() == "Item"; }
    std::unique_ptr<SmallSettings> Open() {
        return InItem() ? SmallSettings::InItem(items, name, kKeys) : SmallSettings::InFile(dir.path() / "data" / name, kKeys);
    }
    void Put(const std::string& text) {
        if (InItem()) {
            std::string why;
            ASSERT_EQ(items.Set(name, text, why), platform::ItemStorage::Result::Ok);
        } else {
            fs::create_directories(dir.path() / "data");
            std::ofstream(dir.path() / "data" / name, std::ios::binary) << text;
        }
    }
    // What is kept under the name; nullopt when nothing (or no regular file) is.
    std::optional<std::string> Kept() const {
        if (InItem()) return items.Get(name).text;
        const fs::path file = dir.path() / "data" / name;
        if (!fs::is_regular_file(fs::symlink_status(file))) return std::nullopt;
        return ReadFile(file);
    }
    // The names things were put aside to, with what they hold.
    std::map<std::string, std::string> Aside() const {
        std::map<std::string, std::string> aside;
        if (InItem()) {
            for (const std::string& copy : testsupport::DamagedCopies(items, name)) aside[copy] = *items.Get(copy).text;
        } else if (fs::is_directory(dir.path() / "data")) {
            for (const auto& e : fs::directory_iterator(dir.path() / "data"))
                if (e.path().filename().string().rfind(name + ".damaged-", 0) == 0)
                    aside[e.path().string()] = e.is_directory() ? "a folder" : ReadFile(e.path());
        }
        return aside;
    }
    // How many writes reached the file or the storage.
    long Writes() const {
        if (InItem()) return items.WriteCount();
        std::error_code ec;
        const auto time = fs::last_write_time(dir.path() / "data" / name, ec);
        return ec ? -1 : long(time.time_since_epoch().count());
    }

    std::string name = kName;
    TempDir dir;
    platform::MemoryItemStorage items;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Forms, SettingsPlace, ::testing::Values("File", "Item"), [](const auto& info) { return info.param; });

TEST_P(SettingsPlace, WhatIsSavedLoadsBackAndAnUnchangedSaveWritesNothing) {
    EXPECT_TRUE(Open()->Load().values.empty());
    auto settings = Open();
    settings->Load();
    ASSERT_TRUE(settings->Save({{"mode", "slow"}, {"zoom", "in"}}).kept);
    EXPECT_EQ(Kept(), "zoom=in\nmode=slow\n");
    if (!InItem()) fs::last_write_time(dir.path() / "data" / kName, fs::last_write_time(dir.path() / "data" / kName) - std::chrono::hours(1));
    const long writes = Writes();

    auto again = Open();
    const auto loaded = again->Load();
    EXPECT_EQ(loaded.values, (Values{{"mode", "slow"}, {"zoom", "in"}}));
    EXPECT_TRUE(loaded.otherLines.empty());
    EXPECT_TRUE(loaded.unread.empty());
    EXPECT_TRUE(again->Save({{"mode", "slow"}, {"zoom", "in"}}).kept);
    EXPECT_EQ(Writes(), writes) << "what was kept already was written again";
    ASSERT_TRUE(again->Save({{"mode", "fast"}}).kept);
    EXPECT_EQ(Kept(), "mode=fast\n");
    EXPECT_TRUE(Aside().empty());
}

TEST_P(SettingsPlace, LinesThatAreNotOurSettingsArePutAsideWholeBeforeTheyAreWrittenOver) {
    struct Case {
        const char* what;
        std::string text;
        Values values;  // of its good lines
        std::vector<std::pair<int, std::string>> otherLines;
    };
    const Case cases[] = {
        {"a key of another program", "mode=fast\ncolour=red\n", {{"mode", "fast"}}, {{2, "colour=red"}}},
        {"a value the key does not take", "zoom=in\n\nmode=fastest\n", {{"zoom", "in"}}, {{3, "mode=fastest"}}},
        {"bytes that are no text", std::string("\x01\xff\0zoom", 7), {}, {{1, std::string("\x01\xff\0zoom", 7)}}},
        {"a line cut short", "zoom=out\nmo", {{"zoom", "out"}}, {{2, "mo"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        items = platform::MemoryItemStorage();
        fs::remove_all(dir.path() / "data");
        Put(c.text);
        auto settings = Open();
        const auto loaded = settings->Load();
        EXPECT_EQ(loaded.values, c.values);
        EXPECT_EQ(loaded.otherLines, c.otherLines);
        EXPECT_EQ(Kept(), c.text) << "changed by reading it";

        const auto saved = settings->Save({{"zoom", "out"}, {"mode", "slow"}});
        ASSERT_TRUE(saved.kept) << saved.why;
        EXPECT_EQ(Kept(), "zoom=out\nmode=slow\n");
        const auto aside = Aside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside.begin()->first, saved.putAside);
        EXPECT_TRUE(std::regex_search(saved.putAside, std::regex(R"(settings\.txt\.damaged-\d{8}T\d{6}Z$)"))) << saved.putAside;
        EXPECT_TRUE(aside.begin()->second == c.text) << "not kept as it was";
        // Ours now: written over without another copy.
        ASSERT_TRUE(settings->Save({{"zoom", "in"}}).kept);
        EXPECT_EQ(Aside().size(), 1u);
        EXPECT_TRUE(Open()->Load().otherLines.empty());
    }
}

TEST_P(SettingsPlace, WhatCanNotBePutAsideIsNeverWrittenOver) {
    if (InItem()) items.SetQuota(40);  // no room for a copy
    else name = std::string(240, 'n');  // no name beside it is short enough to move it to
    Put("zoom=in\ncolour=red\n");
    auto settings = Open();
    settings->Load();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const auto refused = settings->Save({{"zoom", "out"}});
        EXPECT_FALSE(refused.kept);
        EXPECT_FALSE(refused.why.empty());
        EXPECT_EQ(Kept(), "zoom=in\ncolour=red\n");
        EXPECT_TRUE(Aside().empty());
    }
}

// The desktop's form: a place that is no small regular file is not read, and is moved aside
// whole (a folder with what it holds, a huge file every byte, a link as the link) before the
// settings are written.
TEST(SmallSettingsFile, WhatIsNoSmallRegularFileIsNotReadAndIsMovedAsideWhole) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* said;
        std::function<void(const fs::path& aside)> keptWhole;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& file) { fs::create_directories(file / "inside"); }, "is a folder",
         [](const fs::path& aside) { EXPECT_TRUE(fs::is_directory(aside / "inside")); }},
        {"a FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "is a FIFO",
         [](const fs::path& aside) { EXPECT_TRUE(fs::is_fifo(aside)); }},
        {"a file of 3 GB",
         [](const fs::path& file) {
             std::ofstream(file) << "zoom=in\n";
             fs::resize_file(file, 3ULL << 30);
         },
         "more than the 65536",
         [](const fs::path& aside) { EXPECT_EQ(fs::file_size(aside), 3ULL << 30); }},
        // A link is not read through (the foreign file's lines are not taken for ours) and is
        // kept aside as the link; what it points to is left as it was, and nothing is made at
        // a missing target.
        {"a link to a foreign file of settings",
         [](const fs::path& file) {
             std::ofstream(file.parent_path() / "foreign") << "mode=slow\n";
             fs::create_symlink(file.parent_path() / "foreign", file);
         },
         "is a symbolic link",
         [](const fs::path& aside) {
             EXPECT_TRUE(fs::is_symlink(aside));
             EXPECT_EQ(ReadFile(aside.parent_path() / "foreign"), "mode=slow\n");
         }},
        {"a link to no file",
         [](const fs::path& file) { fs::create_symlink(file.parent_path() / "missing", file); }, "is a symbolic link",
         [](const fs::path& aside) {
             EXPECT_TRUE(fs::is_symlink(aside));
             EXPECT_FALSE(fs::exists(aside.parent_path() / "missing"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir.path() / kName;
        c.make(file);
        auto settings = SmallSettings::InFile(file, kKeys);
        const auto loaded = settings->Load();
        EXPECT_TRUE(loaded.values.empty());
        EXPECT_NE(loaded.unread.find(c.said), std::string::npos) << loaded.unread;

        const auto saved = settings->Save({{"mode", "fast"}});
        ASSERT_TRUE(saved.kept) << saved.why;
        EXPECT_EQ(ReadFile(file), "mode=fast\n");
        ASSERT_FALSE(saved.putAside.empty());
        c.keptWhole(saved.putAside);
    }
}

// The browser's form: an item the storage would not give is copied aside, once it can be,
// before the settings are written over it; while it can't, nothing is written.
TEST(SmallSettingsItem, AnItemThatCouldNotBeReadIsCopiedAsideBeforeItIsWrittenOver) {
    platform::MemoryItemStorage items;
    std::string why;
    ASSERT_EQ(items.Set(kName, "zoom=in\n", why), platform::ItemStorage::Result::Ok);
    items.SetBlocked(true);
    auto settings = SmallSettings::InItem(items, kName, kKeys);
    const auto loaded = settings->Load();
    EXPECT_NE(loaded.unread.find("storage blocked"), std::string::npos) << loaded.unread;
    EXPECT_FALSE(settings->Save({{"mode", "slow"}}).kept);

    items.SetBlocked(false);
    items.SetQuota(20);  // no room for a copy beside it
    EXPECT_FALSE(settings->Save({{"mode", "slow"}}).kept);
    EXPECT_EQ(items.Get(kName).text, "zoom=in\n");

    items.SetQuota(0);
    const auto saved = settings->Save({{"mode", "slow"}});
    ASSERT_TRUE(saved.kept) << saved.why;
    EXPECT_EQ(items.Get(kName).text, "mode=slow\n");
    EXPECT_EQ(items.Get(saved.putAside).text, "zoom=in\n");
    EXPECT_EQ(testsupport::DamagedCopies(items, kName).size(), 1u);
}
