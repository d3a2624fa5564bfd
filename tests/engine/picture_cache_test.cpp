// Rasterised pictures kept on disk: read back exactly, never stale, never trusted when damaged.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Display.h"
#include "engine/Element.h"
#include "engine/Log.h"
#include "engine/PictureCache.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"

namespace {

namespace fs = std::filesystem;
using engine::PictureCache;

// The half-transparent circle, the opaque rectangle and the empty background give different alpha
// values, so a loss in the alpha channel would show as well as one in the colours.
const std::string kSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='30' height='20' viewBox='0 0 30 20'>"
    "<circle cx='10' cy='10' r='9' fill='#ff8000' fill-opacity='0.6'/><rect x='15' y='2' width='12' height='16' "
    "fill='#2040ff'/></svg>";

// The stream reads the string's memory in place, so svg must outlive the load. The loader leaves
// the stream open, hence the close here. The result is null when rasterising fails; otherwise the
// caller owns the surface.
SDL_Surface* Rasterise(const std::string& svg, int w, int h) {
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return s;
}

// Copies row by row, because pitch may be larger than the row's pixels and the padding bytes have
// no defined content. Expects four bytes per pixel.
std::vector<uint8_t> Pixels(const SDL_Surface* s) {
    std::vector<uint8_t> out;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        out.insert(out.end(), row, row + size_t(s->w) * 4);
    }
    return out;
}

class PictureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SetLogSink([this](engine::LogLevel, const std::string& line) { log.push_back(line); });
        PictureCache::SetFolder(dir.path() / "pictures");
    }
    void TearDown() override {
        PictureCache::Flush();
        PictureCache::SetFolder({});
        engine::SetLogSink(nullptr);
    }
    // Rasterises and keeps the picture; returns its pixels as rasterised.
    std::vector<uint8_t> Keep(const std::string& svg, int w, int h) {
        SDL_Surface* s = Rasterise(svg, w, h);
        EXPECT_NE(s, nullptr);
        if (!s) return {};
        std::vector<uint8_t> pixels = Pixels(s);
        format = s->format->format;
        PictureCache::Store(svg, s);
        PictureCache::Flush();
        return pixels;
    }

    testsupport::TempDir dir;
    std::vector<std::string> log;
    // Pixel format of the last picture kept, to compare with the one read back.
    uint32_t format = 0;
};

TEST_F(PictureCacheTest, AStoredPictureReadsBackExactlyAtItsSizeOnly) {
    const std::vector<uint8_t> rasterised = Keep(kSvg, 45, 30);
    SDL_Surface* back = PictureCache::Load(kSvg, 45, 30);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->format->format, format);
    EXPECT_EQ(Pixels(back), rasterised);
    SDL_FreeSurface(back);
    // Another size of the same picture is not there until it is kept too.
    EXPECT_EQ(PictureCache::Load(kSvg, 60, 40), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(PictureCacheTest, ChangedArtIsNeverServedFromTheCache) {
    Keep(kSvg, 30, 20);
    std::string changed = kSvg;
    changed.replace(changed.find("#2040ff"), 7, "#2040fe");  // one digit of one colour
    EXPECT_EQ(PictureCache::Load(changed, 30, 20), nullptr);
    // Even when the changed art's file is the old file under the new name.
    std::error_code ec;
    // The file name depends on the art, so the copy puts valid old content where the changed art
    // is looked up. Load must still refuse it, which means the name alone is not enough to accept
    // an entry.
    fs::copy_file(PictureCache::FileFor(kSvg, 30, 20), PictureCache::FileFor(changed, 30, 20), ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(PictureCache::Load(changed, 30, 20), nullptr);
}

TEST_F(PictureCacheTest, ADamagedEntryIsIgnoredAndMadeAgain) {
    const std::vector<uint8_t> rasterised = Keep(kSvg, 30, 20);
    const fs::path file = PictureCache::FileFor(kSvg, 30, 20);
    const auto size = fs::file_size(file);
    // Cut short, one pixel byte changed, a byte too many, and an empty file.
    const std::vector<std::function<void()>> damages = {
        [&] { fs::resize_file(file, size - 1); },
        [&] {
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            // Opened for both reading and writing, the file keeps its length, so only the content
            // can give this damage away.
            f.seekp(std::streamoff(size - 7));
            f.put('\x5a');
        },
        [&] { std::ofstream(file, std::ios::app | std::ios::binary) << 'x'; },
        [&] { std::ofstream(file, std::ios::trunc | std::ios::binary); },
    };
    // A damaged entry must behave like a missing one: Load gives null, and the next Store replaces
    // the file with one that reads back exactly.
    for (size_t i = 0; i < damages.size(); ++i) {
        SCOPED_TRACE("damage " + std::to_string(i));
        Keep(kSvg, 30, 20);  // whole again
        damages[i]();
        EXPECT_EQ(PictureCache::Load(kSvg, 30, 20), nullptr);
        Keep(kSvg, 30, 20);  // made again over the damaged one
        SDL_Surface* back = PictureCache::Load(kSvg, 30, 20);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Pixels(back), rasterised);
        SDL_FreeSurface(back);
    }
}

// An entry that is a symbolic link is never read through, whatever it points to (here a whole
// entry elsewhere): it is logged, made again in place of the link, and what the link pointed
// to is left as it was; nothing is made at a missing target.
TEST_F(PictureCacheTest, AnEntryThatIsALinkIsNotReadThroughAndIsMadeAgainInItsPlace) {
    Keep(kSvg, 30, 20);
    const fs::path file = PictureCache::FileFor(kSvg, 30, 20), foreign = dir.path() / "foreign.pic";
    fs::rename(file, foreign);
    const std::string foreignBytes = testsupport::ReadFile(foreign);
    for (const fs::path& target : {foreign, dir.path() / "missing.pic"}) {
        SCOPED_TRACE(target.string());
        log.clear();
        fs::remove(file);
        fs::create_symlink(target, file);
        EXPECT_EQ(PictureCache::Load(kSvg, 30, 20), nullptr);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find("is a symbolic link"), std::string::npos) << log[0];
        Keep(kSvg, 30, 20);
        EXPECT_FALSE(fs::is_symlink(file));
        SDL_Surface* back = PictureCache::Load(kSvg, 30, 20);
        EXPECT_NE(back, nullptr);
        SDL_FreeSurface(back);
        EXPECT_TRUE(testsupport::ReadFile(foreign) == foreignBytes);
        EXPECT_FALSE(fs::exists(dir.path() / "missing.pic"));
    }
}

TEST_F(PictureCacheTest, AFolderThatCannotBeWrittenIsLoggedOnceAndNothingIsKept) {
    // A plain file in the middle of the path makes the folder impossible to create, whatever
    // rights the test runs with.
    std::ofstream(dir.path() / "file") << "not a folder";
    PictureCache::SetFolder(dir.path() / "file" / "pictures");
    Keep(kSvg, 30, 20);
    // A second size means a second write that fails, and it must add no further log line.
    Keep(kSvg, 31, 20);
    PictureCache::Flush();
    EXPECT_EQ(PictureCache::Load(kSvg, 30, 20), nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("picture cache: cannot write"), std::string::npos) << log[0];
}

// A tree drawn with no cache, with a cold one and with a warm one: the same pixels.
TEST_F(PictureCacheTest, ScreensDrawnFromTheCacheAreThoseDrawnWithout) {
    fs::create_directories(dir.path() / "res" / "Images");
    std::ofstream(dir.path() / "res" / "Images" / "art.svg") << kSvg;
    engine::Resources::SetRoot(dir.path() / "res");
    // Display, renderer and scene are new in each call, so nothing kept in memory by an earlier
    // draw can stand in for the files.
    auto draw = [&] {
        auto display = engine::Display::OpenHeadless(120, 80);
        engine::Renderer renderer(*display);
        engine::Scene scene;
        for (int i = 0; i < 3; ++i) {
            auto e = engine::Element::Create("art");
            auto& img = e->image.emplace();
            img.picture = "Images/art";
            // The sizes are 30 × 20, 47 × 31 and 64 × 42. The view is as many units as the display
            // has pixels, so these are the pixel sizes too, and one cache file is expected for
            // each.
            img.size = {30.0f + 17.0f * float(i), 20.0f + 11.0f * float(i)};  // three pixel sizes
            // The middle picture is drawn at half alpha, and neighbours overlap, so blending is
            // compared as well.
            img.color = engine::Color{1, 1, 1, i == 1 ? 0.5f : 1.0f};
            e->position = {-35.0f + 35.0f * float(i), 0};
            scene.root()->AddChild(e);
        }
        renderer.Draw(*scene.root(), {120, 80});
        std::vector<uint8_t> pixels;
        engine::PixelSize size;
        EXPECT_TRUE(display->ReadPixels(pixels, size));
        // Without this the file count after the cold draw could miss writes still pending.
        PictureCache::Flush();
        return pixels;
    };
    // An empty folder turns the cache off, which gives the reference picture.
    PictureCache::SetFolder({});
    const std::vector<uint8_t> without = draw();
    PictureCache::SetFolder(dir.path() / "pictures");
    const std::vector<uint8_t> cold = draw();
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path() / "pictures")) files += entry.is_regular_file();
    EXPECT_EQ(files, 3u);
    const std::vector<uint8_t> warm = draw();
    EXPECT_EQ(cold, without);
    EXPECT_EQ(warm, without);

    // The warm draw did read the kept pictures: kept with other pixels, those are drawn.
    for (const auto& entry : fs::directory_iterator(dir.path() / "pictures")) fs::remove(entry.path());
    SDL_Surface* other = Rasterise(kSvg, 30, 20);
    ASSERT_NE(other, nullptr);
    // Opaque green appears nowhere in the art. Stored under the art's own text at 30 × 20, it
    // replaces the first of the three pictures; the other two have no file and are rasterised
    // again.
    SDL_FillRect(other, nullptr, SDL_MapRGBA(other->format, 0, 255, 0, 255));
    PictureCache::Store(kSvg, other);
    PictureCache::Flush();
    const std::vector<uint8_t> fromCache = draw();
    // The resource root is static too and must not go on pointing into this test's temporary
    // folder.
    engine::Resources::SetRoot({});
    EXPECT_NE(fromCache, without);
}

}  // namespace
