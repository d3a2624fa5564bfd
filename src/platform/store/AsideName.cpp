#include "platform/store/AsideName.h"

#include <chrono>
#include <ctime>
#include <system_error>

namespace platform {

namespace {

std::string UtcStamp() {
    // system_clock, not time(): glibc's time() reads a coarse clock that can lag a second
    // behind at a second's turn.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(text, n);
}

}  // namespace

std::string AsideName(const std::string& name, const std::string& tag, const std::function<bool(const std::string&)>& taken) {
    const std::string base = name + "." + tag + "-" + UtcStamp();
    std::string aside = base;
    for (int n = 2; taken(aside); ++n) {
        if (n > 1000) return "";
        aside = base + "-" + std::to_string(n);
    }
    return aside;
}

bool PathTaken(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

}  // namespace platform
