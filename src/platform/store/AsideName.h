#pragma once
// The names a damaged file is kept under beside its own: "<name>.<tag>-<UTC yyyymmddThhmmssZ>",
// or with "-2", "-3", ... when that is taken, so that nothing kept aside is ever written over.
#include <filesystem>
#include <functional>
#include <string>

namespace platform {

// What a look at a name found.
enum class NameState {
    Free,      // nothing lies there
    Taken,     // something does: the next name is tried
    Unusable,  // the name can't be used or looked at (too long, a folder that can't be read):
               // no later one can be either
};

// Looks at a candidate name; for Unusable, says why.
using NameLook = std::function<NameState(const std::string& name, std::string& why)>;

// The first of those names that `look` finds free; "" with why when the first hundred are
// taken or one is unusable.
std::string AsideName(const std::string& name, const std::string& tag, const NameLook& look, std::string& why);
// The same where a name is only free or taken.
std::string AsideName(const std::string& name, const std::string& tag, const std::function<bool(const std::string&)>& taken);

// What lies at path, not following a link: Unusable (with the system's words) when the path
// can't be examined.
NameState StateOfPath(const std::filesystem::path& path, std::string& why);

// Renames from to to unless something lies at to (a name found free may be taken meanwhile):
// 0, or the errno (EEXIST when it was taken).
int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether anything lies at path; a path that can't be examined counts as taken.
bool PathTaken(const std::filesystem::path& path);

}  // namespace platform
