#include "game/PromotionCache.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/crypto/Crypto.h"

namespace promotion {

namespace fs = std::filesystem;

std::string FileName(const std::string& imageUrl) {
    const size_t slash = imageUrl.rfind('/');
    return slash == std::string::npos ? imageUrl : imageUrl.substr(slash + 1);
}

bool IsSafeFileName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > MAX_NAME_BYTES) return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    return true;
}

std::string CacheFileName(const std::string& imageUrl) {
    const std::string name = FileName(imageUrl);
    if (IsSafeFileName(name)) return name;
    const std::string digest = platform::crypto::Md5Hex(imageUrl);
    return "promo-" + (digest.empty() ? std::string("picture") : digest);
}

bool StoredAsPng(const std::string& imageUrl) {
    const std::string name = FileName(imageUrl);
    if (name.size() < 3) return false;
    std::string last = name.substr(name.size() - 3);
    for (char& c : last) c = char(std::tolower(static_cast<unsigned char>(c)));
    return last == "png";
}

bool OpenableLink(const std::string& link) {
    const size_t colon = link.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = link.substr(0, colon);
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "https" || scheme == "http" || scheme == "market";
}

bool WriteWhole(const fs::path& folder, const std::string& name, const std::string& bytes, std::string& why) {
    static std::atomic<long> counter{0};
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path target = folder / name;
    const fs::path temporary = folder / (".part-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.flush();
        if (!out) {
            why = "cannot write " + temporary.string();
            out.close();
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        why = "cannot rename to " + target.string() + ": " + ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace promotion
