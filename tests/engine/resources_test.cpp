// Resources by name (pictures, slices, fonts, sounds) and the audio players built on them.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/BuildSettings.h"
#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/Resources.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Checks name-based lookup of resources and the players built on top of it, mostly against small
// files written into a temporary folder. The fixture points the resource root at that folder and
// collects log lines, so a test can check both the answer and how often a problem was reported.
// The sound fixture adds a silent device and a clock that the test moves by hand, so playing times
// are checked without waiting. Root, log sink, audio clock and play history are shared by the
// whole process, which is why the fixtures put them back. A few tests use the default root
// instead, to check that the game's real pictures, fonts and sounds are in place.
void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// The attributes go in verbatim, so a case can choose its own quotes and separators. The XML
// comment ahead of the root holds text that starts like the root tag: a search for the first
// "<svg" would stop there and miss the size.
std::string Svg(const std::string& rootAttributes) {
    return "<?xml version=\"1.0\"?>\n<!-- a comment mentioning <svgfoo> -->\n<svg xmlns=\"http://www.w3.org/2000/svg\" " +
           rootAttributes + "><rect width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>\n";
}

// Mono 16-bit PCM of the given length, silent.
void WriteWav(const fs::path& p, int sampleRate, double seconds) {
    // Two bytes a sample: 8000 Hz for 0.5 s gives 4000 samples and 8000 bytes. The cast drops a
    // fraction of a sample, so pick lengths that come out whole when the exact length is compared.
    const uint32_t dataBytes = uint32_t(sampleRate * seconds) * 2;
    std::string w;
    // WAV numbers are little-endian. Shifting the bytes out one by one gives that order whatever
    // the machine's own is.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w += char((v >> (8 * i)) & 0xFF); };
    auto u16 = [&](uint16_t v) { w += char(v & 0xFF); w += char(v >> 8); };
    w += "RIFF"; u32(36 + 4 + 8 + 2 + dataBytes); w += "WAVE";
    // The fields in order: a 16-byte body, format 1 (PCM), one channel, the sample rate, bytes per
    // second (rate times 2), bytes per frame (2) and bits per sample (16).
    w += "fmt "; u32(16); u16(1); u16(1); u32(uint32_t(sampleRate)); u32(uint32_t(sampleRate) * 2); u16(2); u16(16);
    // The body has an even length, so the data chunk follows directly; RIFF would want a pad byte
    // after an odd one.
    w += "LIST"; u32(2); w += "ab";  // a chunk to step over
    w += "data"; u32(dataBytes); w.append(dataBytes, '\0');
    WriteFile(p, w);
}

// Points the resource folder at a temporary one for the test, and counts log lines.
class ResourceFolder : public ::testing::Test {
protected:
    // The sink holds a pointer to this fixture, so it must not outlive the test; TearDown removes
    // it.
    void SetUp() override {
        Resources::SetRoot(dir.path());
        SetLogSink([this](engine::LogLevel, const std::string& line) { log.push_back(line); });
    }
    // Runs before the members are destroyed, so neither the sink nor the root is left pointing at
    // a log or a folder that is gone. An empty root means the default lookup again.
    void TearDown() override {
        SetLogSink(nullptr);
        Resources::SetRoot({});
    }
    // Counts lines, not occurrences: a line that names the text twice adds one.
    size_t LogLinesMentioning(const std::string& s) const {
        size_t n = 0;
        for (auto& l : log) n += l.find(s) != std::string::npos;
        return n;
    }
    testsupport::TempDir dir;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(ResourceFolder, NaturalSizeComesFromTheSvgHeader) {
    struct Case { const char* name; std::string attributes; Vec2 expected; };
    // A point is 1/72 inch and a pixel 1/96, so 72pt by 36pt is 96 by 48. A width alone takes its
    // height from the viewBox's proportions: 100 * 50 / 200 = 25. Percentages have nothing to be a
    // share of here, so the viewBox decides. Without any size the result is zero, not a guess.
    const Case cases[] = {
        {"plain", "width=\"150\" height=\"85\" viewBox=\"0 0 300 170\"", {150, 85}},
        {"px", "width='64px' height='32px'", {64, 32}},
        {"points", "width=\"72pt\" height=\"36pt\"", {96, 48}},
        {"viewbox_only", "viewBox=\"0,0,640,1136\"", {640, 1136}},
        {"width_and_viewbox", "width=\"100\" viewBox=\"0 0 200 50\"", {100, 25}},
        {"percent_falls_back_to_viewbox", "width=\"100%\" height=\"100%\" viewBox=\"0 0 30 40\"", {30, 40}},
        {"no_size_at_all", "id=\"x\"", {0, 0}},
    };
    for (const auto& c : cases) WriteFile(dir.path() / "Images" / (std::string(c.name) + ".svg"), Svg(c.attributes));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Resources::NaturalSize(std::string("Images/") + c.name), c.expected);
    }
}

TEST_F(ResourceFolder, PngPicturesAreFoundWhenThereIsNoSvg) {
    // Unequal sides, so that a swapped width and height would show.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 7, 5, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    fs::create_directories(dir.path() / "Images");
    ASSERT_EQ(IMG_SavePNG(s, (dir.path() / "Images" / "photo.png").string().c_str()), 0);
    SDL_FreeSurface(s);
    WriteFile(dir.path() / "Images" / "both.svg", Svg("width=\"3\" height=\"4\""));
    // These bytes can't be decoded as a picture, so the 3 by 4 expected below can only have come
    // from the SVG.
    WriteFile(dir.path() / "Images" / "both.png", "not really a png");

    EXPECT_EQ(Resources::NaturalSize("Images/photo"), Vec2(7, 5));
    EXPECT_EQ(Resources::PicturePath("Images/both")->extension(), ".svg");  // the SVG wins
    EXPECT_EQ(Resources::NaturalSize("Images/both"), Vec2(3, 4));
}

TEST_F(ResourceFolder, MissingPictureHasNoSizeAndIsLoggedOnce) {
    EXPECT_FALSE(Resources::HasPicture("Images/ghost"));
    EXPECT_EQ(Resources::NaturalSize("Images/ghost"), Vec2(0, 0));
    EXPECT_EQ(Resources::NaturalSize("Images/ghost"), Vec2(0, 0));
    EXPECT_EQ(LogLinesMentioning("Images/ghost"), 1u);
    EXPECT_FALSE(Resources::PicturePath("").has_value());  // "no picture" is not a missing one
    // Counts the whole log: neither HasPicture, nor the second size query, nor the empty name
    // added a line to the single one about the ghost.
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(ResourceFolder, ListPicturesSortsNumbersByValue) {
    // Written out of order and mixed with near misses: no number, a longer word before the
    // underscore, an extension that is no picture, another prefix. SVG and PNG files count alike.
    for (const char* f : {"machine_10.svg", "machine_2.svg", "machine_1.svg", "machine_9.png", "machine.svg",
                          "machinery_1.svg", "machine_3.txt", "other_1.svg"})
        WriteFile(dir.path() / "Images" / f, Svg("width=\"1\" height=\"1\""));
    // The names keep their folder and lose their extension, so they can be passed straight back to
    // the picture functions. In plain text order 10 would come before 2.
    const std::vector<std::string> expected = {"Images/machine_1", "Images/machine_2", "Images/machine_9",
                                               "Images/machine_10"};
    EXPECT_EQ(Resources::ListPictures("Images/machine_"), expected);
    EXPECT_TRUE(Resources::ListPictures("Images/nothing_").empty());
    // A folder that does not exist gives an empty list, as a prefix without matches does.
    EXPECT_TRUE(Resources::ListPictures("NoSuchFolder/x").empty());
}

TEST(NaturalOrder, DigitRunsCompareByValue) {
    struct Case { const char* a; const char* b; bool less; };
    // The first differing run decides: in a2b10 against a10b2, 2 < 10 settles it and the later
    // numbers don't matter. Runs of equal value put the one without leading zeros first, so a7 and
    // a007 still have a fixed order. Equal names are not less than each other, which std::sort
    // requires of its comparison.
    const Case cases[] = {
        {"a2", "a10", true},  {"a10", "a2", false}, {"a2b10", "a10b2", true}, {"line09", "line10", true},
        {"x", "x1", true},    {"x1", "x", false},   {"b", "a", false},        {"a", "a", false},
        {"a007", "a7", false}, {"a7", "a007", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " < " + c.b);
        EXPECT_EQ(Resources::NaturalLess(c.a, c.b), c.less);
    }
}

TEST_F(ResourceFolder, SliceBordersComeFromTheTable) {
    WriteFile(dir.path() / "Images" / "slices.txt",
              "# name left right top bottom\n"
              "popup 40 40 40 40\n"
              "bt_blue 26 24 20 22   # trailing comment\n"
              "broken 1 2\n"
              "\n");
    EXPECT_EQ(Resources::Slice("Images/popup"), (SliceBorder{40, 40, 40, 40}));
    EXPECT_EQ(Resources::Slice("Images/bt_blue"), (SliceBorder{26, 24, 20, 22}));
    // A row with too few numbers gives no borders at all, not the two it has.
    EXPECT_TRUE(Resources::Slice("Images/broken").IsZero());
    EXPECT_TRUE(Resources::Slice("Images/unlisted").IsZero());
    // The header comment counts as a line, which makes the broken row the fourth. Four lookups
    // still report it once.
    EXPECT_EQ(LogLinesMentioning("slices.txt line 4"), 1u);
}

TEST(GamePictures, EverySlicedPictureExistsAndItsBordersFitIt) {
    // A plain TEST without the fixture, so it asks for the default root itself to reach the game's
    // own pictures.
    Resources::SetRoot({});
    std::ifstream in(Resources::Root() / "Images" / "slices.txt");
    ASSERT_TRUE(in) << "Images/slices.txt is missing";
    std::string line;
    int entries = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::string name;
        // Takes only the name, which also skips lines of nothing but blanks. The borders come
        // through Slice, so the game's own parsing is what gets checked.
        if (!(f >> name)) continue;
        ++entries;
        const std::string picture = "Images/" + name;
        SCOPED_TRACE(picture);
        const SliceBorder b = Resources::Slice(picture);
        const Vec2 size = Resources::NaturalSize(picture);
        ASSERT_GT(size.x, 0);
        // A listed row that could not be parsed gives zero borders and fails here.
        EXPECT_FALSE(b.IsZero());
        // Strictly less, so at least some of the middle is left to stretch between the borders.
        EXPECT_LT(b.left + b.right, size.x);
        EXPECT_LT(b.top + b.bottom, size.y);
    }
    // Without this an empty table would pass, the loop having checked nothing.
    EXPECT_GT(entries, 0);
}

TEST(FontTable, TheGamesFontNamesMapToInstalledFiles) {
    Resources::SetRoot({});
    struct Case { const char* name; const char* file; };
    // The last row's file shares nothing with its font name, so only a table can lead from one to
    // the other.
    const Case cases[] = {
        {"Fonts/Exo2-Bold", "Exo2-Bold.woff2"},
        {"Fonts/Exo2-ExtraBold", "Exo2-ExtraBold.woff2"},
        {"Fonts/Titania-Regular", "Titania-Regular.woff2"},
        {"Fonts/Digital-7MonoA", "DSEG7Classic-Bold.ttf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = Resources::FontPath(c.name);
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(path->filename(), c.file);
        EXPECT_TRUE(fs::is_regular_file(*path));
    }
    EXPECT_EQ(Resources::FallbackFontPath().filename(), "DejaVuSans.ttf");
    EXPECT_TRUE(fs::is_regular_file(Resources::FallbackFontPath()));
}

TEST_F(ResourceFolder, FontsOutsideTheTableAreLookedUpInTheFolder) {
    // The content is no font: the lookup goes by file name and does not need a readable one.
    WriteFile(dir.path() / "Fonts" / "Extra.ttf", "x");
    EXPECT_EQ(Resources::FontPath("Fonts/Extra")->filename(), "Extra.ttf");
    EXPECT_FALSE(Resources::FontPath("Fonts/Unknown").has_value());
    EXPECT_FALSE(Resources::FontPath("").has_value());
}

TEST_F(ResourceFolder, RootCanBeChosenAtRunTime) {
    EXPECT_EQ(Resources::Root(), dir.path());
    testsupport::TempDir other;
    WriteFile(other.path() / "Images" / "only_here.svg", Svg("width=\"5\" height=\"6\""));
    // SetUp has chosen a root outright; only after the empty SetRoot below does the variable
    // decide.
    setenv("VORTALUX_RESOURCES", other.str().c_str(), 1);
    Resources::SetRoot({});  // back to the environment's folder
    EXPECT_EQ(Resources::NaturalSize("Images/only_here"), Vec2(5, 6));
    // The variable belongs to the whole process. Left set, it would send later tests that use the
    // default root to a folder deleted with this test.
    unsetenv("VORTALUX_RESOURCES");
    Resources::SetRoot({});
    EXPECT_TRUE(fs::equivalent(Resources::Root(), fs::path(VORTALUX_SOURCE_DIR) / "resources"));
}

// Where a program finds its resources: installed, moved with its tree, in its build folder,
// copied somewhere alone. Each row names the folders that hold resources (an Images/ folder);
// a program that finds none is told so (nullopt), never handed a folder without pictures.
TEST(ResourceRoot, EachProgramFindsTheFolderThatBelongsToIt) {
    testsupport::TempDir dir;
    const fs::path prefix = dir.path() / "usr", moved = dir.path() / "opt" / "game", build = dir.path() / "build",
                   source = dir.path() / "checkout" / "resources", elsewhere = dir.path() / "bin-copy";
    const fs::path installed = prefix / "share" / "vortalux", movedShare = moved / "share" / "vortalux";
    const fs::path nothing = dir.path() / "none";
    for (const fs::path& p : {installed, movedShare, source}) fs::create_directories(p / "Images");
    for (const fs::path& p : {prefix / "games", moved / "games", build, elsewhere}) fs::create_directories(p);
    // The build folder's link to its checkout, as CMake makes it.
    fs::create_directory_symlink(source, build / Resources::BUILD_FOLDER_LINK);
    // programFolder is where the program lies, installFolder the path it was installed to;
    // expected is nullopt when neither leads to pictures. The rows fix the order: what lies beside
    // the program, by its share folder or its build link, comes before the install folder.
    struct Row {
        const char* what;
        fs::path programFolder;
        fs::path installFolder;
        std::optional<fs::path> expected;
    } rows[] = {
        {"installed", prefix / "games", installed, installed},
        {"installed tree moved", moved / "games", installed, movedShare},
        {"build folder, with an older version installed", build, installed, source},
        {"build folder, nothing installed", build, nothing, source},
        {"program copied alone", elsewhere, installed, installed},
        {"program copied alone, nothing installed", elsewhere, nothing, std::nullopt},
        {"folder unknown", fs::path(), installed, installed},
        {"folder unknown, nothing installed", fs::path(), nothing, std::nullopt},
    };
    for (const Row& row : rows) {
        const auto found = Resources::FindRoot(row.programFolder, row.installFolder);
        // Stops the test on a mismatch, so expected certainly holds a value where it is
        // dereferenced below.
        ASSERT_EQ(found.has_value(), row.expected.has_value()) << row.what;
        if (found) {
            // Compares the folders themselves, not their spelling: the build folder's answer may
            // be a path through the link.
            EXPECT_TRUE(fs::equivalent(*found, *row.expected)) << row.what;
        }
    }
    // A share/vortalux without pictures is not a resource folder.
    fs::remove_all(movedShare / "Images");
    // The moved tree still has its share/vortalux, only without Images, and the search goes on to
    // the install folder.
    EXPECT_EQ(Resources::FindRoot(moved / "games", installed), installed);
    EXPECT_FALSE(Resources::FindRoot(moved / "games", nothing).has_value());
    // The message of a program that found nothing names where it looked.
    EXPECT_EQ(Resources::WhereLooked(moved / "games", nothing),
              (moved / "share" / "vortalux").string() + ", " + nothing.string());
}

TEST(ResourceRoot, TheTestProgramOfTheBuildFolderPlaysTheCheckoutsResources) {
    EXPECT_FALSE(Resources::ProgramFolder().empty());
    // Relies on the program running from its build folder, where the link leads to the checkout.
    const auto found = Resources::FindRoot(Resources::ProgramFolder());
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(fs::equivalent(*found, fs::path(VORTALUX_SOURCE_DIR) / "resources"));
}

// ---- sounds ----

class SilentAudio : public ResourceFolder {
protected:
    // The base comes first, for the root and the log sink. The history is cleared because it is
    // shared and may hold plays from an earlier test.
    void SetUp() override {
        ResourceFolder::SetUp();
        Audio::OpenSilent("tests");
        Audio::SetClock([this] { return now; });
        Audio::ClearHistory();
    }
    // The clock reads this fixture's member, so it is removed while the fixture still exists; the
    // base is torn down last.
    void TearDown() override {
        Audio::SetClock(nullptr);
        Audio::ClearHistory();
        ResourceFolder::TearDown();
    }
    std::vector<std::string> Played() const {
        std::vector<std::string> out;
        for (auto& r : Audio::History()) out.push_back(r.clip);
        return out;
    }
    // The time in seconds that the audio code sees. It moves only when a test sets it.
    double now = 0;
};

TEST_F(SilentAudio, ClipsAreFoundByNameWithTheirLength) {
    WriteWav(dir.path() / "Sounds" / "tone_a.wav", 8000, 0.25);
    const AudioClipPtr clip = AudioClip::Load("Sounds/tone_a");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "Sounds/tone_a");
    // 2000 samples at 8000 Hz. The length must come from the data chunk alone, with the extra
    // chunk before it left out.
    EXPECT_DOUBLE_EQ(clip->length(), 0.25);
    EXPECT_EQ(AudioClip::Load("Sounds/tone_a"), clip);  // one clip per name
    EXPECT_EQ(AudioClip::Load("Sounds/none_such"), nullptr);
    EXPECT_EQ(LogLinesMentioning("Sounds/none_such"), 1u);
}

TEST_F(SilentAudio, PlayingIsRecordedAndLastsTheClipsLength) {
    WriteWav(dir.path() / "Sounds" / "tone_b.wav", 8000, 0.5);
    AudioPlayer player;
    player.clip = AudioClip::Load("Sounds/tone_b");
    now = 10;
    player.Play();
    EXPECT_TRUE(player.isPlaying());
    // Started at 10 with a length of 0.5, the clip ends at 10.5. The probes sit just to either
    // side, so rounding at the exact end can't matter.
    now = 10.49;
    EXPECT_TRUE(player.isPlaying());
    now = 10.51;
    EXPECT_FALSE(player.isPlaying());
    ASSERT_EQ(Audio::History().size(), 1u);
    EXPECT_EQ(Audio::History()[0].clip, "Sounds/tone_b");
    EXPECT_DOUBLE_EQ(Audio::History()[0].time, 10);
    EXPECT_FALSE(Audio::History()[0].oneShot);

    player.loop = true;
    player.Play();
    now = 100;
    EXPECT_TRUE(player.isPlaying());  // a loop plays until stopped
    player.Stop();
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(SilentAudio, OneShotsPlayOverThePlayersOwnClip) {
    WriteWav(dir.path() / "Sounds" / "tone_c.wav", 8000, 1.0);
    WriteWav(dir.path() / "Sounds" / "tone_d.wav", 8000, 1.0);
    AudioPlayer player;
    player.volume = 0.5f;
    player.PlayOneShot(AudioClip::Load("Sounds/tone_c"), 0.5f);
    // isPlaying speaks of the player's own clip, so a one-shot alone leaves it false.
    EXPECT_FALSE(player.isPlaying());
    player.clip = AudioClip::Load("Sounds/tone_d");
    player.Play();
    player.PlayOneShot(AudioClip::Load("Sounds/tone_c"));
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(Played(), (std::vector<std::string>{"Sounds/tone_c", "Sounds/tone_d", "Sounds/tone_c"}));
    EXPECT_TRUE(Audio::History()[0].oneShot);
    // A one-shot's volume is the player's times its own: 0.5 * 0.5 = 0.25. The later one passes
    // none and keeps the player's 0.5.
    EXPECT_FLOAT_EQ(Audio::History()[0].volume, 0.25f);
    EXPECT_FLOAT_EQ(Audio::History()[2].volume, 0.5f);
}

TEST_F(SilentAudio, DelayedPlayStartsWhenItsTimeHasCome) {
    WriteWav(dir.path() / "Sounds" / "tone_e.wav", 8000, 1.0);
    AudioPlayer player;
    player.clip = AudioClip::Load("Sounds/tone_e");
    now = 5;
    player.PlayDelayed(0.1);
    now = 5.05;
    Audio::Update();
    // A delayed play enters the history when it starts, not when it is asked for.
    EXPECT_TRUE(Audio::History().empty());
    EXPECT_FALSE(player.isPlaying());
    // Exactly the due time, 5 + 0.1: a play starts at its time, not only after it.
    now = 5.1;
    Audio::Update();
    ASSERT_EQ(Audio::History().size(), 1u);
    EXPECT_DOUBLE_EQ(Audio::History()[0].time, 5.1);
    EXPECT_TRUE(player.isPlaying());

    // Stop cancels one still pending.
    player.PlayDelayed(0.1);
    player.Stop();
    // Well past the 5.2 at which the cancelled play was due, so a second entry would have appeared
    // by now.
    now = 6;
    Audio::Update();
    EXPECT_EQ(Audio::History().size(), 1u);
}

TEST_F(SilentAudio, MissingClipsPlayNothingAndHistoryIsBounded) {
    AudioPlayer player;
    player.Play();
    player.PlayDelayed(0.5);
    player.PlayOneShot(nullptr);
    // Past the half second of the delayed play, which must come to nothing as there is no clip.
    now = 1;
    Audio::Update();
    EXPECT_TRUE(Audio::History().empty());
    EXPECT_FALSE(player.isPlaying());

    WriteWav(dir.path() / "Sounds" / "tone_f.wav", 8000, 0.01);
    const AudioClipPtr clip = AudioClip::Load("Sounds/tone_f");
    // Ten more than the history holds, so the limit is really passed.
    for (size_t i = 0; i < Audio::kHistorySize + 10; ++i) player.PlayOneShot(clip);
    EXPECT_EQ(Audio::History().size(), Audio::kHistorySize);
}

TEST(GameSounds, EveryClipTheGameNamesIsThere) {
    Resources::SetRoot({});
    for (const char* name : {"Sounds/button", "Sounds/stop", "Sounds/win", "Sounds/freegames", "Sounds/credit",
                             "Sounds/reel_0", "Sounds/reel_1", "Sounds/reel_2", "Sounds/reel_3"}) {
        SCOPED_TRACE(name);
        const AudioClipPtr clip = AudioClip::Load(name);
        ASSERT_NE(clip, nullptr);
        // A file that loads but holds no sound would fail here.
        EXPECT_GT(clip->length(), 0.0);
    }
}
