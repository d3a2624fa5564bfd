// PNG files written fast: what is read back is exactly what was written.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/PngFile.h"

namespace {

namespace fs = std::filesystem;

// The pixels of a PNG file as RGBA rows, through SDL_image's own reader.
std::vector<uint8_t> ReadBack(const fs::path& path, int& width, int& height) {
    std::vector<uint8_t> pixels;
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    if (!loaded) return pixels;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return pixels;
    width = rgba->w;
    height = rgba->h;
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
        pixels.insert(pixels.end(), row, row + size_t(rgba->w) * 4);
    }
    SDL_FreeSurface(rgba);
    return pixels;
}

TEST(PngFileTest, WhatIsReadBackIsWhatWasWritten) {
    testsupport::TempDir dir;
    struct Case {
        int width, height, pitch;
    };
    // A single pixel, rows padded beyond their pixels, and a frame of the phone's size.
    for (const Case c : {Case{1, 1, 4}, Case{7, 5, 40}, Case{640, 1136, 640 * 4}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Every byte value, in patterns whose difference to the row above wraps around.
        std::vector<uint8_t> pixels(size_t(c.pitch) * size_t(c.height), 0xEE);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width * 4; ++x)
                pixels[size_t(y) * size_t(c.pitch) + size_t(x)] = uint8_t((x * 37 + y * 101 + (x * y) % 7) & 0xFF);
        const fs::path file = dir.path() / ("shot" + std::to_string(c.width) + ".png");
        std::string error;
        ASSERT_TRUE(engine::WritePngFile(file, pixels.data(), c.width, c.height, c.pitch, error)) << error;
        int w = 0, h = 0;
        const std::vector<uint8_t> back = ReadBack(file, w, h);
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        for (int y = 0; y < c.height; ++y)
            ASSERT_EQ(0, std::memcmp(back.data() + size_t(y) * size_t(c.width) * 4,
                                     pixels.data() + size_t(y) * size_t(c.pitch), size_t(c.width) * 4))
                << "row " << y;
    }
    // Nothing but the pictures is left in the folder.
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(e.path().extension(), ".png") << e.path();
        ++entries;
    }
    EXPECT_EQ(entries, 3u);
}

TEST(PngFileTest, AFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
    testsupport::TempDir dir;
    const std::vector<uint8_t> pixel = {1, 2, 3, 4};
    std::string error;
    // A folder that does not exist, and a name taken by a folder.
    EXPECT_FALSE(engine::WritePngFile(dir.path() / "missing" / "shot.png", pixel.data(), 1, 1, 4, error));
    EXPECT_FALSE(error.empty());
    fs::create_directories(dir.path() / "taken.png");
    error.clear();
    EXPECT_FALSE(engine::WritePngFile(dir.path() / "taken.png", pixel.data(), 1, 1, 4, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(dir.path() / "taken.png"));
    for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().filename(), "taken.png");
    // No picture at all.
    EXPECT_FALSE(engine::WritePngFile(dir.path() / "empty.png", nullptr, 0, 0, 0, error));
    EXPECT_FALSE(fs::exists(dir.path() / "empty.png"));
}

// The one header reader of the engine (picture sizes of resources, promotion pictures): the
// size a written file declares, and nothing for bytes that are no PNG or declare no pixels.
TEST(PngFileTest, TheHeaderGivesTheSizeBeforeAnyDecoding) {
    testsupport::TempDir dir;
    std::vector<uint8_t> pixels(size_t(300) * 7 * 4, 0x80);
    std::string error;
    const fs::path file = dir.path() / "wide.png";
    ASSERT_TRUE(engine::WritePngFile(file, pixels.data(), 300, 7, 300 * 4, error)) << error;
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(engine::PngHeaderSize(bytes), engine::Vec2(300, 7));

    std::string noWidth = bytes;
    noWidth.replace(16, 4, std::string(4, '\0'));
    std::string otherChunk = bytes;
    otherChunk.replace(12, 4, "tEXt");
    std::string notPng = bytes;
    notPng[1] = 'Q';
    for (const std::string& bad : {bytes.substr(0, 23), noWidth, otherChunk, notPng, std::string()})
        EXPECT_EQ(engine::PngHeaderSize(bad), std::nullopt) << bad.size() << " bytes";
}

}  // namespace
