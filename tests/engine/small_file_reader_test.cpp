// The small-file reader: a regular file of at most its bound is read whole; a FIFO, a
// device, a folder or an oversized file is refused at once, saying why, and never read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "TestSupport.h"
#include "engine/SmallFileReader.h"

namespace fs = std::filesystem;
using engine::SmallFile;

namespace {

// Feeds the small-file reader one path of each kind and checks what it reports, in both its forms:
// whole bytes, or an open stream. The first test builds each path just before reading it, times
// the read, and compares status, bytes and reason with the row's expectation. The second reads
// symbolic links twice, once with links refused and once followed. Throughout, the stream form
// must agree with the byte form on success and on the reason given.
void Write(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace

TEST(SmallFileReader, ReadsOnlyRegularFilesWithinTheBoundAndRefusesTheRestAtOnce) {
    testsupport::TempDir dir;
    // The bound is inclusive: 65536 bytes are read, 65537 are refused. The cases below sit on both
    // sides of it.
    constexpr size_t BOUND = 64 * 1024;
    struct Case {
        const char* what;
        // Makes the file and returns its path. It is called only when its row's turn comes.
        std::function<fs::path()> make;
        SmallFile::Status status;
        // Empty means no refusal is expected, which the checks below use as a flag.
        const char* said;  // a part of the reason given
    };
    const Case cases[] = {
        {"a small file", [&] { Write(dir.path() / "a", "consent=given\n"); return dir.path() / "a"; },
         SmallFile::Status::Read, ""},
        {"an empty file", [&] { Write(dir.path() / "e", ""); return dir.path() / "e"; }, SmallFile::Status::Read, ""},
        {"a file of exactly the bound", [&] { Write(dir.path() / "b", std::string(BOUND, 'x')); return dir.path() / "b"; },
         SmallFile::Status::Read, ""},
        {"a file one byte over", [&] { Write(dir.path() / "c", std::string(BOUND + 1, 'x')); return dir.path() / "c"; },
         SmallFile::Status::TooLarge, "65537 bytes"},
        {"a 3 GB sparse file",
         [&] {
             const fs::path p = dir.path() / "sparse";
             const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0600);
             // 3 * 2^30 is 3221225472, the number expected in the reason; LL is needed because it
             // does not fit a 32-bit int. Extending by ftruncate writes no data, so the test does
             // not fill the disk where sparse files are supported.
             EXPECT_EQ(::ftruncate(fd, 3LL << 30), 0);
             ::close(fd);
             return p;
         },
         SmallFile::Status::TooLarge, "3221225472 bytes"},
        {"a FIFO without a writer",
         [&] {
             const fs::path p = dir.path() / "fifo";
             // An ordinary blocking open for reading would wait here for a writer that never
             // comes.
             EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
             return p;
         },
         SmallFile::Status::NotRegular, "a FIFO"},
        {"a character device", [] { return fs::path("/dev/zero"); }, SmallFile::Status::NotRegular, "character device"},
        {"a folder", [&] { fs::create_directories(dir.path() / "d"); return dir.path() / "d"; },
         SmallFile::Status::NotRegular, "a folder"},
        {"nothing", [&] { return dir.path() / "missing"; }, SmallFile::Status::Missing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = c.make();
        const auto started = std::chrono::steady_clock::now();
        const SmallFile file = engine::ReadSmallFile(path, BOUND);
        // Refusing reads nothing: far below what reading 3 GB or waiting for a writer takes.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_EQ(file.status, c.status);
        EXPECT_EQ(file.ok(), c.status == SmallFile::Status::Read);
        if (file.ok()) {
            EXPECT_EQ(file.bytes.size(), fs::file_size(path));
            EXPECT_TRUE(file.why.empty());
        } else {
            EXPECT_TRUE(file.bytes.empty());
        }
        // A missing file is neither ok nor refused: there was nothing to turn down. Refusal covers
        // the wrong kind and the wrong size.
        EXPECT_EQ(file.refused(), *c.said != 0);
        if (*c.said) {
            EXPECT_NE(file.why.find(c.said), std::string::npos) << file.why;
            // The reason names the file as well as the fault, so a log line is of use by itself.
            EXPECT_NE(file.why.find(path.filename().string()), std::string::npos) << file.why;
        }

        // The stream form makes the same checks.
        std::string why;
        std::FILE* stream = engine::OpenSmallFile(path, BOUND, why);
        EXPECT_EQ(stream != nullptr, file.ok());
        // why starts empty, so this also checks that a successful open leaves it empty.
        EXPECT_EQ(why, file.why);
        // An opened stream belongs to the caller, who must close it.
        if (stream) std::fclose(stream);
    }
}

// The files of the game's own folders refuse a symbolic link, whatever it points to, in both
// forms; a file named by the player may be one.
TEST(SmallFileReader, ALinkIsRefusedWhereLinksAreAndReadThroughWhereTheyAreNot) {
    testsupport::TempDir dir;
    Write(dir.path() / "foreign", "consent=given\n");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* what;
        const char* target;
        SmallFile::Status followed;  // what reading through the link finds
    };
    const Case cases[] = {
        {"a link to a regular file", "foreign", SmallFile::Status::Read},
        {"a link to no file", "missing", SmallFile::Status::Missing},
        {"a link to a FIFO", "fifo", SmallFile::Status::NotRegular},
        {"a link to a folder", ".", SmallFile::Status::NotRegular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each link is named after its target, so the rows don't collide in the one folder.
        const fs::path link = dir.path() / (std::string("link-") + c.target);
        fs::create_symlink(dir.path() / c.target, link);

        const SmallFile refused = engine::ReadSmallFile(link, 1024, engine::Links::Refuse);
        // The same answer for all four targets. Even the link to no file is NotRegular and not
        // Missing, because the link itself is what gets judged.
        EXPECT_EQ(refused.status, SmallFile::Status::NotRegular);
        EXPECT_TRUE(refused.bytes.empty());
        EXPECT_NE(refused.why.find("is a symbolic link"), std::string::npos) << refused.why;
        std::string why;
        std::FILE* stream = engine::OpenSmallFile(link, 1024, why, engine::Links::Refuse);
        EXPECT_EQ(stream, nullptr);
        // Reached with a stream only when the check above has failed; closing it keeps that
        // failure from leaking a handle into the next rows.
        if (stream) std::fclose(stream);
        EXPECT_EQ(why, refused.why);

        // Without the last argument links are followed, and the status is that of the target.
        EXPECT_EQ(engine::ReadSmallFile(link, 1024).status, c.followed);
        // Following a link to no file must not create that file.
        EXPECT_FALSE(fs::exists(dir.path() / "missing"));
    }
}
