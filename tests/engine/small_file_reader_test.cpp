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

void Write(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace

TEST(SmallFileReader, ReadsOnlyRegularFilesWithinTheBoundAndRefusesTheRestAtOnce) {
    testsupport::TempDir dir;
    constexpr size_t BOUND = 64 * 1024;
    struct Case {
        const char* what;
        std::function<fs::path()> make;
        SmallFile::Status status;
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
             EXPECT_EQ(::ftruncate(fd, 3LL << 30), 0);
             ::close(fd);
             return p;
         },
         SmallFile::Status::TooLarge, "3221225472 bytes"},
        {"a FIFO without a writer",
         [&] {
             const fs::path p = dir.path() / "fifo";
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
        EXPECT_EQ(file.refused(), *c.said != 0);
        if (*c.said) {
            EXPECT_NE(file.why.find(c.said), std::string::npos) << file.why;
            EXPECT_NE(file.why.find(path.filename().string()), std::string::npos) << file.why;
        }

        // The stream form makes the same checks.
        std::string why;
        std::FILE* stream = engine::OpenSmallFile(path, BOUND, why);
        EXPECT_EQ(stream != nullptr, file.ok());
        EXPECT_EQ(why, file.why);
        if (stream) std::fclose(stream);
    }
}
