#pragma once
// The names a damaged file is kept under beside its own: "<name>.<tag>-<UTC yyyymmddThhmmssZ>",
// or with "-2", "-3", ... when that is taken, so that nothing kept aside is ever written over.
#include <filesystem>
#include <functional>
#include <string>

namespace platform {

// The first of those names that `taken` says is free; "" when none of the first thousand is
// (a name too long for the folder, a folder that can't be looked into).
std::string AsideName(const std::string& name, const std::string& tag, const std::function<bool(const std::string&)>& taken);

// Whether anything lies at path; a path that can't be examined counts as taken.
bool PathTaken(const std::filesystem::path& path);

}  // namespace platform
