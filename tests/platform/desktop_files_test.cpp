// The desktop's own small files: the window settings and the rotated log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "platform/desktop/DesktopSettings.h"
#include "platform/desktop/LogFile.h"

using platform::DesktopSettings;
using platform::LogFile;
using testsupport::ReadFile;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR and LF as given. The temporary stream closes at the end of the statement,
// so the next one can read the text. An existing file is replaced.
void WriteText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

}  // namespace

TEST(DesktopSettingsFile, WhatIsSavedLoadsBack) {
    TempDir dir;
    const fs::path file = dir.path() / "config" / "vortalux" / "desktop.conf";  // folders made on the way
    DesktopSettings s;
    s.fullscreen = true;
    s.windowWidth = 520;
    s.windowHeight = 900;
    std::string why;
    ASSERT_TRUE(s.Save(file, why)) << why;
    const DesktopSettings back = DesktopSettings::Load(file);
    EXPECT_TRUE(back.fullscreen);
    EXPECT_EQ(back.windowWidth, 520);
    EXPECT_EQ(back.windowHeight, 900);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);  // nothing beside it

    // The second save finds the file already there and must replace what it says.
    s.fullscreen = false;
    ASSERT_TRUE(s.Save(file, why)) << why;
    EXPECT_FALSE(DesktopSettings::Load(file).fullscreen);
}

TEST(DesktopSettingsFile, AFileThatIsNotSmallAndRegularCountsAsAbsent) {
    TempDir dir;
    const std::string good = "fullscreen=1\nwindow=300x500\n";
    const fs::path folder = dir.path() / "a-folder", fifo = dir.path() / "a-pipe", big = dir.path() / "big",
                   justSmallEnough = dir.path() / "small", symlink = dir.path() / "link-to-folder";
    fs::create_directories(folder);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // opened without blocking: the test would hang otherwise
    // Valid settings come first in the oversized file, so they would show in the result if only
    // its beginning were read.
    WriteText(big, good + std::string(DesktopSettings::kMaxFileBytes, '#'));
    // Padded to exactly kMaxFileBytes: the limit itself is still read. The settings end in a
    // newline, so the filler is a line of its own and is skipped.
    WriteText(justSmallEnough, good + std::string(DesktopSettings::kMaxFileBytes - good.size(), '#'));
    fs::create_directory_symlink(folder, symlink);
    struct Row {
        fs::path file;
        bool read, refused;  // refused: there, not read, and a reason given for the log
    } rows[] = {{dir.path() / "missing", false, false}, {folder, false, true}, {fifo, false, true},
                {big, false, true}, {symlink, false, true}, {justSmallEnough, true, false},
                {fs::path(), false, false}};
    // A missing file and an empty path are ordinary and give the defaults silently. Something
    // present but unusable gives the defaults and a reason.
    for (const Row& row : rows) {
        std::string refused;
        const DesktopSettings s = DesktopSettings::Load(row.file, &refused);
        EXPECT_EQ(s.fullscreen, row.read) << row.file;
        EXPECT_EQ(s.HasWindowSize(), row.read) << row.file;
        EXPECT_EQ(!refused.empty(), row.refused) << row.file << ": " << refused;
    }
}

TEST(DesktopSettingsFile, BadLinesLeaveTheirSettingAtItsDefault) {
    TempDir dir;
    const fs::path file = dir.path() / "desktop.conf";
    // The bound is on each side, not on the area: 8193x600 has far fewer pixels than 8192x8192 and
    // is still refused. One bad side drops the whole size, so 640x16385 leaves 0 by 0. For
    // fullscreen, "yes" and "2" are no valid values and leave the default, false.
    const struct {
        const char* text;
        bool fullscreen;
        int w, h;
    } rows[] = {
        {"fullscreen=1\nwindow=640x480\n", true, 640, 480},
        {"window=640x480", false, 640, 480},                 // no last newline
        {"fullscreen=yes\nwindow=640x\n", false, 0, 0},
        {"window=99x480\n", false, 0, 0},                    // too small a side
        {"window=640x16385\n", false, 0, 0},                 // too large
        {"window=8192x8192\n", false, 8192, 8192},           // the largest taken
        {"window=8193x600\n", false, 0, 0},
        {"window=16384x16384\n", false, 0, 0},
        {"window=-640x480\nfullscreen=2\n", false, 0, 0},
        {"window=640x480x3\n", false, 0, 0},
        {"\x01\xff garbage\n=\nfullscreen=1\n", true, 0, 0},  // a stray line is skipped
        {"fullscreen=1\r\nwindow=640x480\r\n", true, 640, 480},  // CRLF line ends
        {"window=640x480\r", false, 640, 480},
        {"window=640x480\r\r\n", false, 0, 0},  // one CR only is a line end's
    };
    for (const auto& row : rows) {
        WriteText(file, row.text);
        const DesktopSettings s = DesktopSettings::Load(file);
        EXPECT_EQ(s.fullscreen, row.fullscreen) << row.text;
        EXPECT_EQ(s.windowWidth, row.w) << row.text;
        EXPECT_EQ(s.windowHeight, row.h) << row.text;
    }
}

TEST(DesktopSettingsFile, ASizeBeyondTheScreenIsForgotten) {
    // A window exactly as large as the screen fits; one pixel more on either side is enough to
    // forget both. The 0x0 row has no size, so there is nothing to forget.
    const struct {
        int w, h;
        bool forgotten;
    } rows[] = {{1920, 1080, false}, {1921, 1080, true}, {1920, 1081, true}, {800, 600, false}, {0, 0, false}};
    for (const auto& row : rows) {
        DesktopSettings s;
        s.fullscreen = true;
        s.windowWidth = row.w;
        s.windowHeight = row.h;
        EXPECT_EQ(s.ForgetWindowSizeBeyond(1920, 1080), row.forgotten) << row.w << "x" << row.h;
        EXPECT_EQ(s.HasWindowSize(), !row.forgotten && row.w > 0) << row.w << "x" << row.h;
        EXPECT_TRUE(s.fullscreen);
    }
}

TEST(DesktopSettingsFile, SavingWhereNoFolderCanBeMadeFailsAndSaysWhy) {
    TempDir dir;
    // A regular file stands where a folder is needed, so making the folder fails whatever rights
    // the user running the test has.
    WriteText(dir.path() / "in-the-way", "x");
    std::string why;
    EXPECT_FALSE(DesktopSettings{}.Save(dir.path() / "in-the-way" / "desktop.conf", why));
    EXPECT_FALSE(why.empty());
    // Cleared so that the next check sees a reason given by the second call and not the one left
    // by the first.
    why.clear();
    EXPECT_FALSE(DesktopSettings{}.Save(fs::path(), why));
    EXPECT_FALSE(why.empty());
}

TEST(DesktopFolders, TheXdgFoldersComeFirstThenTheHomeFolder) {
    // Copied into strings because the pointers from getenv may not outlive the setenv calls below.
    // An unset variable is kept as an empty string.
    const std::string config = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    const std::string state = getenv("XDG_STATE_HOME") ? getenv("XDG_STATE_HOME") : "";
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    setenv("XDG_CONFIG_HOME", "/x/config", 1);
    setenv("XDG_STATE_HOME", "/x/state", 1);
    EXPECT_EQ(DesktopSettings::DefaultFile(), fs::path("/x/config/vortalux/desktop.conf"));
    EXPECT_EQ(LogFile::DefaultFolder(), fs::path("/x/state/vortalux"));
    unsetenv("XDG_CONFIG_HOME");
    // One XDG variable is unset and the other is empty; both must fall back to the home folder.
    setenv("XDG_STATE_HOME", "", 1);
    setenv("HOME", "/h", 1);
    EXPECT_EQ(DesktopSettings::DefaultFile(), fs::path("/h/.config/vortalux/desktop.conf"));
    EXPECT_EQ(LogFile::DefaultFolder(), fs::path("/h/.local/state/vortalux"));
    // With no home either, the result is an empty path, which Load takes as an absent file and
    // Save refuses with a reason.
    unsetenv("HOME");
    EXPECT_TRUE(DesktopSettings::DefaultFile().empty());
    EXPECT_TRUE(LogFile::DefaultFolder().empty());
    // The environment belongs to the whole process, so tests that run later would otherwise see
    // these made-up folders.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
}

TEST(DesktopLogFile, LinesAreStampedAndTheFileStaysSmall) {
    TempDir dir;
    const fs::path folder = dir.path() / "state" / "vortalux";
    constexpr long kMax = 1000;
    {
        LogFile log;
        std::string why;
        ASSERT_TRUE(log.Open(folder, why, kMax)) << why;
        log.Write("first frame after 40 ms");
        const std::string text = ReadFile(folder / "vortalux.log");
        EXPECT_NE(text.find("Z first frame after 40 ms\n"), std::string::npos) << text;
        // The date here serves only for its length: a stamp has 20 characters whatever the time,
        // so the size shows that the file holds this one line and nothing else.
        EXPECT_EQ(text.size(), std::string("2026-12-23T09:00:00Z first frame after 40 ms\n").size());
        // Each line takes 28 to 30 bytes with its stamp and newline, nearly 15,000 bytes together,
        // so the log rotates many times.
        for (int i = 0; i < 500; ++i) log.Write("line " + std::to_string(i));
    }
    const auto current = fs::file_size(folder / "vortalux.log");
    const auto older = fs::file_size(folder / "vortalux.log.1");
    EXPECT_LT(current, uintmax_t(kMax));
    // A log is moved aside only once it has reached the bound, so the older file is never shorter
    // than that.
    EXPECT_GE(older, uintmax_t(kMax));
    EXPECT_LT(older, uintmax_t(kMax + 100));  // one line over at most
    // One older file is kept: each rotation replaces the one before it.
    EXPECT_FALSE(fs::exists(folder / "vortalux.log.2"));
    EXPECT_NE(ReadFile(folder / "vortalux.log").find(" line 499\n"), std::string::npos);
}

TEST(DesktopLogFile, AFullLogIsRotatedAtTheNextStart) {
    TempDir dir;
    // 2000 characters and a newline make 2001 bytes, past the bound of 1000, so Open itself has to
    // rotate before the first line is written.
    WriteText(dir.path() / "vortalux.log", std::string(2000, 'x') + "\n");
    LogFile log;
    std::string why;
    ASSERT_TRUE(log.Open(dir.path(), why, 1000)) << why;
    log.Write("started");
    EXPECT_EQ(fs::file_size(dir.path() / "vortalux.log.1"), 2001u);
    // The stamp and a space fill positions 0 to 20, so finding the word at 21 means it is in the
    // first line of a fresh file.
    EXPECT_EQ(ReadFile(dir.path() / "vortalux.log").find("started"), 21u);
}

TEST(DesktopLogFile, OnlyARegularFileIsWrittenTo) {
    TempDir dir;
    // Opening a pipe for writing normally waits for a reader, and none ever comes here: Open must
    // return with a failure instead of hanging.
    ASSERT_EQ(::mkfifo((dir.path() / "vortalux.log").c_str(), 0600), 0);
    LogFile log;
    std::string why;
    EXPECT_FALSE(log.Open(dir.path(), why));
    EXPECT_FALSE(why.empty());
    log.Write("nothing happens");  // a closed log takes lines without a fault
    WriteText(dir.path() / "blocker", "x");
    LogFile nowhere;
    EXPECT_FALSE(nowhere.Open(dir.path() / "blocker" / "vortalux", why));
    EXPECT_FALSE(nowhere.IsOpen());
}

namespace {

// Counts matches that overlap as well, since the search resumes one character after the last
// match: "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// Two games of different data folders share one state folder: each opens the log as its own
// process would (its own open files and its own folder lock).
TEST(DesktopLogFile, TwoWritersOfOneFolderLoseNoLineWhenItRotates) {
    TempDir dir;
    constexpr long kMax = 1000;
    LogFile first, second;
    std::string why;
    ASSERT_TRUE(first.Open(dir.path(), why, kMax)) << why;
    ASSERT_TRUE(second.Open(dir.path(), why, kMax)) << why;
    // The total must stay below two rotations: a second one would replace vortalux.log.1 and lose
    // the oldest lines, and the count of each line below would fail.
    constexpr int kLines = 16;  // about 1,360 bytes: one rotation
    // Taking turns matters: when one writer rotates, the other still has the moved file open and
    // must notice before its next line.
    for (int i = 0; i < kLines; ++i) {
        first.Write("first game, line " + std::to_string(i) + ".");
        second.Write("second game, line " + std::to_string(i) + ".");
    }
    const std::string older = ReadFile(dir.path() / "vortalux.log.1"), current = ReadFile(dir.path() / "vortalux.log");
    EXPECT_GE(older.size(), size_t(kMax));
    EXPECT_LT(older.size(), size_t(kMax + 100));  // rotated once it held its bound, by either
    EXPECT_LT(current.size(), size_t(kMax));
    for (int i = 0; i < kLines; ++i) {
        for (const char* game : {"first", "second"}) {
            const std::string line = std::string(" ") + game + " game, line " + std::to_string(i) + ".\n";
            EXPECT_EQ(Count(older, line) + Count(current, line), 1u) << line;
        }
    }
}

TEST(DesktopLogFile, ALogThatCannotBeMovedAsideStopsAtItsBoundSayingSoOnce) {
    TempDir dir;
    // A file cannot be renamed over a folder, and the entry inside keeps the folder from being
    // removed as an empty one.
    fs::create_directories(dir.path() / "vortalux.log.1" / "in-the-way");  // the rename fails
    constexpr long kMax = 1000;
    {
        LogFile log;
        std::string why;
        ASSERT_TRUE(log.Open(dir.path(), why, kMax)) << why;
        testing::internal::CaptureStderr();
        // Unchecked, these lines would come to about 5,900 bytes, nearly six times the bound.
        for (int i = 0; i < 200; ++i) log.Write("line " + std::to_string(i));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Count(said, "cannot be moved to vortalux.log.1"), 1u) << said;
    }
    const std::string text = ReadFile(dir.path() / "vortalux.log");
    EXPECT_LT(text.size(), size_t(kMax + 300));  // one line and the notice past its bound, not 200 lines
    // The notice goes to the log as well as to stderr, once in each, however many lines are
    // dropped after it.
    EXPECT_EQ(Count(text, "cannot be moved to vortalux.log.1"), 1u) << text;

    // A later start finds it full, says so, and leaves it as it is.
    LogFile again;
    std::string why;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(again.Open(dir.path(), why, kMax));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(said, "cannot be moved to vortalux.log.1"), 1u) << said;
    again.Write("not written");
    // Comparing the whole text shows that neither the refused start nor the later line added
    // anything, not even a second notice.
    EXPECT_EQ(ReadFile(dir.path() / "vortalux.log"), text);
}

TEST(DesktopLogFile, ALinkPutInTheLogsPlaceIsNeverFollowed) {
    // The dangling link is a case of its own: opening it to create a log would make a new file at
    // the target, while a link to a file would get lines added to that file.
    const struct {
        const char* name;
        bool targetThere;
    } rows[] = {{"a link to a file", true}, {"a dangling link", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const fs::path folder = dir.path() / "state", target = dir.path() / "elsewhere";
        if (row.targetThere) WriteText(target, "precious\n");
        LogFile log;
        std::string why;
        ASSERT_TRUE(log.Open(folder, why)) << why;
        log.Write("before");
        // Meanwhile, the log is moved away and a link put in its place.
        fs::rename(folder / "vortalux.log", dir.path() / "moved.log");
        // The log's open file follows the rename to moved.log, so the writer can learn of the link
        // only by looking at the path again.
        fs::create_symlink(target, folder / "vortalux.log");
        testing::internal::CaptureStderr();
        log.Write("after");
        log.Write("later");
        const std::string said = testing::internal::GetCapturedStderr();
        // Two lines are written after the swap but the link is reported once.
        EXPECT_EQ(Count(said, "is a link"), 1u) << said;
        EXPECT_EQ(fs::exists(target), row.targetThere);
        if (row.targetThere) {
            EXPECT_EQ(ReadFile(target), "precious\n");
        }
        // The line is dropped: it goes neither through the link nor into the file that was moved
        // away.
        EXPECT_EQ(ReadFile(dir.path() / "moved.log").find("after"), std::string::npos);

        LogFile next;  // nor at a start
        EXPECT_FALSE(next.Open(folder, why));
        EXPECT_NE(why.find("is a link"), std::string::npos) << why;
        EXPECT_EQ(fs::exists(target), row.targetThere);
    }
}
