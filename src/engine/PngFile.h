#pragma once
// PNG files of RGBA pictures, written quickly: screenshots are saved often (scripts, tests)
// and are read by people and tools, not shipped, so speed matters more than size.
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

// Writes `height` rows of `width` RGBA pixels (each row `pitch` bytes from the last) as an
// 8-bit RGBA PNG at a fast compression level. The file appears whole or not at all: it is
// written beside its place and then moved there. On failure returns false and says why in
// `error`.
bool WritePngFile(const std::filesystem::path& path, const uint8_t* rgba, int width, int height, int pitch,
                  std::string& error);

}  // namespace engine
