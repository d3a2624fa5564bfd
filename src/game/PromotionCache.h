#pragma once
// What the cross-promotion banner takes from the web service's answer, checked: the name of
// a picture's cache file, its stored format, and which links may be opened.
#include <filesystem>
#include <optional>
#include <string>

namespace promotion {

constexpr size_t MAX_INFO_BYTES = 64 * 1024;         // the service's answer
constexpr size_t MAX_PICTURE_BYTES = 8 * 1024 * 1024;  // a picture
constexpr size_t MAX_NAME_BYTES = 200;

// Everything after the last "/" of the image address (a query string included).
std::string FileName(const std::string& imageUrl);
// A name that stays one file inside the cache folder: not empty, not "." or "..", no "/",
// "\", NUL or control characters, at most MAX_NAME_BYTES bytes.
bool IsSafeFileName(const std::string& name);
// The cache file's name: the file name when it is safe, else one made from a hash of the
// whole address.
std::string CacheFileName(const std::string& imageUrl);
// Stored as PNG when the file name's last three characters, lower-cased, are "png".
bool StoredAsPng(const std::string& imageUrl);
// A link the download button may open: https, http or market.
bool OpenableLink(const std::string& link);
// Writes bytes to folder/name whole (engine::ReplaceFile), making the folder if need be.
bool WriteWhole(const std::filesystem::path& folder, const std::string& name, const std::string& bytes,
                std::string& why);

}  // namespace promotion
