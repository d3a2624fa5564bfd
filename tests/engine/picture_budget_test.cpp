// Pictures from outside decoded within a budget: each hostile JPEG (thousands of empty scans,
// a huge frame hidden behind stuffed bytes, a 65500 x 65500 frame, a truncated file) is
// refused or abandoned having been allowed only what the budget grants, good pictures still
// decode exactly as SDL_image decodes them, and a decoding on a worker that ends gives up.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "engine/DecodeBudget.h"
#include "engine/Texture.h"
#include "engine/WorkerThread.h"

using namespace engine;

namespace {

enum class Kind { Baseline, Progressive, Gray, Cmyk };

// A JPEG of w x h pixels in a soft pattern, made by libjpeg here.
std::string MakeJpeg(int w, int h, Kind kind) {
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = kind == Kind::Gray ? 1 : kind == Kind::Cmyk ? 4 : 3;
    c.in_color_space = kind == Kind::Gray ? JCS_GRAYSCALE : kind == Kind::Cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 80, TRUE);
    if (kind == Kind::Progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(w) * size_t(c.input_components));
    while (c.next_scanline < c.image_height) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>((i * 7 + c.next_scanline * 3) & 0xFF);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::string bytes(reinterpret_cast<char*>(out), size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
}

size_t FrameAt(const std::string& jpeg) {
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == '\xFF' && (jpeg[i + 1] == '\xC0' || jpeg[i + 1] == '\xC2')) return i;
    return std::string::npos;
}

std::string WithFrameSize(std::string jpeg, unsigned w, unsigned h) {
    const size_t at = FrameAt(jpeg);
    jpeg[at + 5] = char(h >> 8), jpeg[at + 6] = char(h & 0xFF);
    jpeg[at + 7] = char(w >> 8), jpeg[at + 8] = char(w & 0xFF);
    return jpeg;
}

// A progressive picture with `count` more scans of the first component's AC coefficients that
// hold no data at all, before its end.
std::string WithEmptyScans(std::string jpeg, int count) {
    static const char kEmptyScan[] = "\xFF\xDA\x00\x08\x01\x01\x00\x01\x3F\x00";
    std::string scans;
    for (int i = 0; i < count; ++i) scans.append(kEmptyScan, sizeof kEmptyScan - 1);
    jpeg.insert(jpeg.size() - 2, scans);  // before its EOI
    return jpeg;
}

// A 16 x 16 picture whose frame says 20000 x 20000, behind an FF 00 pair that a reader taking
// it for a segment skips, landing on a second, small frame that libjpeg never reads.
std::string WithHiddenFrame() {
    const std::string real = WithFrameSize(MakeJpeg(16, 16, Kind::Baseline), 20000, 20000);
    const std::string body = real.substr(2);
    const std::string decoy = "\xFF\xC0\x00\x11\x08\x00\x10\x00\x10\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01";
    const size_t length = 2 + body.size();
    std::string bytes = "\xFF\xD8\xFF";
    bytes += '\0';
    bytes += char(length >> 8);
    bytes += char(length & 0xFF);
    return bytes + body + decoy;
}

std::string Pixels(SDL_Surface* s) {
    std::string out;
    for (int y = 0; y < s->h; ++y)
        out.append(static_cast<const char*>(s->pixels) + size_t(y) * size_t(s->pitch), size_t(s->w) * s->format->BytesPerPixel);
    return out;
}

std::string EncodedPixels(const Texture& t) {
    const std::string png = t.whole().EncodeToPNG();
    SDL_RWops* rw = SDL_RWFromConstMem(png.data(), int(png.size()));
    SDL_Surface* s = IMG_Load_RW(rw, 1);
    std::string out = s ? Pixels(s) : "";
    if (s) SDL_FreeSurface(s);
    return out;
}

// The pixels SDL_image decodes, through PNG as EncodedPixels reads a texture's.
std::string SdlImagePixels(const std::string& jpeg) {
    SDL_Surface* s = IMG_Load_RW(SDL_RWFromConstMem(jpeg.data(), int(jpeg.size())), 1);
    if (!s) return "";
    const std::string path = testing::TempDir() + "sdl_image_reference.png";
    std::string out;
    if (IMG_SavePNG(s, path.c_str()) == 0) {
        if (SDL_Surface* back = IMG_Load(path.c_str())) {
            out = Pixels(back);
            SDL_FreeSurface(back);
        }
        std::remove(path.c_str());
    }
    SDL_FreeSurface(s);
    return out;
}

// What decoding with a hostile picture may cost at most.
struct HostileCase {
    const char* name;
    std::string bytes;
    bool started;        // passed the header's checks
    const char* why;     // part of what the report says
};

}  // namespace

TEST(PictureBudget, EachHostileJpegIsRefusedHavingSpentNoMoreThanItsBudget) {
    const std::string progressive = MakeJpeg(256, 256, Kind::Progressive);
    const HostileCase cases[] = {
        {"thousands of empty scans", WithEmptyScans(progressive, 5000), true, "scans"},
        {"a huge frame behind FF 00", WithHiddenFrame(), false, "larger"},
        {"a 65500 x 65500 frame", WithFrameSize(MakeJpeg(16, 16, Kind::Baseline), 65500, 65500), false, "larger"},
        {"a progressive frame cut in half", progressive.substr(0, progressive.size() / 2), true, "ends before"},
        {"a header cut before its frame", progressive.substr(0, FrameAt(progressive) + 4), false, "ends before"},
    };
    const DecodeBudget budget;
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeReport report;
        EXPECT_FALSE(Texture::Decode(c.bytes, budget, &report));
        EXPECT_EQ(report.started, c.started);
        EXPECT_NE(report.why.find(c.why), std::string::npos) << report.why;
        EXPECT_LE(report.scans, budget.maxScans + 1);
        // Refused before its pixels: nothing more than libjpeg's tables; else at most what a
        // 256 x 256 picture needs (its coefficients and its pixels).
        EXPECT_LE(report.bytesGranted, c.started ? size_t(2) << 20 : size_t(64) << 10);
    }
}

TEST(PictureBudget, TheHeaderCheckFindsTheFrameThatTheDecoderReads) {
    EXPECT_EQ(Texture::HeaderSize(WithHiddenFrame()), Vec2(20000, 20000));
    EXPECT_EQ(Texture::HeaderSize(MakeJpeg(33, 17, Kind::Progressive)), Vec2(33, 17));
    std::string junkBeforeFrame = MakeJpeg(40, 30, Kind::Baseline);
    junkBeforeFrame.insert(FrameAt(junkBeforeFrame), "\x12\x34\xFF\x00\x56");
    EXPECT_EQ(Texture::HeaderSize(junkBeforeFrame), Vec2(40, 30));
    EXPECT_TRUE(Texture::Decode(junkBeforeFrame));
    std::string lossless = MakeJpeg(40, 30, Kind::Baseline);
    lossless[FrameAt(lossless) + 1] = '\xC3';  // a frame libjpeg does not decode
    EXPECT_EQ(Texture::HeaderSize(lossless), std::nullopt);
}

TEST(PictureBudget, EachLimitOfTheBudgetStopsAGoodPicture) {
    const std::string picture = MakeJpeg(256, 256, Kind::Progressive);
    struct Limit {
        const char* name;
        DecodeBudget budget;
        bool started;
        const char* why;
    };
    DecodeBudget memory, time, side, scans, abandoned;
    memory.maxBytes = 64 << 10;
    time.maxTime = std::chrono::milliseconds(0);
    side.maxSide = 255;
    scans.maxScans = 3;
    int asked = 0;
    abandoned.abandon = [&asked] { return ++asked > 2; };
    const Limit limits[] = {
        {"memory", memory, true, "memory"},
        {"time", time, true, "too long"},
        {"side", side, false, "larger"},
        {"scans", scans, true, "scans"},
        {"abandoned", abandoned, true, "abandoned"},
    };
    for (const Limit& l : limits) {
        SCOPED_TRACE(l.name);
        DecodeReport report;
        EXPECT_FALSE(Texture::Decode(picture, l.budget, &report));
        EXPECT_EQ(report.started, l.started);
        EXPECT_NE(report.why.find(l.why), std::string::npos) << report.why;
        EXPECT_LE(report.bytesGranted, l.budget.maxBytes);
        EXPECT_LE(report.scans, l.budget.maxScans + 1);
    }
    EXPECT_EQ(asked, 3);

    DecodeReport whole;
    ASSERT_TRUE(Texture::Decode(picture, DecodeBudget{}, &whole));
    EXPECT_TRUE(whole.why.empty());
    EXPECT_GT(whole.scans, 3);
}

TEST(PictureBudget, GoodJpegsDecodeAsSdlImageDecodesThem) {
    const struct {
        const char* name;
        Kind kind;
    } kinds[] = {{"baseline", Kind::Baseline}, {"progressive", Kind::Progressive}, {"gray", Kind::Gray}, {"cmyk", Kind::Cmyk}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string jpeg = MakeJpeg(70, 45, k.kind);
        DecodeReport report;
        const auto texture = Texture::Decode(jpeg, DecodeBudget{}, &report);
        ASSERT_TRUE(texture) << report.why;
        EXPECT_EQ(texture->width(), 70);
        EXPECT_EQ(texture->height(), 45);
        const std::string expected = SdlImagePixels(jpeg);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(EncodedPixels(*texture) == expected);
    }
}

TEST(PictureBudget, ADecodingOnAWorkerThatEndsGivesUp) {
    const std::string picture = MakeJpeg(256, 256, Kind::Progressive);
    struct Seen {
        std::mutex mutex;
        std::condition_variable changed;
        bool decoding = false, done = false;
        DecodeReport report;
        bool decoded = false;
    };
    auto seen = std::make_shared<Seen>();
    {
        WorkerThread worker;
        worker.Post([seen, picture] {
            DecodeBudget budget;
            // Holds the decoding, once begun, until the worker is told to stop.
            budget.abandon = [seen] {
                {
                    std::lock_guard<std::mutex> lock(seen->mutex);
                    seen->decoding = true;
                }
                seen->changed.notify_all();
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!WorkerThread::Stopping() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return false;
            };
            DecodeReport report;
            const bool decoded = Texture::Decode(picture, budget, &report).has_value();
            std::lock_guard<std::mutex> lock(seen->mutex);
            seen->report = report;
            seen->decoded = decoded;
            seen->done = true;
            seen->changed.notify_all();
        });
        std::unique_lock<std::mutex> lock(seen->mutex);
        ASSERT_TRUE(seen->changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen->decoding; }));
    }
    std::unique_lock<std::mutex> lock(seen->mutex);
    ASSERT_TRUE(seen->changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen->done; }));
    EXPECT_FALSE(seen->decoded);
    EXPECT_NE(seen->report.why.find("abandoned"), std::string::npos) << seen->report.why;
}
