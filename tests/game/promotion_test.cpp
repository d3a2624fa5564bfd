// The cross-promotion banner against a web service on the loopback address: when it is
// fetched, how the picture is cached and shown, and what a hostile answer cannot do.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "PromotionServer.h"
#include "RecordingServices.h"
#include "TestSupport.h"
#include "WorkerGate.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "game/Game.h"
#include "game/GameHost.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/widgets/Reel.h"
#include "platform/clock/Clock.h"
#include "platform/http/CurlHttpClient.h"
#include "platform/store/SettingsStore.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testsupport::ReadFile;

namespace {

// A fixed start for every game of this file, so that no result depends on the date of the machine
// running the tests.
const platform::TimePoint kStart = *platform::ParseIsoUtc("2026-12-23T09:00:00Z");

class Promotion : public ::testing::Test {
protected:
    void SetUp() override {
        // The source of the "de" that the service is expected to receive in the query.
        setenv("LANGUAGE", "de_DE", 1);
        // Only the path is set. The folder does not exist until the game or a test creates it,
        // which is why TearDown and CacheFiles both allow for its absence.
        cache = parent.path() / "cache";
        // The store is process-wide while its object belongs to this fixture, so TearDown has to
        // detach it before the object goes.
        SecurityPlayerPrefs::SetStore(&store);
        engine::SetLogSink([](engine::LogLevel, const std::string&) {});
    }
    void TearDown() override {
        // The game goes first, while the store and the log sink it uses are still in place.
        host.reset();
        engine::SetLogSink(nullptr);
        SecurityPlayerPrefs::SetStore(nullptr);
        unsetenv("LANGUAGE");
        // Nothing was ever written beside the cache folder.
        for (const auto& e : fs::directory_iterator(parent.path())) EXPECT_EQ(e.path(), cache);
        // A test that cached nothing may have no folder, and directory_iterator would throw on a
        // missing one.
        if (!fs::exists(cache)) return;
        for (const auto& e : fs::directory_iterator(cache)) {  // and no picture was left half written
            EXPECT_EQ(e.path().filename().string().find(".partial-"), std::string::npos) << e.path();
        }
    }

    // A game at its (openCount + 1)th start, asking the loopback service, or the service given
    // ("": none).
    void StartGame(int openCount, std::optional<std::string> crossService = std::nullopt) {
        // Written before the host exists, because the start reads it and adds one: 5 here becomes
        // 6 in the store.
        SecurityPlayerPrefs::SetInt("OpenCount", openCount);
        GameServices services;
        services.http = &http;
        services.device = &device;
        services.notifications = &reminders;
        GameSettings settings;
        // An absent argument and an empty one differ: absent means the loopback server, "" means a
        // game that has no service at all.
        settings.crossService = crossService ? *crossService : server.Base();
        settings.cachePath = cache;
        host = std::make_unique<GameHost>(3, kStart, ScreenInfo{}, 0s, services, settings);
        host->Start();
    }
    Game& game() { return host->game(); }

    // Frames until every request has been answered and every picture prepared, and handled.
    void Settle() {
        const auto until = std::chrono::steady_clock::now() + 10s;
        // Asks for five idle frames in a row, because a fetch is a chain: the answer leads to the
        // picture, then its decoding, then its caching. Between two links nothing is pending for a
        // moment, and a single idle frame could be that gap. After 10 seconds it returns without
        // failing, and the checks of the test then tell what is missing.
        for (int quiet = 0; quiet < 5 && std::chrono::steady_clock::now() < until;) {
            host->Step();
            const bool busy = http.Pending() > 0 || engine::BackgroundWorker::Pending() > 0;
            quiet = busy ? 0 : quiet + 1;
            // Gives the server and the worker time to run; idle frames follow one another without
            // waiting.
            if (busy) std::this_thread::sleep_for(1ms);
        }
    }
    void Fetch() {
        // Starts the request directly, past the rules about the number of starts and the hours
        // since the last promotion. After StartGame(0) the start itself has asked nothing, so the
        // request counts in the tests are those of Fetch.
        game().Run(game().WWWBannerInfo());
        Settle();
    }
    void Answer(const std::string& imageUrl, const std::string& link = "https://store.example.com/game") {
        // The service's answer is one line, the picture's address and the link parted by a bar.
        server.SetInfo(imageUrl + "|" + link);
    }
    engine::Element* Find(const std::string& name) { return host->root()->Find(name); }
    int Count(const std::string& name) {
        // Looks at the direct children of CoverView and leaves out those already destroyed but
        // still in the tree. Unlike Find it can tell one banner from two.
        int n = 0;
        for (const auto& child : Find("CoverView")->children())
            if (child->name() == name && !child->IsDestroyed()) ++n;
        return n;
    }
    std::vector<std::string> CacheFiles() {
        std::vector<std::string> names;
        if (!fs::exists(cache)) return names;
        for (const auto& e : fs::directory_iterator(cache)) names.push_back(e.path().filename().string());
        return names;
    }

    // Holds the cache folder as its only expected entry, so anything written outside the cache but
    // next to it shows up in TearDown.
    testsupport::TempDir parent;
    fs::path cache;
    PromotionServer server;
    platform::CurlHttpClient http;
    RecordingDevice device;
    RecordingNotificationService reminders;
    platform::MemorySettingsStore store;
    // Declared last and so destroyed first, before the client, device and store that the game was
    // given.
    std::unique_ptr<GameHost> host;
};

}  // namespace

TEST_F(Promotion, TheSixthStartFetchesNothingTheSeventhDoes) {
    // The picture is named but never put on the server; only the request for the information
    // counts here.
    Answer(server.Picture("a.png"));
    StartGame(5);
    Settle();
    EXPECT_EQ(server.infoRequests, 0);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", 0), 6);
    // The first game is gone before the second starts, so the one request counted below can only
    // come from the seventh start.
    host.reset();

    StartGame(6);
    Settle();
    EXPECT_EQ(server.infoRequests, 1);
    // Three fields parted by bars: the game's title, the platform, and the language without its
    // region, "de" out of "de_DE".
    EXPECT_EQ(server.Query(), std::string(Game::CROSS_TITLE) + "|android|de");
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", 0), 7);
}

TEST_F(Promotion, APictureIsDownloadedCachedAndShownThenShownFromTheCache) {
    server.Put("Promo.PNG", PromotionServer::MakePicture(400, 600));
    Answer(server.Picture("Promo.PNG"));
    StartGame(0);
    // Taken before the fetch, as the lower bound for the stamp checked below.
    const std::string fetched = platform::FormatDateTime(host->clock().UtcNow());
    Fetch();
    EXPECT_EQ(server.pictureRequests, 1);
    ASSERT_TRUE(fs::exists(cache / "Promo.PNG"));
    // A PNG file starts with the byte 0x89 followed by the letters PNG, hence three characters
    // from index 1.
    EXPECT_EQ(ReadFile(cache / "Promo.PNG").substr(1, 3), "PNG");
    ASSERT_NE(Find("Banner"), nullptr);
    EXPECT_TRUE(game().IsBannerShown());
    // Stamped when it was shown: the frames go on while the worker writes the cache, so on a
    // busy machine the clock may have passed a second since.
    const std::string shown = SecurityPlayerPrefs::GetString("banner", "");
    // These are strings, so the comparison relies on a date format that sorts in order of time.
    EXPECT_GE(shown, fetched);
    EXPECT_LE(shown, platform::FormatDateTime(host->clock().UtcNow()));

    ASSERT_TRUE(engine::Input::Tap(*host->root(), "Close"));
    // The tap is followed by a frame before the banner is expected to be gone.
    host->Step();
    EXPECT_EQ(Count("BlackScreen"), 0);
    EXPECT_FALSE(game().IsBannerShown());

    Fetch();
    // The information is asked for each time, since the service may name another picture; only the
    // picture itself is spared the second download.
    EXPECT_EQ(server.infoRequests, 2);
    EXPECT_EQ(server.pictureRequests, 1);  // from the cache
    EXPECT_EQ(Count("BlackScreen"), 1);
}

// A picture of the largest size arrives while the reels turn: its decoding and size check
// are the worker's, and the frames go on without them. Held on the worker, the picture is
// not shown while the reels keep turning; let go, it is shown whole, and only then encoded
// for the cache, on the worker again.
TEST_F(Promotion, TheLargestPictureIsPreparedOffTheFramesWhileTheReelsTurn) {
    server.Put("big.png", PromotionServer::MakePicture(4096, 4096));
    StartGame(0);
    // The worker must be idle before the gates go in, because the wait below counts its jobs
    // exactly.
    Settle();
    for (auto* reel : game().mainScreen()._reels) reel->SpinReel(0);  // turning until told to stop
    // Occupies the worker until it is reset, so whatever is queued after it has to wait.
    auto decoding = std::make_unique<WorkerGate>();
    // Starts at the picture, without asking the service for the information first.
    game().Run(game().WWWBannerImage(server.Picture("big.png"), "https://store.example.com/game"));
    // The ASSERT inside returns from this lambda, not from the test: a timeout is recorded as a
    // failure, but the lines after the call still run.
    auto stepUntil = [&](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            ASSERT_LT(std::chrono::steady_clock::now(), until);
            host->Step();
            std::this_thread::sleep_for(1ms);
        }
    };
    // Two jobs are the first gate and the decoding queued behind it.
    stepUntil([&] { return engine::BackgroundWorker::Pending() == 2; });  // arrived: its decoding waits
    // Queued now, while the decoding still waits, so the worker's order is gate, decoding, gate.
    // The encoding is queued only once the picture is shown and therefore lands behind the second
    // gate.
    auto caching = std::make_unique<WorkerGate>();                         // behind the decoding
    for (int i = 0; i < 60; ++i) host->Step();
    EXPECT_EQ(Find("Banner"), nullptr);
    for (auto* reel : game().mainScreen()._reels) {
        EXPECT_TRUE(reel->isSpinning);
        // At full speed and not merely turning: the waiting picture has not slowed the reels.
        EXPECT_FLOAT_EQ(reel->speed, Reel::FULL_SPEED);
    }

    // Lets the decoding run, after which the worker stops again at the second gate. The banner
    // must appear while the encoding is still held.
    decoding.reset();
    stepUntil([&] { return Find("Banner") != nullptr; });
    EXPECT_EQ(Find("Banner")->image->size, engine::Vec2(4096, 4096));
    // Frames in which a cache file would turn up if the encoding were done by the frames instead
    // of the worker.
    for (int i = 0; i < 10; ++i) host->Step();
    EXPECT_FALSE(fs::exists(cache / "big.png"));  // shown before it is encoded

    // With the last gate open the encoding can run, and Settle waits for it.
    caching.reset();
    Settle();
    EXPECT_EQ(ReadFile(cache / "big.png").substr(1, 3), "PNG");
    for (auto* reel : game().mainScreen()._reels) EXPECT_TRUE(reel->isSpinning);
}

TEST_F(Promotion, AQueryInTheNameIsKeptAndTheNameDecidesJpeg) {
    server.Put("promo.jpg", PromotionServer::MakePicture(200, 300, false));
    // The server knows the picture as "promo.jpg"; the query is only part of the address asked
    // for.
    Answer(server.Picture("promo.jpg?v=2"));
    StartGame(0);
    Fetch();
    // The query is part of the cached name too, so an address with another query has a file of its
    // own.
    ASSERT_TRUE(fs::exists(cache / "promo.jpg?v=2"));
    const std::string bytes = ReadFile(cache / "promo.jpg?v=2");
    // Stops here on a file too short for the two bytes read next.
    ASSERT_GE(bytes.size(), 2u);
    // The cast matters: where char is signed, the byte would read as -1 and not equal 0xFF. FF D8
    // is how a JPEG file begins.
    EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
    EXPECT_EQ(uint8_t(bytes[1]), 0xD8);
    EXPECT_EQ(Count("BlackScreen"), 1);
}

TEST_F(Promotion, ACachedFileThatDoesNotDecodeIsDownloadedAgain) {
    fs::create_directories(cache);
    // The stream is a temporary and closes at the end of this statement, so the broken file is
    // complete before the game starts.
    std::ofstream(cache / "Promo.PNG") << "half a picture";
    server.Put("Promo.PNG", PromotionServer::MakePicture(100, 100));
    Answer(server.Picture("Promo.PNG"));
    StartGame(0);
    Fetch();
    // One download shows that the broken file was not taken for the picture; the next check shows
    // that it was replaced.
    EXPECT_EQ(server.pictureRequests, 1);
    EXPECT_EQ(ReadFile(cache / "Promo.PNG").substr(1, 3), "PNG");
    EXPECT_EQ(Count("BlackScreen"), 1);
}

// A cached picture that is no regular file (a FIFO, a link), or larger than a picture may be,
// is never read: said once, downloaded again and cached in its place.
TEST_F(Promotion, ACachedPictureThatIsNoRegularFileOrTooLargeIsSaidAndDownloadedAgain) {
    // make plants something under the name the picture would be cached by, and said is a part of
    // the log line expected exactly once for it.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* said;
    };
    // Opening a FIFO to read can block until somebody writes to it, so the game must look at what
    // the file is before it opens it. The size in the second case is 3 × 1024³ = 3221225472 bytes,
    // against a limit of 8 × 1024² = 8388608.
    const Case cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is a FIFO, not a regular file"},
        {"a sparse file of 3 GB",
         [](const fs::path& p) {
             std::ofstream(p) << "x";
             // Extends the one-byte file without writing its contents, so the case costs next to
             // no disk space where sparse files are supported.
             fs::resize_file(p, 3ULL << 30);
         },
         "holds 3221225472 bytes, more than the 8388608"},
        // A link is not read through, even to a good picture, and nothing is written through
        // it: the picture is cached in the link's place.
        {"a link to a picture elsewhere",
         [](const fs::path& p) {
             // The target lies inside the cache folder, as TearDown allows nothing beside it.
             std::ofstream(p.parent_path() / "elsewhere.png", std::ios::binary) << PromotionServer::MakePicture(100, 100);
             fs::create_symlink(p.parent_path() / "elsewhere.png", p);
         },
         "is a symbolic link, not a regular file"},
        {"a link to no file", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "missing.png", p); },
         "is a symbolic link, not a regular file"},
    };
    server.Put("Promo.PNG", PromotionServer::MakePicture(100, 100));
    Answer(server.Picture("Promo.PNG"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(cache);
        fs::create_directories(cache);
        c.make(cache / "Promo.PNG");
        std::vector<std::string> log;
        // The sink refers to this round's log, so it is replaced below before the vector goes out
        // of scope.
        engine::SetLogSink([&](engine::LogLevel, const std::string& line) { log.push_back(line); });
        // The server's counter runs on through all the cases, so each compares with its own start.
        const int before = server.pictureRequests;
        StartGame(0);
        Fetch();
        engine::SetLogSink([](engine::LogLevel, const std::string&) {});
        EXPECT_EQ(server.pictureRequests, before + 1);
        // symlink_status looks at the link itself. Asking about the path directly would follow a
        // link and accept one that leads to a picture.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cache / "Promo.PNG")));
        EXPECT_EQ(ReadFile(cache / "Promo.PNG").substr(1, 3), "PNG");
        // Writing through the link to no file would have created this one.
        EXPECT_FALSE(fs::exists(cache / "missing.png"));
        // Exists only in the case of the link to a picture. Its bytes must be unchanged, which
        // shows that nothing was written through the link.
        if (fs::exists(cache / "elsewhere.png"))
            EXPECT_TRUE(ReadFile(cache / "elsewhere.png") == PromotionServer::MakePicture(100, 100));
        EXPECT_EQ(Count("BlackScreen"), 1);
        int said = 0;
        for (const auto& line : log) said += line.find(c.said) != std::string::npos;
        EXPECT_EQ(said, 1);
        host.reset();
    }
}

// What the server answers reaches the log escaped and cut: no escape sequence gets to the
// terminal, no line is flooded.
TEST_F(Promotion, TheServersTextReachesTheLogEscapedAndCut) {
    server.Put("Promo.PNG", PromotionServer::MakePicture(100, 100));
    // Ten bytes that a terminal would take as a command to set its title, then 60,000 letters:
    // 60,010 bytes. The answer is still accepted at that length, so the link gets as far as the
    // tap.
    const std::string link = "\x1b]0;owned\x07" + std::string(60000, 'x');
    Answer(server.Picture("Promo.PNG"), link);
    std::vector<std::string> log;
    engine::SetLogSink([&](engine::LogLevel, const std::string& line) { log.push_back(line); });
    StartGame(0);
    Fetch();
    ASSERT_TRUE(engine::Input::Tap(*host->root(), "BannerDownload"));
    host->Step();
    // The link was refused; what follows checks how the refusal is told.
    EXPECT_TRUE(device.urls.empty());
    int said = 0;
    for (const auto& line : log) {
        // Both searches must hit the same line: the start of the link with its control bytes
        // written out as text, and the cut end followed by the full length, 60010 bytes. The
        // doubled backslashes stand for single ones in the log.
        said += line.find("not opening the promotion link \"\\x1B]0;owned\\x07xxx") != std::string::npos &&
                line.find("xxx…\" (" + std::to_string(link.size()) + " bytes)") != std::string::npos;
        // Holds for every line logged since the sink was set, not just the one about the link.
        EXPECT_EQ(line.find('\x1b'), std::string::npos);
        EXPECT_LT(line.size(), 600u);
    }
    EXPECT_EQ(said, 1);
}

TEST_F(Promotion, TheBannerFitsTheSafeAreaAndCarriesItsButtons) {
    // The button positions are in the picture's own units, before scaling. For 600 × 900 the close
    // button sits 10 inside the corner, at 300 - 10 = 290 and 450 - 10 = 440, and the download
    // button 80 above the lower edge, at -(450 - 80) = -370.
    struct Case {
        int w, h;
        float scale;
        engine::Vec2 close, download;
    };
    // The width is measured with 60 added, 600 + 60 = 660, the height without: 930 / 1200 = 0.775.
    const Case cases[] = {
        {600, 900, 0.969697f, {290, 440}, {0, -370}},  // 660 > 640: scaled by 1 / 1.03125
        {400, 600, 1.0f, {190, 290}, {0, -220}},       // fits: scale 1
        {300, 1200, 930.0f / 1200, {140, 590}, {0, -520}},  // too high for H = 930
    };
    // One game serves all three sizes, so each round must close its banner before the next fetch
    // can show another.
    StartGame(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // A name for each size, or the cache would hand back the picture of an earlier round.
        const std::string name = "p" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        server.Put(name, PromotionServer::MakePicture(c.w, c.h));
        Answer(server.Picture(name), "https://store.example.com/" + name);
        Fetch();
        auto* screen = Find("BlackScreen");
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->image->size, game().metrics().WIN_SIZE);
        EXPECT_EQ(screen->image->color, (engine::Color{0, 0, 0, 0.3f}));
        auto* banner = Find("Banner");
        ASSERT_NE(banner, nullptr);
        // The image keeps the picture's size; fitting it to the screen is left to the scale, which
        // the buttons then share.
        EXPECT_EQ(banner->image->size, engine::Vec2(float(c.w), float(c.h)));
        // The expected scale is rounded to six places, so an exact comparison would not do.
        EXPECT_NEAR(banner->scale.x, c.scale, 1e-4);
        EXPECT_NEAR(banner->scale.y, c.scale, 1e-4);
        EXPECT_EQ(banner->position, game().metrics().SAFE_POSITION + engine::Vec2(0, game().metrics().BANNER_HEIGHT / 2));
        EXPECT_EQ(Find("Close")->position, c.close);
        EXPECT_EQ(Find("BannerDownload")->position, c.download);
        EXPECT_EQ(Find("BannerDownload")->image->size, engine::Vec2(300, 80));
        EXPECT_EQ(Find("BannerDownloadText")->label->text, "DOWNLOAD");
        ASSERT_TRUE(engine::Input::Tap(*host->root(), "BannerDownload"));
        host->Step();
        // The addresses add up over the rounds, so the last one belongs to this tap.
        EXPECT_EQ(device.urls.back(), "https://store.example.com/" + name);
        EXPECT_EQ(Count("BlackScreen"), 0);
        EXPECT_FALSE(game().IsBannerShown());
    }
}

TEST_F(Promotion, ASecondFetchWhileOneIsShownShowsNothing) {
    server.Put("a.png", PromotionServer::MakePicture(100, 100));
    Answer(server.Picture("a.png"));
    StartGame(0);
    Fetch();
    Fetch();
    // The second fetch does reach the service, and it is the showing that is held back: two
    // requests, one banner.
    EXPECT_EQ(server.infoRequests, 2);
    EXPECT_EQ(Count("BlackScreen"), 1);
}

TEST_F(Promotion, TheForegroundFetchesFourHoursAfterTheLastPromotion) {
    server.Put("a.png", PromotionServer::MakePicture(100, 100));
    Answer(server.Picture("a.png"));
    StartGame(0);
    // Every later time is set relative to this one, so no test has to wait for hours to pass.
    const auto now = host->clock().UtcNow();
    // The first return ever only records the time.
    game().OnApplicationPause(false);
    Settle();
    EXPECT_EQ(server.infoRequests, 0);
    // The stamp is the time of the return itself, although Settle has stepped frames since.
    EXPECT_EQ(SecurityPlayerPrefs::GetString("banner", ""), platform::FormatDateTime(now));

    // Three hours lie below the limit of four and the five hours further down lie above it, so the
    // pair shows the limit from both sides.
    SecurityPlayerPrefs::SetString("banner", platform::FormatDateTime(now - 3h));
    game().OnApplicationPause(false);
    Settle();
    EXPECT_EQ(server.infoRequests, 0);

    SecurityPlayerPrefs::SetString("banner", platform::FormatDateTime(now - 5h));
    game().OnApplicationPause(false);
    Settle();
    EXPECT_EQ(server.infoRequests, 1);
    EXPECT_EQ(Count("BlackScreen"), 1);
}

TEST_F(Promotion, NoAddressInTheBuildFetchesNothing) {
    // The empty string is the address itself here, not a request for the default one. Even a fetch
    // started directly must then send nothing.
    StartGame(0, "");
    Fetch();
    EXPECT_EQ(server.infoRequests, 0);
    EXPECT_EQ(Count("BlackScreen"), 0);
}

TEST_F(Promotion, HostileAnswersWriteNothingOutsideTheCacheCrashNothingAndOpenNothing) {
    // Serves every address below that begins with "x?", so those cases differ in the name to cache
    // by and not in the picture.
    server.Put("x", PromotionServer::MakePicture(64, 64));
    server.Put("text.png", "hello, not a picture");
    // Wider than the 4096 that the largest picture has, yet only 8 high, so it is the width that
    // has it refused.
    server.Put("wide.png", PromotionServer::MakePicture(5000, 8));
    // 70 × 1024 = 71,680 bytes, which makes the whole answer too long.
    const std::string big(70 * 1024, 'a');
    struct Case {
        const char* what;
        std::string info;
        bool shown;
        std::string cacheFile;  // the one file expected in the cache, "" for none, "hash" for a made-up name
    };
    // The cases fall into three groups. A name unfit for a file, such as the ".." after the last
    // slash of "x?/..", is replaced, and the picture is still shown and cached. An answer that is
    // refused shows nothing and leaves no file. A link of the wrong kind does not keep the picture
    // away; only opening it is refused.
    const Case cases[] = {
        {"name ..", server.Picture("x?/..") + "|https://ok.example.com", true, "hash"},
        {"name with a backslash", server.Picture("x?n=..\\..\\evil.png") + "|https://ok.example.com", true, "hash"},
        {"name too long", server.Picture("x?" + std::string(250, 'n')) + "|https://ok.example.com", true, "hash"},
        {"a file: address", "file:///etc/passwd|https://ok.example.com", false, ""},
        {"an oversized answer", server.Picture("x") + "|" + big, false, ""},
        {"not a picture", server.Picture("text.png") + "|https://ok.example.com", false, ""},
        {"a picture too wide", server.Picture("wide.png") + "|https://ok.example.com", false, ""},
        {"no link", server.Picture("x"), false, ""},
        {"no picture", "|https://ok.example.com", false, ""},
        {"a javascript: link", server.Picture("x?j") + "|javascript:alert(1)", true, "x?j"},
        {"a file: link", server.Picture("x?f") + "|file:///etc/passwd", true, "x?f"},
    };
    StartGame(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case without cached files, so the names listed afterwards are its own.
        fs::remove_all(cache);
        device.urls.clear();
        server.SetInfo(c.info);
        Fetch();
        EXPECT_EQ(Count("BlackScreen"), c.shown ? 1 : 0);
        const auto files = CacheFiles();
        if (c.cacheFile.empty()) {
            EXPECT_TRUE(files.empty());
        } else {
            ASSERT_EQ(files.size(), 1u);
            // rfind with position 0 can match only at the start, so this tests for a prefix.
            if (c.cacheFile == "hash") EXPECT_EQ(files[0].rfind("promo-", 0), 0u) << files[0];
            else EXPECT_EQ(files[0], c.cacheFile);
        }
        if (c.shown) {
            // The tap must close the banner whether or not its link may be opened, and the next
            // case needs it closed.
            ASSERT_TRUE(engine::Input::Tap(*host->root(), "BannerDownload"));
            host->Step();
            EXPECT_EQ(Count("BlackScreen"), 0);
            // The expectation is read from the answer itself: a case that carries the https link
            // must open exactly that one, the others none.
            if (c.info.find("https://ok.example.com") != std::string::npos)
                EXPECT_EQ(device.urls, std::vector<std::string>{"https://ok.example.com"});
            else
                EXPECT_TRUE(device.urls.empty());
        }
    }
}
