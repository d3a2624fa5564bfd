#pragma once
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// Writes the pieces, one after the other, as the whole new content of path: under a name of
// its own beside it (NAME.partial-PID-N, unique to this process and call), synced to the disk, moved over path,
// and the folder synced after. A reader sees the old file or the new one, never a part of
// one; two writers of one path never mix their bytes; a crash never leaves an empty or short
// file under the name. The folder must exist. On failure nothing is left beside path, path
// keeps what it held, and error says why.
bool ReplaceFile(const std::filesystem::path& path, std::span<const std::string_view> pieces, std::string& error);
inline bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
    return ReplaceFile(path, std::span<const std::string_view>(&bytes, 1), error);
}

// For tests of a failing disk: asked before each creation, write and sync of the partial file
// that is to replace `path`; an errno it returns fails that call as the disk would. None (the
// default): no such question.
enum class ReplaceStep { Create, Write, Sync };
using ReplaceFileFault = std::function<int(ReplaceStep, const std::filesystem::path& path)>;
void SetReplaceFileFault(ReplaceFileFault fault);

}  // namespace engine
