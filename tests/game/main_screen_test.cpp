/*
 * Checks the main screen in three forms: as a tree of elements inside this process, as the picture
 * the built program draws and as the scene text it dumps. The in-process tests start a host and
 * read positions, texts and lists from its tree. The others run the program headless through
 * testsupport::Run and judge it by its exit status, its error output and the files it leaves.
 * SecurityPlayerPrefs works on one store for the whole process, so a test that sets a store of its
 * own has to take it away again at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "SpinFixture.h"
#include "StoreFiles.h"
#include "TestSupport.h"
#include "engine/Text.h"
#include "game/widgets/Blink.h"
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

using engine::Vec2;

namespace {

// The null check is an ASSERT, so a missing element is reported by name and the helper returns
// before it reads a position. The tolerance of 0.01 leaves room for float rounding.
void ExpectAt(engine::Element* e, Vec2 p, const std::string& what) {
    ASSERT_NE(e, nullptr) << what;
    EXPECT_NEAR(e->position.x, p.x, 0.01) << what;
    EXPECT_NEAR(e->position.y, p.y, 0.01) << what;
}

}  // namespace

TEST_F(SpinFixture, MainScreenElementsStandWhereTheLayoutPutsThem) {
    StartGame(1, [] { SecurityPlayerPrefs::SetLong("Credit", 1234567); });
    struct Place { const char* name; Vec2 position; };
    // Positions are relative to the parent element, which is why CreditNumber stands at (0, 5)
    // although the credit counter is at the lower left.
    const Place places[] = {
        {"BG", {0, 0}}, {"Machine", {0, 0}}, {"SettingButton", {270, 518}},
        {"Panel 0", {-197, 0}}, {"Panel 1", {0, 0}}, {"Panel 2", {197, 0}},
        {"ReelCover_2", {197, 0}}, {"Reel_1", {0, 0}},
        {"Light Off 0", {-300, -100}}, {"Light_00", {-300, -100}}, {"Light Off 4", {-98.5f, 0}},
        {"Light Off 8", {98.5f, 100}}, {"Light_32", {300, 100}}, {"Light_21", {98.5f, 0}},
        {"x", {215, -285}}, {"Bet", {265, -290}}, {"Line", {165, -290}}, {"Winnings", {35, -290}},
        {"Credits", {-180, -290}}, {"CreditNumber", {0, 5}}, {"CreditLabel", {0, -37}},
        {"Spin Button", {240, -400}}, {"Bet Button", {110, -400}}, {"Payline Button", {-10, -400}},
        {"Leaderboard Button", {-135, -400}}, {"FreeCredit Button", {-250, -400}},
    };
    for (const auto& p : places) ExpectAt(Find(p.name), p.position, p.name);

    // The lamp list: index = 3 × column + row, the lit ones hidden at rest.
    ASSERT_EQ(game->mainScreen()._lights.size(), 12u);
    // Column 2, row 1: 3 × 2 + 1 = 7. The list must hold the very image of the element, so
    // addresses are compared.
    EXPECT_EQ(game->mainScreen()._lights[7], &*Find("Light_21")->image);
    for (auto* lamp : game->mainScreen()._lights) EXPECT_FALSE(lamp->enabled);
    EXPECT_FLOAT_EQ(Find("Light Off 3")->image->color.a, 0.25f);

    ASSERT_EQ(game->mainScreen()._paylines.size(), 20u);
    for (int k = 1; k <= 20; ++k) {
        auto* line = Find("Line " + std::to_string(k));
        ASSERT_NE(line, nullptr) << k;
        char picture[32];
        std::snprintf(picture, sizeof picture, "Images/line%02d", k);
        EXPECT_EQ(line->image->picture, picture);
        EXPECT_FLOAT_EQ(line->image->color.a, 0.3f);
        EXPECT_EQ(game->mainScreen()._paylines[size_t(k - 1)], &*line->image);
    }

    EXPECT_EQ(Text("CreditNumber"), "1,234,567");
    // The shadow keeps its row of eights whatever the credit is.
    EXPECT_EQ(Text("CreditShadow"), "888,888,888");
    EXPECT_EQ(Text("Win Number"), "0");
    EXPECT_EQ(Text("Bet Number"), "3");
    EXPECT_EQ(Text("Line Number"), "20");
    EXPECT_EQ(Find("Bet Number")->label->anchor, engine::Anchor::MiddleRight);
    EXPECT_EQ(Text("CreditLabel"), "CREDITS");
    EXPECT_EQ(Text("Win Label"), "WINNER PAID");

    // Five control buttons in their order, with their pressed pictures; the free-credit one glows.
    const char* pressed[] = {"Images/bt_spin_on", "Images/bt_bet_on", "Images/bt_payline_on", "Images/bt_leader_on",
                             "Images/bt_free_on"};
    // Compared by index, so a changed order of the buttons fails as well as a wrong picture.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(game->mainScreen().buttons[i]->button->pressedPicture, pressed[i]);
    EXPECT_TRUE(game->mainScreen().freeCreditBlink->isBlinking);

    // The reels show the saved stops on their centre rows, inside 170 × 260 masks.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(game->mainScreen()._reels[size_t(r)]->CentreIndex(), game->machine().reelIndex()[size_t(r)]);
        auto* panel = Find("Panel " + std::to_string(r));
        ASSERT_TRUE(panel->mask);
        EXPECT_EQ(panel->mask->size, (Vec2{170, 260}));
    }
}

TEST(MainScreenOnAPhone, TheMachineFollowsTheSafeAreaAndTheBackgroundCoversTheScreen) {
    platform::MemorySettingsStore store;
    SecurityPlayerPrefs::SetStore(&store);
    // The safe area starts at y = 0 and is 2280 high on a screen of 2400, so y counts from the
    // bottom and the missing pixels are at the top.
    ScreenInfo phone{1080, 2400, 0, 0, 1080, 2280, 420};  // 120 pixels of notch at the top
    GameHost host(1, *platform::ParseIsoUtc("2026-12-23T09:00:00Z"), phone);
    host.Start();
    const auto& m = host.metrics();
    auto* root = host.root();
    // The safe area's centre is 60 pixels below the screen's. With 640 units across 1080 pixels
    // that is 60 × 640 / 1080 = 35.56 units down.
    EXPECT_NEAR(root->Find("Machine")->position.y, -35.56f, 0.01);
    EXPECT_NEAR(root->Find("BG")->image->size.y, m.WIN_SIZE.y, 0.01);
    // The button keeps 50 units from the safe area's right and top edges. On the 640 × 1136 design
    // screen the same rule gives (320 − 50, 568 − 50) = (270, 518), the place in the table above.
    const Vec2 settings = root->Find("SettingButton")->position;
    EXPECT_NEAR(settings.x, m.SAFE_POSITION.x + m.SAFE_SIZE.x / 2 - 50, 0.01);
    EXPECT_NEAR(settings.y, m.SAFE_POSITION.y + m.SAFE_SIZE.y / 2 - 50, 0.01);
    // The store is local to this test, so the next one must not find it still set.
    SecurityPlayerPrefs::SetStore(nullptr);
}

// The start screen as the program draws it, against the picture kept in docs/.
TEST(StartScreen, MatchesTheGoldenImage) {
    // An empty data directory makes this a first start; with the fixed time and frame count, and
    // without ads, the picture can be repeated.
    testsupport::TempDir dir;
    const auto shot = dir.path() / "start.png";
    auto r = testsupport::Run(std::string(VORTALUX_BINARY) + " --headless --ads off --now 2026-12-23T09:00:00Z --frames 2" +
                              " --notifications denied --data-dir " + testsupport::Quote(dir.str()) + " --screenshot " +
                              testsupport::Quote(shot.string()));
    ASSERT_EQ(r.status, 0) << r.err;
    auto load = [](const std::string& path, std::vector<uint8_t>& rgba, int& w, int& h) {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (!loaded) return false;
        // Both pictures are brought to the same byte order, red, green, blue, alpha, whatever
        // format the file had, so their bytes can be compared directly.
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!s) return false;
        w = s->w;
        h = s->h;
        rgba.resize(size_t(w) * size_t(h) * 4);
        // Copied row by row because a surface's pitch may be larger than width × 4; one single
        // copy would then take the padding along.
        for (int y = 0; y < h; ++y)
            std::memcpy(&rgba[size_t(y) * size_t(w) * 4], static_cast<uint8_t*>(s->pixels) + y * s->pitch, size_t(w) * 4);
        SDL_FreeSurface(s);
        return true;
    };
    std::vector<uint8_t> got, want;
    int gw, gh, ww, wh;
    ASSERT_TRUE(load(shot.string(), got, gw, gh));
    ASSERT_TRUE(load(std::string(VORTALUX_SOURCE_DIR) + "/docs/start-640x1136.png", want, ww, wh));
    // Equal sizes are required first, since the loop below indexes both pictures by the length of
    // one.
    ASSERT_EQ(gw, ww);
    ASSERT_EQ(gh, wh);
    long differing = 0;
    double total = 0;
    for (size_t i = 0; i < got.size(); i += 4) {
        // A pixel's difference is that of its worst colour channel; alpha is ignored. For example
        // (10, 20, 30) against (10, 50, 28) gives 30, which is above 24 and counts.
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(got[i + c]) - int(want[i + c])));
        total += d;
        if (d > 24) ++differing;
    }
    const double pixels = double(gw) * gh;
    // The two limits catch different faults. On 640 × 1136 = 727,040 pixels up to 1,454 may differ
    // clearly, which allows for a few edges. A slight change of the whole picture, say 2 levels
    // everywhere, passes that count but breaks the mean below.
    EXPECT_LT(double(differing) / pixels, 0.002) << differing << " pixels differ";
    EXPECT_LT(total / pixels, 1.0);
}

TEST(CommandLine, ScreenAndSafeAreaThatDoNotParseAreRefused) {
    // Besides texts that are no numbers, some cases parse and are still impossible: a screen of
    // size zero, a negative origin, or a safe area whose 200 + 2280 = 2480 passes a screen height
    // of 2400.
    const char* cases[] = {"--screen 640", "--screen 640x", "--screen axb", "--screen 640x1136@", "--screen 640x1136@-3",
                           "--screen 0x0", "--safe-area 1,2,3", "--safe-area 0,0,700,1136", "--safe-area 0,-1,640,1136",
                           "--screen 1080x2400 --safe-area 0,200,1080,2280", "--safe-area a,b,c,d"};
    for (const char* args : cases) {
        auto r = testsupport::Run(std::string(VORTALUX_BINARY) + " --headless --frames 0 " + args);
        EXPECT_EQ(r.status, 2) << args;
        // Exactly one line break: the refusal is one line of error output, with no further text
        // after it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    }
}

TEST(Scripts, BadLinesAreReportedWithTheirNumbersAndTheRunGoesOn) {
    testsupport::TempDir dir;
    const auto script = dir.path() / "s.txt";
    const auto dump = dir.path() / "scene.json";
    // The first start's two questions, answered as a player would, uncover the bet button.
    std::ofstream(script) << "frames 2\njump around\ntap No Such Button\nwait soon\ntap Bet Button\ntap Consent Button\n"
                             "tap Allow Button\ntap Bet Button\ndump "
                          << dump.string() << "\nquit\nframes 1000000\n";
    // The script was written through a temporary stream, closed at the end of its statement, so
    // the file is complete when the program starts. Its quit comes before "frames 1000000", which
    // would keep the run going if quit were ignored.
    auto r = testsupport::Run(std::string(VORTALUX_BINARY) + " --headless --data-dir " + testsupport::Quote(dir.str()) +
                              " --script " + testsupport::Quote(script.string()));
    // Bad lines do not change the exit status; only the messages tell of them.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("script line 2: unknown command \"jump\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("script line 3: no active button \"No Such Button\""), std::string::npos);
    EXPECT_NE(r.err.find("script line 4:"), std::string::npos);
    EXPECT_NE(r.err.find("script line 5: \"Bet Button\" is covered by \"ConsentForm\": not pressed"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("script line 8:"), std::string::npos) << r.err;
    // The tap after the bad lines still ran: the dump shows the bet stepped from 3 to 4.
    std::ifstream in(dump);
    std::stringstream json;
    json << in.rdbuf();
    EXPECT_NE(json.str().find("\"name\": \"Bet Number\", \"parts\": [\"label\"]"), std::string::npos);
    EXPECT_NE(json.str().find("\"text\": \"4\""), std::string::npos);
    // The new bet has to reach the data directory too, not just the label.
    EXPECT_EQ(testsupport::ReadStore(dir.str(), {"Bet"}).at("Bet"), "4");
}

TEST(DumpedScene, ShowsTheMainScreenAsItStands) {
    testsupport::TempDir dir;
    const auto dump = dir.path() / "scene.json";
    auto r = testsupport::Run(std::string(VORTALUX_BINARY) + " --headless --frames 1 --data-dir " +
                              testsupport::Quote(dir.str()) + " --dump-scene " + testsupport::Quote(dump.string()));
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(dump);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string json = ss.str();
    struct Want { const char* name; const char* fragment; };
    const Want wants[] = {
        {"Light_21", "\"position\": [98.5, 0]"},
        {"Light Off 0", "\"position\": [-300, -100]"},
        {"Line 20", "\"picture\": \"Images/line20\""},
        {"Line 1", "\"color\": [1, 1, 1, 0.3]"},
        {"CreditNumber", "\"text\": \"1,000\""},
        {"Spin Button", "\"position\": [240, -400]"},
        {"Panel 2", "\"mask\": [170, 260]"},
    };
    for (const auto& w : wants) {
        const size_t at = json.find(std::string("\"name\": \"") + w.name + "\"");
        ASSERT_NE(at, std::string::npos) << w.name;
        // Each element takes one line of the dump, so the fragment is sought only up to the line's
        // end; otherwise a later element could supply it. On a last line without a break, substr
        // stops at the end of the text.
        const size_t lineEnd = json.find('\n', at);
        EXPECT_NE(json.substr(at, lineEnd - at).find(w.fragment), std::string::npos) << w.name << ": " << w.fragment;
    }
}

// The counters' captions are read whole: each lies inside the machine's frame (its rim is 20
// units wide on a 640-unit machine), and no caption runs into its neighbour, on the design
// screen, phones in either orientation and a desktop.
TEST(MainScreenCaptions, StayInsideTheMachinesFrameAndApartAtEverySupportedSize) {
    // The height 1080 * 360 / 800 is whole-number arithmetic and comes to exactly 486.
    const ScreenInfo screens[] = {
        {640, 1136, 0, 0, 640, 1136, 0},          {1080, 2400, 0, 0, 1080, 2280, 420},
        {1170, 2532, 0, 0, 1170, 2532, 480},      {2532, 1170, 0, 0, 2532, 1170, 480},
        {1080, 1080 * 360 / 800, 0, 0, 1080, 1080 * 360 / 800, 480}, {1600, 900, 0, 0, 1600, 900, 160},
        {1536, 2048, 0, 0, 1536, 2048, 264},
    };
    // Half of the 640-unit machine less its rim: 320 − 20 = 300, measured from the centre.
    constexpr float kFrameInner = 300;
    auto& text = engine::TextEngine::Get();
    for (const ScreenInfo& screen : screens) {
        SCOPED_TRACE(std::to_string(int(screen.width)) + "x" + std::to_string(int(screen.height)));
        platform::MemorySettingsStore store;
        SecurityPlayerPrefs::SetStore(&store);
        GameHost host(1, *platform::ParseIsoUtc("2026-12-23T09:00:00Z"), screen);
        host.Start();
        auto* machine = host.root()->Find("Machine");
        ASSERT_NE(machine, nullptr);
        // The machine is drawn at different sizes, so the frame and the gap are multiplied by its
        // scale before world measures are compared with them.
        const float scale = machine->WorldScale().x;
        struct Extent { std::string name; float left, right; };
        std::vector<Extent> extents;
        // Listed from left to right; the neighbour check below relies on this order.
        for (const char* name : {"CreditLabel", "Win Label", "Line Label", "Bet Label"}) {
            auto* caption = host.root()->Find(name);
            ASSERT_NE(caption, nullptr) << name;
            const float width = text.Measure(*caption->label, 1).x * caption->WorldScale().x;
            // Taken from the machine's centre, since a notch can move the machine away from the
            // middle of the screen.
            const float centre = caption->WorldPosition().x - machine->WorldPosition().x;
            extents.push_back({name, centre - width / 2, centre + width / 2});
            EXPECT_GE(extents.back().left, -kFrameInner * scale) << name;
            EXPECT_LE(extents.back().right, kFrameInner * scale) << name;
        }
        // Starts at 1 to compare each caption with the one on its left. Between them more than 6
        // machine units must stay free, so captions that merely touch fail as well.
        for (size_t i = 1; i < extents.size(); ++i)
            EXPECT_LT(extents[i - 1].right + 6 * scale, extents[i].left) << extents[i - 1].name << " / " << extents[i].name;
        // This round's store ends with the round, so it is taken away first.
        SecurityPlayerPrefs::SetStore(nullptr);
    }
}
