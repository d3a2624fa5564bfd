// Files replaced whole: a reader sees the old content or the new, never a part, and a failed
// replacement leaves the old file and nothing beside it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "engine/ReplaceFile.h"

using testsupport::Listing;
using testsupport::ReadFile;

namespace {

namespace fs = std::filesystem;

TEST(ReplaceFileTest, TheNewContentTakesTheNameWholeWithNothingLeftBeside) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "consent.txt";
    std::string error;
    ASSERT_TRUE(engine::ReplaceFile(file, "first\n", error)) << error;
    EXPECT_EQ(ReadFile(file), "first\n");
    // Pieces are joined in order; a shorter content leaves nothing of the longer one.
    const std::vector<std::string_view> pieces = {"a", "", "bc", std::string_view("\0d", 2)};
    ASSERT_TRUE(engine::ReplaceFile(file, pieces, error)) << error;
    EXPECT_EQ(ReadFile(file), std::string("abc\0d", 5));
    ASSERT_TRUE(engine::ReplaceFile(file, "", error)) << error;
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"consent.txt"});
    // Made as a plain file would be: readable and writable by its owner.
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0600, 0600u);
}

TEST(ReplaceFileTest, AFailedReplacementKeepsTheOldFileAndLeavesNothing) {
    testsupport::TempDir dir;
    std::string error;
    // A folder that does not exist.
    EXPECT_FALSE(engine::ReplaceFile(dir.path() / "missing" / "file", "x", error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    // A name taken by a folder, which holds a file of its own.
    fs::create_directories(dir.path() / "taken");
    std::ofstream(dir.path() / "taken" / "inside") << "kept";
    error.clear();
    EXPECT_FALSE(engine::ReplaceFile(dir.path() / "taken", "x", error));
    EXPECT_NE(error.find("taken"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(dir.path() / "taken" / "inside"), "kept");
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"taken"});
    // A folder that can't be written to (unless the tests run as root, who writes anyway).
    const fs::path locked = dir.path() / "locked";
    fs::create_directories(locked);
    std::ofstream(locked / "file") << "old";
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const bool failed = !engine::ReplaceFile(locked / "file", "new", error);
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(ReadFile(locked / "file"), failed ? "old" : "new");
    EXPECT_EQ(Listing(locked), std::vector<std::string>{"file"});
}

TEST(ReplaceFileTest, TwoWritersOfOneNameNeverMixTheirBytesAndAReaderSeesOneWhole) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "picture";
    // Contents long enough to take several writes, each of one byte value.
    const std::string a(300 * 1024, 'a'), b(200 * 1024, 'b');
    std::string error;
    ASSERT_TRUE(engine::ReplaceFile(file, a, error)) << error;
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    auto writer = [&](const std::string& content) {
        std::string why;
        for (int i = 0; i < 40; ++i)
            if (!engine::ReplaceFile(file, content, why)) ++failures;
    };
    int reads = 0, torn = 0;
    std::thread reader([&] {
        while (!stop) {
            const std::string seen = ReadFile(file);
            ++reads;
            if (seen != a && seen != b) ++torn;
        }
    });
    std::thread wa(writer, std::cref(a)), wb(writer, std::cref(b));
    wa.join();
    wb.join();
    stop = true;
    reader.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_GT(reads, 0);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"picture"});
}

}  // namespace
