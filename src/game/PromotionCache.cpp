/*
 * Turns an image address into a cache file name and filters links by their scheme, keeping no
 * state. CacheFileName takes the address's last part and falls back to a hash when the name check
 * refuses it. WriteWhole joins folder and name unchecked, so it needs a name that has been through
 * that check.
 */
#include "game/PromotionCache.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "engine/ReplaceFile.h"
#include "platform/crypto/Crypto.h"

namespace promotion {

namespace fs = std::filesystem;

std::string FileName(const std::string& imageUrl) {
    const size_t slash = imageUrl.rfind('/');
    return slash == std::string::npos ? imageUrl : imageUrl.substr(slash + 1);
}

bool IsSafeFileName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > MAX_NAME_BYTES) return false;
    // Unsigned, so that UTF-8 bytes above 0x7f don't turn negative and count as control
    // characters.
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
    // With a shorter name, size() - 3 would wrap around and substr would throw.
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
    std::error_code ec;
    // With an error_code this doesn't throw; the result and why come from ReplaceFile alone.
    fs::create_directories(folder, ec);
    return engine::ReplaceFile(folder / name, bytes, why);
}

}  // namespace promotion
