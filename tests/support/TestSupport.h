#pragma once
// Helpers shared by tests: temporary folders and running the game's programs.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// What a player answers at the first start of the program on a new data folder, before the
// machine can be reached: the notifications question, then the ad consent form that the
// test ad network brings over it in the second frame. A script taps these first.
inline constexpr const char* FIRST_START_ANSWERS = "tap Allow Button\nframes 2\ntap Consent Button\n";

// A file's bytes as they are on the disk; "" when it can't be read.
inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, sorted.
inline std::vector<std::string> Listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (auto& f : std::filesystem::directory_iterator(dir)) names.push_back(f.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Width and height from a PNG's header; zeros when it is none.
inline std::pair<uint32_t, uint32_t> PngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | uint8_t(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        _path = std::filesystem::temp_directory_path() / ("vortalux-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    const std::filesystem::path& path() const { return _path; }
    std::string str() const { return _path.string(); }

private:
    std::filesystem::path _path;
};

struct RunResult {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs a shell command line, capturing standard output and standard error.
inline RunResult Run(const std::string& command) {
    TempDir tmp;
    const auto errFile = tmp.path() / "stderr";
    RunResult r;
    std::string full = command + " 2>" + errFile.string();
    FILE* p = popen(full.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* e = fopen(errFile.c_str(), "r")) {
        while ((n = fread(buf.data(), 1, buf.size(), e)) > 0) r.err.append(buf.data(), n);
        fclose(e);
    }
    return r;
}

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Starts a program (args[0], then its arguments) in the background, its standard output and
// error written to those files; the process id, for Wait or a signal.
inline pid_t Spawn(const std::vector<std::string>& args, const std::string& outFile, const std::string& errFile) {
    pid_t pid = fork();
    if (pid == 0) {
        FILE* err = fopen(errFile.c_str(), "w");
        if (err) dup2(fileno(err), 2);
        FILE* out = fopen(outFile.c_str(), "w");
        if (out) dup2(fileno(out), 1);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The exit status of a spawned program; -1 when a signal ended it.
inline int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
