#pragma once
// PNG files of RGBA pictures, written quickly: screenshots are saved often (scripts, tests)
// and are read by people and tools, not shipped, so speed matters more than size.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Math.h"

namespace engine {

// Writes `height` rows of `width` RGBA pixels (each row `pitch` bytes from the last) as an
// 8-bit RGBA PNG at a fast compression level. The file appears whole or not at all: it is
// written beside its place and then moved there. On failure returns false and says why in
// `error`.
bool WritePngFile(const std::filesystem::path& path, const uint8_t* rgba, int width, int height, int pitch,
                  std::string& error);

// Width and height that the IHDR chunk of PNG bytes declares, read before any decoding;
// nullopt when the bytes do not start as a PNG or declare an empty picture.
std::optional<Vec2> PngHeaderSize(std::string_view bytes);

}  // namespace engine
