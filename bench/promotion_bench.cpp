// The longest frame while a promotion picture of the largest size (4096 × 4096) arrives with
// the reels turning, headless at 640 × 1136: from the answer's arrival until the banner has
// been drawn, every frame's update and draw timed.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "engine/Audio.h"
#include "engine/Background.h"
#include "engine/Display.h"
#include "engine/Renderer.h"
#include "game/GameHost.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/widgets/Reel.h"
#include "platform/http/HttpClient.h"
#include "platform/store/SettingsStore.h"

namespace {

namespace fs = std::filesystem;

// A fixed instant, so that the host starts at the same time of day in every iteration and every
// run.
const platform::TimePoint kStart = std::chrono::system_clock::time_point(std::chrono::seconds(1798016400));

// Every address answered with the same bytes at the next Deliver, within the request's
// bound as the real client answers.
class OneAnswerHttp : public platform::HttpClient {
public:
    explicit OneAnswerHttp(std::string body) : _body(std::move(body)) {}
    bool Present() const override { return true; }
    // Only queues the request: the callback runs from Deliver, not inside Get, so a caller has
    // returned before its answer comes.
    void Get(const std::string&, size_t maxBytes, Done done) override {
        _waiting.push_back({maxBytes, std::move(done)});
    }
    void Deliver() override {
        // Taken out of the member before any callback runs. A callback that calls Get again then
        // appends to the member without disturbing this loop, and its request waits for the next
        // Deliver.
        auto waiting = std::move(_waiting);
        _waiting.clear();
        for (auto& [maxBytes, done] : waiting)
            done(_body.size() <= maxBytes ? Response{true, 200, _body, {}} : Response{false, 200, {}, "too long"});
    }

private:
    std::string _body;
    std::vector<std::pair<size_t, Done>> _waiting;
};

// A PNG of side × side pixels that is no flat picture: gradients, squares and a little noise,
// about 6 MB at 4096 (a download may hold 8 MiB).
std::string PhotoLikePng(int side) {
    // RGBA32 fixes the byte order as R, G, B, A on any machine, which the byte writes below rely
    // on.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
    // The seed is constant, so the picture is the same each run, and it must not be zero: the
    // xor-shift steps would then yield zero for ever.
    uint32_t noise = 2463534242u;
    for (int y = 0; y < side; ++y) {
        // Rows are found by the surface's pitch, which may be wider than 4 × side.
        auto* row = reinterpret_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch);
        for (int x = 0; x < side; ++x) {
            noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
            row[4 * x + 0] = uint8_t(x * 255 / side);
            row[4 * x + 1] = uint8_t(y * 255 / side + (noise & 1));
            // Squares of 256 pixels add 0 or 96 to a diagonal ramp. At side 4096, x = 256 and y =
            // 0 give 96 + 3 = 99, and the far corner gives 96 or less + 125, so the byte never
            // wraps.
            row[4 * x + 2] = uint8_t((x / 256 + y / 256) % 2 * 96 + (x + y) * 63 / side);
            row[4 * x + 3] = 255;
        }
    }
    const fs::path file = fs::temp_directory_path() / "vortalux-bench-promotion.png";
    IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::error_code ec;
    fs::remove(file, ec);
    return bytes.str();
}

void BM_LongestFrameWhileTheLargestPromotionPictureArrives(benchmark::State& state) {
    engine::Audio::OpenSilent("benchmark");
    // Static, so the slow encoding happens once and stays outside the timed frames.
    static const std::string picture = PhotoLikePng(4096);
    const fs::path cache = fs::temp_directory_path() / "vortalux-bench-promotion-cache";
    double longest = 0, arrival = 0;
    for (auto _ : state) {
        std::error_code ec;
        // No iteration may begin with files left in the cache by the one before.
        fs::remove_all(cache, ec);
        platform::MemorySettingsStore store;
        SecurityPlayerPrefs::SetStore(&store);
        OneAnswerHttp http(picture);
        GameServices services;
        services.http = &http;
        auto display = engine::Display::OpenHeadless(640, 1136);
        // Store, client, display and renderer are declared outside the inner block, so they
        // outlive the host that uses them.
        engine::Renderer renderer(*display);
        {
            GameSettings settings;
            settings.cachePath = cache;
            GameHost host(1, kStart, ScreenInfo{}, std::chrono::seconds(0), services, settings);
            host.Start();
            auto frame = [&] {
                host.Step();
                renderer.Draw(*host.root(), host.metrics().WIN_SIZE);
            };
            for (auto* reel : host.game().mainScreen()._reels) reel->SpinReel(0);  // turning until told to stop
            for (int i = 0; i < 120; ++i) frame();  // at full speed, pictures drawn once
            host.game().Run(host.game().WWWBannerImage("https://promo.example.com/big.png", "https://store.example.com/"));
            const auto begun = std::chrono::steady_clock::now();
            double slowest = 0;
            int drawnWithBanner = 0;
            // Ends after ten frames with the banner in the tree, so its first draws are among the
            // timed ones, or after 20 seconds if it never comes.
            while (drawnWithBanner < 10 && std::chrono::steady_clock::now() - begun < std::chrono::seconds(20)) {
                const auto t0 = std::chrono::steady_clock::now();
                frame();
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                slowest = std::max(slowest, ms);
                if (host.root()->Find("Banner")) ++drawnWithBanner;
            }
            // SkipWithError does not leave the function: the clean-up below still runs.
            if (drawnWithBanner == 0) state.SkipWithError("the banner never came");
            longest = std::max(longest, slowest);
            // Measured at the end of the loop, so it includes the ten frames with the banner, and
            // the last iteration's value is the one reported. The longest frame is kept over all
            // iterations.
            arrival = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
        }
        while (engine::BackgroundWorker::Pending() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The store lives on this iteration's stack, so the pointer is cleared before it goes,
        // once the host is gone and the background work has run out.
        SecurityPlayerPrefs::SetStore(nullptr);
        fs::remove_all(cache, ec);
    }
    state.counters["picture_MB"] = double(picture.size()) / 1e6;
    state.counters["longest_frame_ms"] = longest;
    state.counters["until_shown_ms"] = arrival;
}
// The time per iteration also covers set-up and the 120 warm-up frames; the counters hold the
// figures of interest.
BENCHMARK(BM_LongestFrameWhileTheLargestPromotionPictureArrives)->Unit(benchmark::kMillisecond)->Iterations(3)
    ->UseRealTime();

}  // namespace
