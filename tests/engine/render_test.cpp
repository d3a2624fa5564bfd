// Drawing element trees into a headless display and reading the pixels back.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/BuildSettings.h"
#include "engine/Display.h"
#include "engine/Log.h"
#include "engine/RenderTiles.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/SceneDump.h"
#include "engine/Text.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// One pixel as read back, channels from 0 to 255 in the order red, green, blue, alpha that Pixel
// takes from the buffer.
struct RGBA {
    int r = 0, g = 0, b = 0, a = 0;
};

// Compares channel by channel, with the tolerance included: for a target of 128 and a tolerance of
// 3, 125 to 131 pass. Alpha is left out, so a pixel of the right colour passes whatever its alpha
// is. The default of 12 forgives rasterising and smoothing; tests of exact colours pass a smaller
// number.
bool Near(RGBA p, int r, int g, int b, int tol = 12) {
    return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}

std::string Show(RGBA p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

// Pixels matching a test, in world units (the fixture shows 200 × 200 units on 200 × 200 px).
struct Ink {
    // The bounds start inverted, at plus and minus 1e9, so that the first matching pixel sets all
    // four. With a count of zero they stay that way, and a comparison such as minX >= -80 would
    // pass on an empty picture, so check the count first.
    int count = 0;
    float cx = 0, cy = 0;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
};

class HeadlessDrawing : public ::testing::Test {
protected:
    // Used as an integer and halved in At and Find, so it has to stay even for the origin to fall
    // exactly between the two middle pixels. Many expected coordinates in the tests also rely on
    // the value 200.
    static constexpr int kPx = 200;

    void SetUp() override {
        const auto images = dir.path() / "Images";
        fs::create_directories(images);
        WriteSvg("white", 10, 10, "<rect width='10' height='10' fill='#ffffff'/>");
        WriteSvg("green", 10, 10, "<rect width='10' height='10' fill='#00ff00'/>");
        WriteSvg("red", 10, 10, "<rect width='10' height='10' fill='#ff0000'/>");
        // Blue border 10 wide around a white middle.
        WriteSvg("frame", 60, 60, "<rect width='60' height='60' fill='#0000ff'/>"
                                  "<rect x='10' y='10' width='40' height='40' fill='#ffffff'/>");
        // Left half red, right half green.
        WriteSvg("halves", 40, 20, "<rect width='20' height='20' fill='#ff0000'/>"
                                   "<rect x='20' width='20' height='20' fill='#00ff00'/>");
        // Four one-unit columns: red, green, red, green.
        WriteSvg("stripes", 4, 1, "<rect width='1' height='1' fill='#ff0000'/><rect x='1' width='1' height='1' fill='#00ff00'/>"
                                  "<rect x='2' width='1' height='1' fill='#ff0000'/><rect x='3' width='1' height='1' fill='#00ff00'/>");
        WriteSvg("solid", 30, 30, "<rect width='30' height='30' fill='#ffffff'/>");
        std::ofstream(images / "slices.txt") << "frame 10 10 10 10\nsolid 10 10 10 10\n";
        fs::create_directory_symlink((fs::path(VORTALUX_SOURCE_DIR) / "resources") / "Fonts", dir.path() / "Fonts");
        Resources::SetRoot(dir.path());
        SetLogSink([this](engine::LogLevel, const std::string& line) { log.push_back(line); });
        display = Display::OpenHeadless(kPx, kPx);
        ASSERT_NE(display, nullptr);
        renderer = std::make_unique<Renderer>(*display);
    }
    void TearDown() override {
        renderer.reset();
        display.reset();
        SetLogSink(nullptr);
        Resources::SetRoot({});
    }

    // Width, height and view box agree, so one unit in the body is one unit of the picture's
    // natural size. The stream is a temporary that closes at the end of the statement, so the file
    // is complete when this returns and can be drawn at once.
    void WriteSvg(const std::string& name, int w, int h, const std::string& body) {
        std::ofstream(dir.path() / "Images" / (name + ".svg"))
            << "<svg xmlns='http://www.w3.org/2000/svg' width='" << w << "' height='" << h << "' viewBox='0 0 " << w
            << " " << h << "'>" << body << "</svg>";
    }

    // Tests pass in temporaries and go on using the returned raw pointer, so that pointer relies
    // on the tree keeping the element. Without a parent the element lands directly under the
    // scene's root, and its position is then a world position.
    Element* Add(const ElementPtr& e, Element* parent = nullptr) {
        (parent ? parent : scene.root())->AddChild(e);
        return e.get();
    }
    // The position is the centre of the picture, not a corner: size {100, 100} at the origin
    // covers −50 to 50 both ways. The picture's path doubles as the element's name, and an empty
    // path gives a plain rectangle in the given colour.
    static ElementPtr MakeImage(const std::string& picture, Vec2 size, Vec2 pos = {}, Color color = Color::White(),
                                ImageMode mode = ImageMode::Simple) {
        auto e = Element::Create(picture);
        auto& img = e->image.emplace();
        img.picture = picture;
        img.size = size;
        img.color = color;
        img.mode = mode;
        e->position = pos;
        return e;
    }
    // The best-fit maximum is set to the font size as well, so a test that switches best fit on
    // later starts from the size it asked for, and a smaller fitted size can only come from
    // shrinking. A test that changes the font size has to change both.
    static ElementPtr MakeLabel(const std::string& text, int size, Vec2 box, Color color = Color::White(),
                                const std::string& font = "Fonts/Exo2-Bold") {
        auto e = Element::Create("label");
        auto& l = e->label.emplace();
        l.font = font;
        l.text = text;
        l.fontSize = size;
        l.bestFitMax = size;
        l.size = box;
        l.color = color;
        return e;
    }

    // Spreads the given world size over the 200 × 200 pixels and copies the result into the pixels
    // member, replacing the frame before it. At and Find assume one unit per pixel, so tests that
    // pass another world size look at Pixel instead. A failed assertion in here leaves only this
    // helper: the test is marked as failed but its body goes on.
    void Draw(Vec2 world = {kPx, kPx}) {
        renderer->Draw(*scene.root(), world);
        PixelSize size;
        ASSERT_TRUE(display->ReadPixels(pixels, size));
        ASSERT_EQ(size, (PixelSize{kPx, kPx}));
    }
    // The rows are packed without padding, four bytes per pixel, row 0 at the top. Column 128 of
    // row 28 starts at byte (28 × 200 + 128) × 4 = 22912. There is no range check here; At clamps
    // before it calls.
    RGBA Pixel(int col, int row) const {
        const size_t i = (size_t(row) * kPx + size_t(col)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    // The pixel under a world point (200 units across).
    RGBA At(float x, float y) const {
        // Flooring picks the pixel that contains the point, and y is flipped: (−85, 0) is column
        // 15 of row 100, and (0, 85) is column 100 of row 15. Points on or past the rim are
        // clamped, so x = 100 reads column 199 instead of running out of the buffer.
        const int col = std::clamp(int(std::floor(x + kPx / 2)), 0, kPx - 1);
        const int row = std::clamp(int(std::floor(kPx / 2 - y)), 0, kPx - 1);
        return Pixel(col, row);
    }
    // Gathers the count, the bounds and the centre of all pixels that pass the test. Each pixel
    // counts as a point at its middle, so column 0 lies at x = −99.5 and row 0 at y = 99.5, and
    // bounds of drawn ink come out half a unit inside its true edge.
    Ink Find(const std::function<bool(RGBA)>& test) const {
        Ink ink;
        for (int row = 0; row < kPx; ++row)
            for (int col = 0; col < kPx; ++col) {
                if (!test(Pixel(col, row))) continue;
                const float x = float(col) + 0.5f - kPx / 2, y = kPx / 2 - float(row) - 0.5f;
                ++ink.count;
                ink.cx += x;
                ink.cy += y;
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
        // Until here cx and cy are sums. They are divided only when something matched, which
        // leaves the centre at zero instead of not-a-number for an empty result.
        if (ink.count) {
            ink.cx /= float(ink.count);
            ink.cy /= float(ink.count);
        }
        return ink;
    }
    // Asks for a sum above 40 so that the faintest smoothed edge pixels do not widen the bounds
    // Find reports: (13, 13, 13) adds up to 39 and is ignored, (14, 14, 14) adds up to 42 and
    // counts.
    static bool NotBlack(RGBA p) { return p.r + p.g + p.b > 40; }

    // Declared before the other members so that it is destroyed after them; what they may still
    // use stays in place until the end.
    testsupport::TempDir dir;
    Scene scene;
    std::unique_ptr<Display> display;
    std::unique_ptr<Renderer> renderer;
    std::vector<uint8_t> pixels;
    std::vector<std::string> log;
};

}  // namespace

// A white picture shows the tint itself: each channel ends as tint × alpha × 255 over the black
// background. Green at alpha 0.5 gives 127.5, expected as 128, and alpha 0 leaves the background.
// The same element is drawn with each colour in turn, so a colour kept from the draw before would
// show as well.
TEST_F(HeadlessDrawing, TintAndAlphaModulateThePicture) {
    struct Case { Color color; int r, g, b; };
    const Case cases[] = {
        {{1, 1, 1, 1}, 255, 255, 255},
        {{1, 0, 0, 1}, 255, 0, 0},
        {{0, 1, 0, 0.5f}, 0, 128, 0},
        {{0.5f, 0.5f, 1, 1}, 128, 128, 255},
        {{1, 1, 1, 0}, 0, 0, 0},
    };
    Element* e = Add(MakeImage("Images/white", {100, 100}));
    for (const auto& c : cases) {
        e->image->color = c.color;
        Draw();
        SCOPED_TRACE(Show(At(0, 0)));
        EXPECT_TRUE(Near(At(0, 0), c.r, c.g, c.b, 3));
        EXPECT_TRUE(Near(At(70, 0), 0, 0, 0, 0));  // outside the picture: background
    }
}

// The point x = −75 separates the two modes at the same size. Sliced, the border ends at −80 and
// the point is white; stretched, it ends at −60 and the point is blue. With scale 2 the sliced
// border is 20 wide and ends at −70. The picture squeezed to 10 × 10 in simple mode has a border
// of only 10 × 10 / 60, about 1.7, so its middle stays white.
TEST_F(HeadlessDrawing, NineSliceKeepsBordersWhileStretchingStretchesThem) {
    // 180 × 60 frame centred: its left edge is at x = −90, top edge at y = 30.
    struct Case { ImageMode mode; Vec2 size; Vec2 scale; float x, y; bool blue; };
    const Case cases[] = {
        {ImageMode::Sliced, {180, 60}, {1, 1}, -85, 0, true},    // inside the 10-unit border
        {ImageMode::Sliced, {180, 60}, {1, 1}, -75, 0, false},   // past it: the middle
        {ImageMode::Sliced, {180, 60}, {1, 1}, 85, 0, true},
        {ImageMode::Sliced, {180, 60}, {1, 1}, 0, 25, true},
        {ImageMode::Sliced, {180, 60}, {1, 1}, 0, 15, false},
        {ImageMode::Simple, {180, 60}, {1, 1}, -75, 0, true},    // stretched ×3: border 30 wide
        {ImageMode::Simple, {180, 60}, {1, 1}, -55, 0, false},
        {ImageMode::Sliced, {90, 30}, {2, 2}, -75, 0, true},     // borders scale with the element
        {ImageMode::Sliced, {90, 30}, {2, 2}, -65, 0, false},
        {ImageMode::Sliced, {10, 10}, {1, 1}, 0, 0, true},       // smaller than its borders: all border
        {ImageMode::Simple, {10, 10}, {1, 1}, 0, 0, false},
    };
    Element* e = Add(MakeImage("Images/frame", {}));
    for (const auto& c : cases) {
        // All three properties are set for each case because one element serves them all; a scale
        // of 2 left standing would move the edges of the cases that follow.
        e->image->mode = c.mode;
        e->image->size = c.size;
        e->scale = c.scale;
        Draw();
        SCOPED_TRACE("case at x=" + std::to_string(c.x) + " size " + std::to_string(c.size.x) + " " + Show(At(c.x, c.y)));
        EXPECT_TRUE(c.blue ? Near(At(c.x, c.y), 0, 0, 255) : Near(At(c.x, c.y), 255, 255, 255));
    }
}

TEST_F(HeadlessDrawing, NineSlicePiecesMeetWithoutSeams) {
    // Odd sizes at odd places, 283 units on 200 pixels: every pixel well inside is covered.
    struct Case { Vec2 pos, size; };
    const Case cases[] = {{{0.37f, 0.61f}, {97.3f, 61.7f}}, {{-13.2f, 7.9f}, {151.1f, 43.3f}}, {{5.5f, 5.5f}, {33.3f, 33.3f}}};
    // The picture is white all over and still has slice borders, so any pixel inside it that is
    // not white must be a gap between two of the nine pieces.
    Element* e = Add(MakeImage("Images/solid", {}, {}, Color::White(), ImageMode::Sliced));
    const float ppu = 200.0f / 283.0f;
    for (const auto& c : cases) {
        e->position = c.pos;
        e->image->size = c.size;
        Draw({283, 283});
        // The edges in pixels, pulled inwards so that partly covered rim pixels do not count. In
        // the first case the left edge is (0.37 − 48.65 + 141.5) × 0.7067 = 65.9, rounded up to 66
        // and moved to 67; the right edge is 134.6, rounded down to 134 and moved to 132. So
        // columns 67 to 132 have to be solid. The rows are worked out the same way with y flipped.
        const int x0 = int(std::ceil((c.pos.x - c.size.x / 2 + 141.5f) * ppu)) + 1;
        const int x1 = int(std::floor((c.pos.x + c.size.x / 2 + 141.5f) * ppu)) - 2;
        const int y0 = int(std::ceil((141.5f - c.pos.y - c.size.y / 2) * ppu)) + 1;
        const int y1 = int(std::floor((141.5f - c.pos.y + c.size.y / 2) * ppu)) - 2;
        int gaps = 0;
        for (int row = y0; row <= y1; ++row)
            for (int col = x0; col <= x1; ++col) gaps += !Near(Pixel(col, row), 255, 255, 255, 2);
        EXPECT_EQ(gaps, 0) << "size " << c.size.x << " x " << c.size.y;
    }
}

// The outer mask spans x from −30 to 30 and the inner one 0 to 60, so only 0 to 30 may show red.
// The red picture sits at −30 inside an element at 30, which centres it on the screen and covers
// all of it; whatever is black within it was cut by a mask. The single mask leaves x from −20 to
// 20 and y from 60 to 80.
TEST_F(HeadlessDrawing, MasksClipChildrenAndNestedMasksIntersect) {
    Element* outer = Add(Element::Create("outer"));
    outer->mask.emplace().size = {60, 60};
    Element* inner = Add(Element::Create("inner"), outer);
    inner->position = {30, 0};
    inner->mask.emplace().size = {60, 60};
    Add(MakeImage("Images/red", {200, 200}, {-30, 0}), inner);       // fills everything, seen through both
    Element* single = Add(Element::Create("single"));
    single->position = {0, 70};
    single->mask.emplace().size = {40, 20};
    Add(MakeImage("Images/green", {200, 200}, {0, 0}), single);
    // Added last on purpose: it shows that the clip area is taken back after the masked elements,
    // since a clip left standing would swallow this corner.
    Add(MakeImage("Images/white", {20, 20}, {85, -85}));  // after the masks: not clipped

    Draw();
    EXPECT_TRUE(Near(At(15, 0), 255, 0, 0)) << Show(At(15, 0));    // inside both masks
    EXPECT_TRUE(Near(At(-15, 0), 0, 0, 0)) << Show(At(-15, 0));    // outer only
    EXPECT_TRUE(Near(At(45, 0), 0, 0, 0)) << Show(At(45, 0));      // inner only
    EXPECT_TRUE(Near(At(0, 45), 0, 0, 0)) << Show(At(0, 45));
    EXPECT_TRUE(Near(At(0, 70), 0, 255, 0));
    EXPECT_TRUE(Near(At(25, 70), 0, 0, 0));
    EXPECT_TRUE(Near(At(0, 85), 0, 0, 0));
    EXPECT_TRUE(Near(At(85, -85), 255, 255, 255));
}

// Three ways of not showing with different reach. An inactive element takes its children with it,
// while a disabled image hides only its own picture: the green child at 40 inside the element at
// 20 still appears at 60.
TEST_F(HeadlessDrawing, InactiveDestroyedAndDisabledAreNotDrawn) {
    Element* hiddenParent = Add(Element::Create("hidden"));
    hiddenParent->SetActive(false);
    Add(MakeImage("Images/white", {20, 20}, {-60, 0}), hiddenParent);
    Element* destroyed = Add(MakeImage("Images/white", {20, 20}, {-20, 0}));
    destroyed->Destroy();  // without a scene loop it stays in the tree, flagged
    Element* disabled = Add(MakeImage("Images/white", {20, 20}, {20, 0}));
    disabled->image->enabled = false;
    Add(MakeImage("Images/green", {10, 10}, {40, 0}), disabled);  // its children still draw

    Draw();
    EXPECT_TRUE(Near(At(-60, 0), 0, 0, 0));
    EXPECT_TRUE(Near(At(-20, 0), 0, 0, 0));
    EXPECT_TRUE(Near(At(20, 0), 0, 0, 0));
    EXPECT_TRUE(Near(At(60, 0), 0, 255, 0));

    // Nothing else changes between the two frames, so the square has to come back through the flag
    // alone.
    hiddenParent->SetActive(true);
    Draw();
    EXPECT_TRUE(Near(At(-60, 0), 255, 255, 255));
}

// The missing file and the empty name both fall back to a filled rectangle with size, position,
// colour and rotation intact. The turned bar covers x from −75 to −65 and y from −50 to 50. The
// probe at (−50, 0) is black only if the rotation was applied, because the bar lying flat would
// reach from −120 to −20.
TEST_F(HeadlessDrawing, MissingPictureIsAPlainRectangleOfItsColour) {
    Add(MakeImage("Images/not_drawn_yet", {50, 30}, {}, {0, 0, 1, 1}));
    Add(MakeImage("", {20, 20}, {70, 70}, {1, 1, 0, 1}));  // no picture at all
    Element* turned = Add(MakeImage("", {100, 10}, {-70, 0}, {0, 1, 0, 1}));
    turned->rotation = 90;
    // Drawn twice so that the log check below means something: the missing picture is reported
    // once, not once per frame. The statistics add up over frames, so three rectangles drawn twice
    // give 6.
    Draw();
    Draw();
    EXPECT_TRUE(Near(At(-70, 40), 0, 255, 0));
    EXPECT_TRUE(Near(At(-70 + 20, 0), 0, 0, 0));
    EXPECT_TRUE(Near(At(0, 0), 0, 0, 255));
    EXPECT_TRUE(Near(At(23, 13), 0, 0, 255));
    EXPECT_TRUE(Near(At(28, 0), 0, 0, 0));
    EXPECT_TRUE(Near(At(70, 70), 255, 255, 0));
    size_t lines = 0;
    for (auto& l : log) lines += l.find("Images/not_drawn_yet") != std::string::npos;
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(renderer->stats().rectangles, 6);
}

// Turned by 90 degrees, the 100 × 20 bar covers x from −10 to 10 and y from −50 to 50, so (0, 40)
// is red and (40, 0) is background. A negative x scale has to swap the halves in place and not
// move or drop the picture.
TEST_F(HeadlessDrawing, RotationAndMirroring) {
    Element* bar = Add(MakeImage("Images/red", {100, 20}));
    bar->rotation = 90;
    Element* halves = Add(MakeImage("Images/halves", {40, 20}, {0, -70}));
    halves->scale = {-1, 1};
    Draw();
    EXPECT_TRUE(Near(At(0, 40), 255, 0, 0));
    EXPECT_TRUE(Near(At(40, 0), 0, 0, 0));
    EXPECT_TRUE(Near(At(-10, -70), 0, 255, 0));  // mirrored: green on the left
    EXPECT_TRUE(Near(At(10, -70), 255, 0, 0));

    // A rotated nine-slice turns as one piece: 180 × 60 stood upright.
    bar->image->picture = "Images/frame";
    // Upright, the frame covers x from −30 to 30 and y from −90 to 90 with borders still 10 wide.
    // Blue is therefore expected from 20 to 30 across and from 80 to 90 up, which is why 25 and 85
    // are blue while 15 and 75 are white.
    bar->image->size = {180, 60};
    bar->image->mode = ImageMode::Sliced;
    halves->SetActive(false);
    Draw();
    EXPECT_TRUE(Near(At(25, 0), 0, 0, 255)) << Show(At(25, 0));
    EXPECT_TRUE(Near(At(15, 0), 255, 255, 255)) << Show(At(15, 0));
    EXPECT_TRUE(Near(At(0, 85), 0, 0, 255)) << Show(At(0, 85));
    EXPECT_TRUE(Near(At(0, 75), 255, 255, 255)) << Show(At(0, 75));
    EXPECT_TRUE(Near(At(40, 0), 0, 0, 0));
}

TEST_F(HeadlessDrawing, DesignUnitsMapToPixelsThroughTheWorldSize) {
    // 400 × 400 units on 200 × 200 pixels: a 100-unit square at (100, 100) covers
    // pixels 125…175 across and 25…75 down.
    Element* parent = Add(Element::Create("parent"));
    // The child sits at the parent's origin, so the parent's scale of 2 changes only its size,
    // from 50 to 100 units. Its left edge is then at 50 units, which is (50 + 200) × 0.5 = pixel
    // 125, and its top edge at 150 units, which is (200 − 150) × 0.5 = pixel 25.
    parent->position = {100, 100};
    parent->scale = {2, 2};
    Add(MakeImage("Images/white", {50, 50}), parent);
    Draw({400, 400});
    EXPECT_TRUE(Near(Pixel(128, 28), 255, 255, 255));
    EXPECT_TRUE(Near(Pixel(172, 72), 255, 255, 255));
    EXPECT_TRUE(Near(Pixel(122, 50), 0, 0, 0));
    EXPECT_TRUE(Near(Pixel(150, 78), 0, 0, 0));
}

TEST_F(HeadlessDrawing, PicturesAreRasterisedAtTheSizeTheyAreDrawn) {
    // The stripes drawn 50 times their size: one-unit columns become 40 pixels wide.
    // Rasterised at that size their edges are sharp; an upscaled small raster would blur them.
    Add(MakeImage("Images/stripes", {160, 40}));
    // Four columns over 160 units make 40 pixels each, so the first change from red to green lies
    // at x = −40. The probes stand one or two pixels from the edges, where a raster of only four
    // pixels scaled up would already show a mixture of both colours.
    Draw();
    EXPECT_TRUE(Near(At(-80 + 1, 0), 255, 0, 0, 8)) << Show(At(-79, 0));
    EXPECT_TRUE(Near(At(-40 - 2, 0), 255, 0, 0, 8)) << Show(At(-42, 0));
    EXPECT_TRUE(Near(At(-40 + 1, 0), 0, 255, 0, 8)) << Show(At(-39, 0));
}

// Guards the cost of animated scaling. The raster counter runs on over all frames, so a repeated
// frame must leave it alone, and twenty slightly different scales may add at most three rasters. A
// raster therefore has to serve a range of sizes, not one exact size.
TEST_F(HeadlessDrawing, RastersAreReusedAcrossNearbyScales) {
    Element* e = Add(MakeImage("Images/frame", {60, 60}));
    Draw();
    const long first = renderer->stats().pictureRasters;
    EXPECT_EQ(first, 1);
    Draw();
    EXPECT_EQ(renderer->stats().pictureRasters, first);
    for (int i = 1; i <= 20; ++i) {  // a pulse from 1.0 to 1.1
        e->scale = {1 + 0.005f * float(i), 1 + 0.005f * float(i)};
        Draw();
    }
    EXPECT_LE(renderer->stats().pictureRasters - first, 3);
}

// The white picture makes the default looks readable straight from the screen: held gives 199 and
// disabled gives 100 in each channel.
TEST_F(HeadlessDrawing, ButtonsShowTheirStatePictures) {
    struct Case { const char* pressedPic; const char* disabledPic; bool pressed; bool interactable; int r, g, b; };
    const Case cases[] = {
        {"", "", false, true, 255, 255, 255},
        {"", "", true, true, 199, 199, 199},                            // default press feedback
        {"", "", false, false, 100, 100, 100},                          // default disabled look
        {"Images/green", "", true, true, 0, 255, 0},
        {"Images/green", "", false, false, 255, 255, 255},              // no disabled picture: normal
        {"", "Images/red", true, true, 255, 255, 255},                  // no pressed picture: normal
        {"", "Images/red", false, false, 255, 0, 0},
        {"Images/green", "Images/red", true, false, 255, 0, 0},         // disabled wins over held
    };
    Element* e = Add(MakeImage("Images/white", {80, 80}));
    e->button.emplace();
    for (const auto& c : cases) {
        // Naming either state picture turns off both default tints. A held button with only a
        // disabled picture stays at 255 instead of dropping to 199, and a disabled one with only a
        // pressed picture stays at 255 instead of 100.
        e->button->pressedPicture = c.pressedPic;
        e->button->disabledPicture = c.disabledPic;
        e->button->isPressed = c.pressed;
        e->button->interactable = c.interactable;
        Draw();
        SCOPED_TRACE(std::string(c.pressedPic) + "|" + c.disabledPic + " pressed " + std::to_string(c.pressed) +
                     " interactable " + std::to_string(c.interactable) + " " + Show(At(0, 0)));
        EXPECT_TRUE(Near(At(0, 0), c.r, c.g, c.b, 4));
    }
}

// The label's own colour is red and the tag overrides it for the first two letters only. The box
// is 160 × 40 centred on y = 20, hence the bounds of −80 to 80 and 0 to 40 for everything that was
// drawn.
TEST_F(HeadlessDrawing, LabelDrawsInsideItsBoxWithRichTextColours) {
    Element* e = Add(MakeLabel("<color=#00ff00ff>GG</color>RR", 30, {160, 40}, {1, 0, 0, 1}));
    e->position = {0, 20};
    Draw();
    // The thresholds keep only clearly coloured pixels. Dim edge pixels, and any where green and
    // red letters mix, belong to neither group and cannot shift the two centres that are compared.
    const Ink green = Find([](RGBA p) { return p.g > 150 && p.r < 80; });
    const Ink red = Find([](RGBA p) { return p.r > 150 && p.g < 80; });
    const Ink all = Find(NotBlack);
    ASSERT_GT(green.count, 30);
    ASSERT_GT(red.count, 30);
    EXPECT_LT(green.cx, red.cx);  // the tagged letters come first
    EXPECT_GE(all.minX, -80);
    EXPECT_LE(all.maxX, 80);
    EXPECT_GE(all.minY, 0);
    EXPECT_LE(all.maxY, 40);
    EXPECT_EQ(Find([](RGBA p) { return p.b > 100; }).count, 0);  // the tags are not drawn as text
}

TEST_F(HeadlessDrawing, CharactersTheFaceLacksComeFromTheFallback) {
    // Exo 2 and the title face have no ★, DSEG has no comma: each is drawn whole, exactly
    // as DejaVu Sans (the face of a label without a known font) draws it.
    struct Case { const char* text; const char* font; int size; int minInk; };
    const Case cases[] = {
        {"★", "Fonts/Exo2-Bold", 40, 200},
        {"★", "Fonts/Exo2-ExtraBold", 40, 200},
        {"★", "Fonts/Titania-Regular", 40, 200},
        {",", "Fonts/Digital-7MonoA", 80, 40},
    };
    Element* e = Add(MakeLabel("", 10, {100, 100}));
    // Draws the current text in the given face and counts its bright pixels. The same count in the
    // named face and in the empty one stands for the same glyph at the same size.
    auto ink = [&](const char* font) {
        e->label->font = font;
        Draw();
        return Find([](RGBA p) { return p.r > 128; }).count;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.font);
        e->label->text = c.text;
        // Both sizes change together, as in MakeLabel. The comma is drawn at 80 because it is a
        // small mark and needs enough pixels for the comparison to say anything.
        e->label->fontSize = e->label->bestFitMax = c.size;
        const int drawn = ink(c.font);
        // Without a least amount of ink, two labels that both drew nothing would pass as equal
        // below.
        EXPECT_GT(drawn, c.minInk);
        EXPECT_EQ(drawn, ink(""));
    }
}

TEST_F(HeadlessDrawing, DigitalFaceDrawsOnlyItsDigits) {
    // Its letters are seven-segment makeshifts: "x" is the fallback's "x", digits are its own.
    auto& text = TextEngine::Get();
    Label digital;
    digital.font = "Fonts/Digital-7MonoA";
    digital.fontSize = 45;
    // Copied before any text is set, so the two labels differ in their font alone, and a
    // difference in the measurements can only come from the face that was used.
    Label fallback = digital;
    fallback.font = "";
    digital.text = fallback.text = "x";
    EXPECT_EQ(text.Measure(digital, 1), text.Measure(fallback, 1));
    // Rules out that the two measurements agree merely because both are empty.
    EXPECT_GT(text.Measure(digital, 1).x, 0);
    digital.text = fallback.text = "8";
    EXPECT_NE(text.Measure(digital, 1), text.Measure(fallback, 1));
}

// The box reaches 50 units sideways and 20 up and down from the middle, and the limits allow one
// more for smoothed edges. The text is first drawn without best fit and has to spill out;
// otherwise the second half would pass even if nothing were ever shrunk.
TEST_F(HeadlessDrawing, BestFitKeepsTextInsideItsBox) {
    Element* e = Add(MakeLabel("THE QUICK BROWN FOX", 40, {100, 40}));
    Draw();
    const Ink spilled = Find(NotBlack);
    EXPECT_TRUE(spilled.minX < -52 || spilled.maxX > 52);  // without best fit it does not fit

    e->label->bestFit = true;
    Draw();
    const Ink fitted = Find(NotBlack);
    ASSERT_GT(fitted.count, 0);
    EXPECT_GE(fitted.minX, -51);
    EXPECT_LE(fitted.maxX, 51);
    EXPECT_GE(fitted.minY, -21);
    EXPECT_LE(fitted.maxY, 21);
    // The ink alone could also fit because the text was wrapped at full size, so the chosen size
    // itself has to be below 40.
    EXPECT_LT(TextEngine::Get().FittedSize(*e->label, 1), 40);
}

// The element tree as a test reads it says the size and width a text is drawn at on a screen,
// a text shrunk into its box at its shrunk size, within a scaled parent at that scale's pixels.
TEST_F(HeadlessDrawing, SceneDumpSaysWhatSizeATextIsDrawnAt) {
    Element* parent = Add(Element::Create("parent"));
    parent->scale = {2, 2};
    Element* e = Add(MakeLabel("THE QUICK BROWN FOX", 40, {100, 40}), parent);
    e->label->bestFit = true;
    auto& text = TextEngine::Get();
    const int fitted = text.FittedSize(*e->label, 3);
    ASSERT_LT(fitted, 40);
    const std::string dumped = engine::DumpTree(*scene.root(), 1.5f);
    char expected[96];
    std::snprintf(expected, sizeof expected, "\"drawnSize\": %d, \"drawnWidth\": %.6g", fitted,
                  double(text.Measure(*e->label, 3).x));
    EXPECT_NE(dumped.find(expected), std::string::npos) << dumped;
    EXPECT_EQ(engine::DumpTree(*scene.root()).find("drawnSize"), std::string::npos) << "no screen, no drawn size";
}

// First measures one word in a box with plenty of room, then builds a box just 10 units wider than
// that word. Two words cannot stand side by side in it, but each fits on a line of its own.
TEST_F(HeadlessDrawing, LongLinesWrapAtSpacesBeforeShrinking) {
    auto& text = TextEngine::Get();
    Label l;
    l.font = "Fonts/Exo2-Bold";
    l.fontSize = l.bestFitMax = 30;
    l.bestFit = true;
    l.text = "AAA";
    l.size = {400, 400};
    const Vec2 oneLine = text.Measure(l, 1);
    l.text = "AAA AAA";
    l.size = {oneLine.x + 10, 400};
    const Vec2 wrapped = text.Measure(l, 1);
    // The full size of 30 shows that breaking the line was preferred to shrinking. The width of a
    // single word and a height of clearly more than one line show that the break fell at the
    // space.
    EXPECT_EQ(text.FittedSize(l, 1), 30);
    EXPECT_NEAR(wrapped.x, oneLine.x, 1);
    EXPECT_GT(wrapped.y, oneLine.y * 1.6f);

    // Line spacing spreads explicit lines.
    l.text = "A\nA";
    l.size = {400, 400};
    l.lineSpacing = 1;
    // The box is wide and tall again, so wrapping and best fit have no say here. The line break is
    // in the text itself, and doubling the spacing has to add most of a line at size 30.
    const float single = text.Measure(l, 1).y;
    l.lineSpacing = 2;
    EXPECT_GT(text.Measure(l, 1).y - single, 25);
}

// A narrow letter is used so that the centre of its ink lies close to the side it is aligned to.
// The box spans −90 to 90 and −60 to 60, and the letter must stay inside it under each of the nine
// anchors.
TEST_F(HeadlessDrawing, AnchorsPlaceTextInItsBox) {
    Element* e = Add(MakeLabel("I", 30, {180, 120}));
    for (int anchor = 0; anchor <= 8; ++anchor) {
        e->label->anchor = Anchor(anchor);
        Draw();
        const Ink ink = Find(NotBlack);
        SCOPED_TRACE("anchor " + std::to_string(anchor) + " at " + std::to_string(ink.cx) + "," + std::to_string(ink.cy));
        ASSERT_GT(ink.count, 0);
        // The anchors count row by row from the upper left. Anchor 5 gives column 2 and row 1, so
        // the letter is expected at the right in the middle, near (80, 0). A new order of the
        // enum's values would break this arithmetic.
        const int col = anchor % 3, row = anchor / 3;
        // Left/centre/right and upper/middle/lower thirds of the 180 × 120 box.
        const float expectX[3] = {-80, 0, 80}, expectY[3] = {45, 0, -45};
        EXPECT_NEAR(ink.cx, expectX[col], 10);
        EXPECT_NEAR(ink.cy, expectY[row], 15);
        EXPECT_GE(ink.minX, -90);
        EXPECT_LE(ink.maxX, 90);
        EXPECT_GE(ink.minY, -60);
        EXPECT_LE(ink.maxY, 60);
    }
}

// The offset (2, −2) points one way only, yet the blue has to stick out on the left, on the right
// and at the top. A plain shadow shifted once by the offset would fail on the left and at the top.
TEST_F(HeadlessDrawing, OutlineSurroundsTheText) {
    Element* e = Add(MakeLabel("O", 60, {100, 100}));
    Draw();
    // The limit on red keeps the white letter out, since white is just as strong in blue. Before
    // the outline is set the same test must find nothing, so later finds come from the outline.
    auto blue = [](RGBA p) { return p.b > 150 && p.r < 60; };
    EXPECT_EQ(Find(blue).count, 0);
    e->label->outline = Outline{{0, 0, 1, 1}, {2, -2}};
    Draw();
    const Ink ring = Find(blue);
    const Ink white = Find([](RGBA p) { return p.r > 200 && p.b > 200; });
    ASSERT_GT(ring.count, 40);
    ASSERT_GT(white.count, 40);
    EXPECT_LT(ring.minX, white.minX);  // the outline lies around the letter
    EXPECT_GT(ring.maxX, white.maxX);
    EXPECT_GT(ring.maxY, white.maxY);
}

// The counter tells when a label's bitmap was made anew. Moving the label or changing its alpha
// must reuse it; a new text, tint or scale must each cost exactly one more. The steps build on
// each other, so the expected numbers depend on their order.
TEST_F(HeadlessDrawing, LabelBitmapsAreRedrawnOnlyWhenTheirLookChanges) {
    Element* e = Add(MakeLabel("123", 30, {120, 40}));
    Draw();
    const long renders = renderer->stats().labelRenders;
    EXPECT_EQ(renders, 1);
    const Ink bright = Find(NotBlack);

    Draw();
    e->position = {10, 10};
    Draw();
    EXPECT_EQ(renderer->stats().labelRenders, renders);

    e->label->color.a = 0.5f;  // fading: drawn fainter from the same bitmap
    Draw();
    EXPECT_EQ(renderer->stats().labelRenders, renders);
    // At half alpha, white over black comes out near 128, so hardly a pixel may exceed 200. This
    // makes sure that the fade was really drawn and the bitmap was not just shown again at full
    // strength.
    const Ink faint = Find([](RGBA p) { return p.r > 200; });
    EXPECT_LT(faint.count, bright.count / 4);

    e->label->text = "456";
    Draw();
    EXPECT_EQ(renderer->stats().labelRenders, renders + 1);
    e->label->color = {1, 0, 0, 1};
    Draw();
    EXPECT_EQ(renderer->stats().labelRenders, renders + 2);
    e->scale = {2, 2};
    Draw();
    EXPECT_EQ(renderer->stats().labelRenders, renders + 3);
}

// The white picture is larger than the screen and tinted blue, so each pixel of the file should be
// pure blue. The same call fails first and succeeds once the folder exists, with no drawing in
// between: a failed attempt leaves the last frame available.
TEST_F(HeadlessDrawing, ScreenshotSavesTheLastFrameWithoutAnyVideoDriver) {
    Add(MakeImage("Images/white", {400, 400}, {}, {0, 0, 1, 1}));
    Draw();
    const fs::path shot = dir.path() / "shots" / "frame.png";
    // Pictures go only into folders that are there: a mistyped path makes none.
    EXPECT_FALSE(display->Screenshot(shot));
    EXPECT_FALSE(fs::exists(dir.path() / "shots"));
    fs::create_directories(dir.path() / "shots");
    ASSERT_TRUE(display->Screenshot(shot));
    SDL_Surface* loaded = IMG_Load(shot.string().c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, kPx);
    EXPECT_EQ(rgba->h, kPx);
    // Steps to column 50 of row 50. The surface's pitch is used for the rows because SDL may pad
    // them beyond four bytes per pixel.
    const auto* p = static_cast<const uint8_t*>(rgba->pixels) + 50 * rgba->pitch + 50 * 4;
    EXPECT_EQ(int(p[0]), 0);
    EXPECT_EQ(int(p[2]), 255);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(loaded);
    // The headless display must get through drawing and saving without ever starting SDL's video
    // subsystem, which is what lets it run on a machine without a screen.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST_F(HeadlessDrawing, AWindowDrawsAndReadsBackTheSameWay) {
    // SDL's dummy video driver stands in for a screen: the window path (its own
    // off-screen frame, presenting, reading back) runs without one.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    auto window = Display::OpenWindow("test", 120, 80, false);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsHeadless());
    EXPECT_EQ(window->Size(), (PixelSize{120, 80}));
    {
        // This block ends the renderer's life before the window is closed below, the same order
        // TearDown keeps for the headless pair.
        Renderer onWindow(*window);
        onWindow.clearColor = {0, 0, 1, 1};
        Add(MakeImage("Images/red", {60, 40}));
        onWindow.Draw(*scene.root(), {120, 80});
        std::vector<uint8_t> rgba;
        PixelSize size;
        ASSERT_TRUE(window->ReadPixels(rgba, size));
        ASSERT_EQ(size, (PixelSize{120, 80}));
        // A reader of its own, because Pixel and At assume rows of 200 pixels and these are 120
        // long. The red picture covers columns 30 to 90 and rows 20 to 60, so (60, 40) is its
        // middle and (5, 5) shows the clear colour.
        auto at = [&](int x, int y) { const uint8_t* p = &rgba[(size_t(y) * 120 + size_t(x)) * 4]; return RGBA{p[0], p[1], p[2], p[3]}; };
        EXPECT_TRUE(Near(at(60, 40), 255, 0, 0)) << Show(at(60, 40));
        EXPECT_TRUE(Near(at(5, 5), 0, 0, 255)) << Show(at(5, 5));
        EXPECT_TRUE(window->Screenshot(dir.path() / "window.png"));
        EXPECT_FALSE(window->PollEvents().quit);
    }
    window.reset();
    // Closing the only window has to shut the video subsystem down again.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// ---- Drawing by cells and blending by hand -------------------------------------------

namespace {

// A bitmap of ARGB8888 pixels with the given alphas (colour made up from the position).
std::vector<uint32_t> Bitmap(int w, int h, const std::function<uint32_t(int, int)>& alpha) {
    // The alpha goes into the top byte and the colour is masked to the lower three. Transparent
    // pixels keep a colour other than zero, apart from the one at the origin, so code that tests
    // the whole pixel instead of its alpha gives itself away.
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * size_t(w) + size_t(x)] = (alpha(x, y) << 24) | uint32_t((x * 37 + y * 11) & 0xffffff);
    return px;
}

// Per pixel of a w × h area: in how many of the rectangles it lies.
std::vector<int> Layers(const std::vector<PixelRect>& rects, int w, int h) {
    // A count of 1 means covered once, 0 missed and 2 or more covered by overlapping rectangles.
    // Parts of a rectangle outside the area are skipped, so this does not report one that sticks
    // out.
    std::vector<int> n(size_t(w) * size_t(h));
    for (const PixelRect& r : rects)
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                if (x >= 0 && y >= 0 && x < w && y < h) ++n[size_t(y) * size_t(w) + size_t(x)];
    return n;
}

}  // namespace

// A single odd pixel decides the kind of a whole cell: alpha 254 in one corner is enough to make
// an opaque cell partial, and alpha 1 is enough to make an empty one partial.
TEST(AlphaCoverage, SortsCellsByTheirAlphasAndMergesNeighbours) {
    // 20 × 11 in cells of 8: columns 8, 8, 4 wide, rows 8, 3 high.
    //   row 0: empty | opaque | opaque but one pixel at 254
    //   row 1: one pixel at alpha 1 | opaque | empty
    const auto alpha = [](int x, int y) -> uint32_t {
        const int col = x / 8, row = y / 8;
        if (row == 0) return col == 0 ? 0 : (col == 2 && x == 19 && y == 7) ? 254 : 255;
        if (col == 0) return x == 3 && y == 9 ? 1 : 0;
        return col == 1 ? 255 : 0;
    };
    const auto px = Bitmap(20, 11, alpha);
    // The 24 is the shift that brings the alpha of an ARGB8888 pixel down, and the last argument
    // is the cell size. Since 20 and 11 are not multiples of 8, the last column and the last row
    // of cells are cut short.
    const AlphaCoverage c = AlphaCoverage::Measure(px.data(), 20, 20, 11, 24, 8);
    ASSERT_EQ(c.columns(), 3);
    ASSERT_EQ(c.rows(), 2);
    const AlphaCoverage::Cell kinds[2][3] = {{AlphaCoverage::kEmpty, AlphaCoverage::kOpaque, AlphaCoverage::kPartial},
                                             {AlphaCoverage::kPartial, AlphaCoverage::kOpaque, AlphaCoverage::kEmpty}};
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) EXPECT_EQ(c.CellAt(col, row), kinds[row][col]) << col << "," << row;
    // Cells merge sideways first and then downwards where the columns agree, so the two opaque
    // cells become one rectangle. The visible cells cover different columns in the two rows and
    // therefore stay two rectangles.
    EXPECT_EQ(c.opaque(), (std::vector<PixelRect>{{8, 0, 8, 11}}));  // one column of cells, both rows
    EXPECT_EQ(c.partial(), (std::vector<PixelRect>{{16, 0, 4, 8}, {0, 8, 8, 3}}));
    EXPECT_EQ(c.visible(), (std::vector<PixelRect>{{8, 0, 12, 8}, {0, 8, 16, 3}}));
    // Counts real pixels, not full cells: the opaque column holds 8 × 8 and 8 × 3, the empty cells
    // 8 × 8 and the clipped 4 × 3.
    EXPECT_EQ(c.opaquePixels(), 64 + 24);
    EXPECT_EQ(c.emptyPixels(), 64 + 12);
    EXPECT_FALSE(c.IsEmpty());
    EXPECT_FALSE(c.IsOpaque());

    struct Case { PixelRect r; bool opaque; };
    // The answer is given per cell and errs towards no. In the third case the rectangle reaches
    // only one pixel into the last cell, at (16, 0), and that pixel is opaque, but its cell is
    // partial because of another pixel, so the result is false.
    const Case cases[] = {
        {{8, 0, 8, 11}, true},   // the opaque column
        {{9, 2, 3, 3}, true},
        {{8, 0, 9, 1}, false},   // reaches into the partial cell
        {{7, 0, 2, 2}, false},   // reaches into the empty cell
        {{8, 8, 8, 4}, false},   // below the bitmap
        {{8, 0, 0, 5}, false},   // empty
    };
    for (const auto& k : cases)
        EXPECT_EQ(c.AllOpaque(k.r), k.opaque) << k.r.x << "," << k.r.y << " " << k.r.w << "x" << k.r.h;
}

// The size 37 × 29 leaves cells of 5 pixels at the right and bottom rims. They have to merge with
// the full ones, so that a uniform bitmap becomes one rectangle that ends exactly at its edge and
// not at the next multiple of 8.
TEST(AlphaCoverage, WholeBitmapsAreOneRectangle) {
    struct Case { uint32_t alpha; bool empty, opaque; size_t opaqueRects, visibleRects; };
    const Case cases[] = {{0, true, false, 0, 0}, {255, false, true, 1, 1}, {128, false, false, 0, 1}};
    for (const auto& k : cases) {
        const auto px = Bitmap(37, 29, [&](int, int) { return k.alpha; });
        const AlphaCoverage c = AlphaCoverage::Measure(px.data(), 37, 37, 29, 24, 8);
        SCOPED_TRACE("alpha " + std::to_string(k.alpha));
        EXPECT_EQ(c.IsEmpty(), k.empty);
        EXPECT_EQ(c.IsOpaque(), k.opaque);
        EXPECT_EQ(c.opaque().size(), k.opaqueRects);
        EXPECT_EQ(c.visible().size(), k.visibleRects);
        if (!c.visible().empty()) {
            EXPECT_EQ(c.visible()[0], (PixelRect{0, 0, 37, 29}));
        }
    }
    // With nothing known about the pixels, the whole area counts as partial. It then has to be
    // blended everywhere, which is correct for any content, and nothing may be taken for opaque.
    const AlphaCoverage unknown = AlphaCoverage::Unknown(37, 29, 8);
    EXPECT_EQ(unknown.partial(), (std::vector<PixelRect>{{0, 0, 37, 29}}));
    EXPECT_TRUE(unknown.opaque().empty());
    EXPECT_FALSE(unknown.AllOpaque({0, 0, 1, 1}));
}

TEST(AlphaCoverage, RectanglesCoverEachKindOfCellExactlyOnce) {
    // Scattered dots, blobs and stripes: every pixel of a cell of the kind lies in exactly
    // one rectangle of its list, every other pixel in none.
    struct Case { int w, h, cell; unsigned seed; };
    const Case cases[] = {{64, 48, 8, 1}, {61, 47, 8, 2}, {100, 37, 16, 3}, {33, 90, 4, 4}, {150, 140, 32, 5}, {50, 50, 1, 6}};
    for (const auto& k : cases) {
        std::mt19937 rng(k.seed);
        std::vector<uint32_t> alphas(size_t(k.w) * size_t(k.h));
        for (auto& a : alphas) {
            // Half of the pixels become clear, three in ten solid, and the rest take any value.
            // The seeds are fixed, so a failing case can be repeated exactly.
            const unsigned roll = rng() % 10;
            a = roll < 5 ? 0 : roll < 8 ? 255 : rng() % 256;
        }
        // A square of twice the cell size plus one contains a whole cell wherever the grid falls.
        // For width 61 and cells of 8, the solid square covers columns 44 to 60 and so all of the
        // cell from 48 to 55. A new case needs a width of at least two such squares and a height
        // of at least one, or they overlap or leave the bitmap.
        const int block = 2 * k.cell + 1;  // a clear and a solid block: cells of every kind occur
        for (int y = 0; y < block; ++y)
            for (int x = 0; x < block; ++x) {
                alphas[size_t(y) * size_t(k.w) + size_t(x)] = 0;
                alphas[size_t(y) * size_t(k.w) + size_t(k.w - 1 - x)] = 255;
            }
        const auto px = Bitmap(k.w, k.h, [&](int x, int y) { return alphas[size_t(y) * size_t(k.w) + size_t(x)]; });
        const AlphaCoverage c = AlphaCoverage::Measure(px.data(), k.w, k.w, k.h, 24, k.cell);
        const auto opaque = Layers(c.opaque(), k.w, k.h), partial = Layers(c.partial(), k.w, k.h);
        const auto visible = Layers(c.visible(), k.w, k.h);
        int wrong = 0, kinds[3] = {0, 0, 0};
        for (int y = 0; y < k.h; ++y)
            for (int x = 0; x < k.w; ++x) {
                const size_t i = size_t(y) * size_t(k.w) + size_t(x);
                const auto kind = c.CellAt(x / k.cell, y / k.cell);
                ++kinds[kind];
                // The number of layers is compared with a truth value, that is with 1 or 0. A
                // pixel that is missed, covered twice, or covered by a rectangle of the wrong kind
                // therefore counts as wrong.
                wrong += opaque[i] != (kind == AlphaCoverage::kOpaque);
                wrong += partial[i] != (kind == AlphaCoverage::kPartial);
                wrong += visible[i] != (kind != AlphaCoverage::kEmpty);
                // The cell's kind agrees with the pixel.
                if (alphas[i] != 0) wrong += kind == AlphaCoverage::kEmpty;
                // Together with the check before it, this runs in one direction only: a visible
                // pixel may not lie in an empty cell, nor a translucent one in an opaque cell. A
                // clear or solid pixel in a partial cell is fine.
                if (alphas[i] != 255) wrong += kind == AlphaCoverage::kOpaque;
            }
        EXPECT_EQ(wrong, 0) << k.w << "x" << k.h << " cells of " << k.cell;
        // Had one kind not occurred in the bitmap, its comparison above would have shown nothing.
        EXPECT_GT(kinds[AlphaCoverage::kEmpty], 0);
        EXPECT_GT(kinds[AlphaCoverage::kOpaque], 0);
        EXPECT_GT(kinds[AlphaCoverage::kPartial], 0);
    }
}

// The pixel distances are written in terms of kGap, so the test follows if that constant changes.
// The last pixel stands at 2 × kGap + 5 and must stay below 40, so the row is long enough for
// values up to 17.
TEST(PixelRuns, HoldEveryVisiblePixelAndSkipLongGaps) {
    // One row by hand: gaps of up to kGap transparent pixels stay inside a run.
    const int g = PixelRuns::kGap;
    std::vector<uint32_t> row(40, 0);
    row[2] = 0x05112233;
    row[2 + g + 1] = 0x09445566;           // g transparent pixels after row[2]: same run
    row[2 + 2 * (g + 1) + 1] = 0xff778899;  // g + 1 transparent pixels: a new run
    const PixelRuns one = PixelRuns::Copy(row.data(), 40, 40, 1, 24);
    // A row's runs lie between two pointers, and their difference is the number of runs. The end
    // x1 is exclusive: the first run holds the pixels at 2 and g + 3, so it ends at g + 4.
    ASSERT_EQ(one.RowEnd(0) - one.RowBegin(0), 2);
    EXPECT_EQ(one.RowBegin(0)[0].x0, 2);
    EXPECT_EQ(one.RowBegin(0)[0].x1, 2 + g + 2);
    EXPECT_EQ(one.RowBegin(0)[1].x0, 2 + 2 * (g + 1) + 1);
    EXPECT_EQ(one.RowBegin(0)[1].x1, 2 + 2 * (g + 1) + 2);
    EXPECT_EQ(one.pixels()[one.RowBegin(0)[1].offset], 0xff778899u);

    // Random bitmaps: the runs hold exactly the visible pixels (and short gaps), unchanged.
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        // The pitch is three pixels wider than the bitmap, and the padding is filled with a
        // visible colour. Reading beyond the width, or stepping rows by the width, would produce
        // pixels that do not match.
        const int w = 50 + int(rng() % 30), h = 20 + int(rng() % 10), pitch = w + 3;
        std::vector<uint32_t> px(size_t(pitch) * size_t(h), 0xdeadbeef);  // beyond w: not the bitmap's
        // Three pixels in four are made transparent but keep a random colour, so gaps both longer
        // and shorter than kGap occur and only the alpha may decide what is visible.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px[size_t(y) * size_t(pitch) + size_t(x)] = rng() % 4 ? rng() & 0x00ffffff : rng();
        const PixelRuns runs = PixelRuns::Copy(px.data(), pitch, w, h, 24);
        int wrong = 0;
        for (int y = 0; y < h; ++y) {
            std::vector<int> covered(static_cast<size_t>(w), 0);
            // Far enough to the left that the first run passes the distance check below, even if
            // it starts at column 0.
            int lastEnd = -1000;
            for (const PixelRuns::Run* r = runs.RowBegin(y); r != runs.RowEnd(y); ++r) {
                // As ends are exclusive, this difference is the number of transparent pixels
                // between two runs. The two lines after it require each run to begin and end on a
                // visible pixel, so no run carries a transparent margin.
                wrong += r->x0 - lastEnd <= g;  // runs closer than that would have been one
                wrong += (px[size_t(y) * size_t(pitch) + size_t(r->x0)] >> 24) == 0;
                wrong += (px[size_t(y) * size_t(pitch) + size_t(r->x1 - 1)] >> 24) == 0;
                for (int x = r->x0; x < r->x1; ++x) {
                    ++covered[size_t(x)];
                    // Inside a run each pixel must be an unchanged copy, including the transparent
                    // ones of a short gap; offset is where the run's first pixel lies in the
                    // shared pixel array.
                    wrong += runs.pixels()[r->offset + size_t(x - r->x0)] != px[size_t(y) * size_t(pitch) + size_t(x)];
                }
                lastEnd = r->x1;
            }
            for (int x = 0; x < w; ++x) {
                // No pixel may lie in two runs, or it would be blended twice, and no visible pixel
                // may be left out. Transparent ones may be covered or not.
                wrong += covered[size_t(x)] > 1;
                wrong += (px[size_t(y) * size_t(pitch) + size_t(x)] >> 24) != 0 && covered[size_t(x)] == 0;
            }
        }
        EXPECT_EQ(wrong, 0) << "seed " << seed;
    }
}

TEST(BlendingByHand, MatchesSdlsSoftwareBlitterToTheBit) {
    // Every (colour, alpha) pair of the source over a spread of destination pixels, under
    // alpha and colour modulation, for both layouts pictures and labels come in.
    struct Mod { uint8_t r, g, b, a; };
    // The first four modulate alpha alone, including its extremes 1 and 254, the fifth colour
    // alone, and the last two both together, so a shortcut for one kind of modulation is checked
    // apart from the others.
    const Mod mods[] = {{255, 255, 255, 77}, {255, 255, 255, 191}, {255, 255, 255, 1},   {255, 255, 255, 254},
                        {199, 199, 199, 255}, {100, 200, 50, 128}, {0, 255, 17, 200}};
    const uint32_t dsts[] = {0xff000000, 0xffffffff, 0xff336699, 0xff9a00ff, 0x80ff8000, 0x00123456, 0xff7f7f80, 0xfe010203};
    // The source comes in both channel orders while the destination stays ARGB8888, so the flag
    // passed to BlendModulated decides whether red and blue change places.
    for (const Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888}) {
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, format);
        SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(src, nullptr);
        ASSERT_NE(dst, nullptr);
        // The loops below index both surfaces as y × 256 + x, which holds only if SDL adds no
        // padding to the rows.
        ASSERT_EQ(src->pitch, 256 * 4);
        ASSERT_EQ(dst->pitch, 256 * 4);
        auto* s = static_cast<uint32_t*>(src->pixels);
        auto* d = static_cast<uint32_t*>(dst->pixels);
        for (int y = 0; y < 256; ++y)  // column = one colour channel's value, row = alpha
            for (int x = 0; x < 256; ++x) s[y * 256 + x] = SDL_MapRGBA(src->format, uint8_t(x), uint8_t(255 - x), uint8_t(x ^ 0x5a), uint8_t(y));
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
        std::vector<uint32_t> mine(256 * 256);
        for (const Mod& m : mods) {
            SDL_SetSurfaceColorMod(src, m.r, m.g, m.b);
            SDL_SetSurfaceAlphaMod(src, m.a);
            long wrong = 0;
            for (const uint32_t back : dsts) {
                // Both targets start from the same colour again for each background, since
                // blending changes them and the next round would otherwise begin with the result
                // of the last.
                std::fill(d, d + 256 * 256, back);
                std::fill(mine.begin(), mine.end(), back);
                ASSERT_EQ(SDL_BlitSurface(src, nullptr, dst, nullptr), 0);
                for (int y = 0; y < 256; ++y)  // in pieces of 1 to 11 pixels: wide and narrow stretches alike
                    for (int x = 0, n = 1 + y % 11; x < 256; x += n, n = std::min(1 + y % 11, 256 - x))
                        BlendModulated(s + y * 256 + x, mine.data() + y * 256 + x, n,
                                       format == SDL_PIXELFORMAT_ABGR8888, {m.r, m.g, m.b, m.a});
                // Compares whole pixels, alpha byte included. Some of the backgrounds are not
                // opaque, so the alpha that the blend leaves behind counts too.
                for (int i = 0; i < 256 * 256; ++i) wrong += mine[size_t(i)] != d[i];
            }
            EXPECT_EQ(wrong, 0) << SDL_GetPixelFormatName(format) << " mod " << int(m.r) << "," << int(m.g) << ","
                                << int(m.b) << "," << int(m.a);
        }
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
    }
}

namespace {

// Pictures for comparing drawing by cells with blending whole.
void WriteCellPictures(const std::function<void(const std::string&, int, int, const std::string&)>& write) {
    // Opaque and busy: something to blend over.
    write("backdrop", 200, 200,
          "<defs><linearGradient id='h' x1='0' x2='1'><stop offset='0' stop-color='#ff2000'/>"
          "<stop offset='1' stop-color='#0030ff'/></linearGradient><linearGradient id='v' x1='0' y1='0' x2='0' y2='1'>"
          "<stop offset='0' stop-color='#00ff80' stop-opacity='0.9'/><stop offset='1' stop-color='#ffff00' stop-opacity='0.1'/>"
          "</linearGradient></defs><rect width='200' height='200' fill='url(#h)'/><rect width='200' height='200' fill='url(#v)'/>");
    // Thin lines on nothing, some faint, with an opaque dot.
    write("lines", 180, 120,
          "<path d='M5,10 L90,100 L175,15' stroke='#ff40c0' stroke-width='5' fill='none'/>"
          "<path d='M5,60 L175,62' stroke='#ffffff' stroke-width='2' stroke-opacity='0.5' fill='none'/>"
          "<path d='M10,115 L170,100' stroke='#20e0ff' stroke-width='9' stroke-opacity='0.2' fill='none'/>"
          "<circle cx='140' cy='90' r='14' fill='#ffe000'/>");
    // Opaque with a gradient, big enough for the copy in the frame's format.
    write("photo", 120, 90,
          "<defs><linearGradient id='p' x1='0' x2='1' y1='0' y2='1'><stop offset='0' stop-color='#102030'/>"
          "<stop offset='1' stop-color='#f0c080'/></linearGradient></defs><rect width='120' height='90' fill='url(#p)'/>");
    // A valid file that rasterises to nothing visible. It differs from a missing picture, which
    // would be drawn as a rectangle in its colour.
    write("nothing", 50, 50, "<rect width='50' height='50' fill='#ff0000' fill-opacity='0'/>");
}

}  // namespace

// Each case is drawn twice, first with drawByCells off as the reference and then with it on, and
// the frames must agree in each byte. As agreement alone would not show that another path was
// taken, the statistics are checked too. In these cases stretching leads to blending whole;
// otherwise alpha below 1 leads to blending by hand and full alpha to cells. A tint alone does not
// change the path.
TEST_F(HeadlessDrawing, DrawingByCellsGivesTheSamePixelsAsBlendingWhole) {
    WriteCellPictures([this](const std::string& n, int w, int h, const std::string& body) { WriteSvg(n, w, h, body); });
    Add(MakeImage("Images/backdrop", {200, 200}));
    Element* holder = Add(Element::Create("holder"));  // masks the subject in some cases
    Element* subject = Add(MakeImage("Images/lines", {}), holder);
    Element* label = Add(MakeLabel("88,8", 40, {150, 50}), holder);
    label->SetActive(false);
    // Blended by hand right after the subject, partly beside it (rasterised at half size,
    // drawn at its own size).
    Add(MakeImage("Images/lines", {90, 60}, {-55, 70}, {1, 1, 1, 0.5f}));
    // Drawn next, over those small lines, by cells and in a small mask of its own.
    Element* after = Add(Element::Create("after"));
    // The small mask shows x from −60 to −40 and y from 50 to 70, which lies within the area of
    // the small lines blended just before. An opaque copy thus follows a blend by hand on the same
    // pixels, and the order of the two has to be kept.
    after->position = {-50, 60};
    after->mask.emplace().size = {20, 20};
    Add(MakeImage("Images/white", {40, 40}), after);

    enum Path { kCells, kByHand, kWhole };  // what the renderer should do with the subject
    struct Case {
        const char* what;
        const char* picture;
        Vec2 size, pos, scale;
        Color color;
        ImageMode mode;
        Vec2 mask;  // zero: no mask
        bool isLabel;
        Path path;
        int minCopies;  // SDL copies of the subject at least (cells of the lines, pieces of the nine-slice)
    };
    const Color tint{1, 0.5f, 0.25f, 1};
    const Case cases[] = {
        {"lines", "Images/lines", {180, 120}, {-7, 5}, {1, 1}, {1, 1, 1, 1}, ImageMode::Simple, {}, false, kCells, 2},
        {"lines at odd place", "Images/lines", {180, 120}, {-13.4f, 7.7f}, {1, 1}, {1, 1, 1, 1}, ImageMode::Simple, {}, false, kCells, 2},
        {"lines at 30%", "Images/lines", {180, 120}, {3, -2}, {1, 1}, {1, 1, 1, 0.3f}, ImageMode::Simple, {}, false, kByHand, 0},
        {"lines tinted", "Images/lines", {180, 120}, {3, -2}, {1, 1}, tint, ImageMode::Simple, {}, false, kCells, 2},
        {"lines tinted at 60%", "Images/lines", {180, 120}, {3, -2}, {1, 1}, {1, 0.5f, 0.25f, 0.6f}, ImageMode::Simple, {}, false, kByHand, 0},
        {"lines off the edge", "Images/lines", {180, 120}, {80, -70}, {1, 1}, {1, 1, 1, 0.6f}, ImageMode::Simple, {}, false, kByHand, 0},
        {"lines off the edge, full", "Images/lines", {180, 120}, {-85, 75}, {1, 1}, {1, 1, 1, 1}, ImageMode::Simple, {}, false, kCells, 2},
        {"lines in a mask", "Images/lines", {180, 120}, {10, 0}, {1, 1}, {1, 1, 1, 0.5f}, ImageMode::Simple, {90, 50}, false, kByHand, 0},
        {"lines in a mask, full", "Images/lines", {180, 120}, {10, 0}, {1, 1}, {1, 1, 1, 1}, ImageMode::Simple, {90, 50}, false, kCells, 2},
        {"lines stretched", "Images/lines", {180, 120}, {0, 0}, {1.03f, 0.9f}, {1, 1, 1, 0.7f}, ImageMode::Simple, {}, false, kWhole, 1},
        {"photo", "Images/photo", {120, 90}, {-20, 30}, {1, 1}, {1, 1, 1, 1}, ImageMode::Simple, {}, false, kCells, 1},
        {"photo tinted", "Images/photo", {120, 90}, {-20, 30}, {1, 1}, tint, ImageMode::Simple, {}, false, kCells, 1},
        {"photo fading", "Images/photo", {120, 90}, {-20, 30}, {1, 1}, {1, 1, 1, 0.45f}, ImageMode::Simple, {}, false, kByHand, 0},
        {"photo stretched", "Images/photo", {120, 90}, {5, 5}, {1.1f, 0.97f}, tint, ImageMode::Simple, {}, false, kWhole, 1},
        {"nine-slice", "Images/frame", {150, 70}, {0, -40}, {1, 1}, {1, 1, 1, 1}, ImageMode::Sliced, {}, false, kCells, 9},
        {"nine-slice fading", "Images/frame", {150, 70}, {0, -40}, {1, 1}, {1, 1, 1, 0.5f}, ImageMode::Sliced, {}, false, kByHand, 0},
        {"label", nullptr, {}, {0, 10}, {1, 1}, {}, ImageMode::Simple, {}, true, kCells, 1},
        {"label fading", nullptr, {}, {0, 10}, {1, 1}, {}, ImageMode::Simple, {}, true, kByHand, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The elements are shared by all cases, so the mask of the case before is removed first,
        // and exactly one of subject and label is active.
        holder->mask.reset();
        if (c.mask.x > 0) holder->mask.emplace().size = c.mask;
        subject->SetActive(!c.isLabel);
        label->SetActive(c.isLabel);
        Element* e = c.isLabel ? label : subject;
        e->position = c.pos;
        e->scale = c.scale;
        if (c.isLabel) {
            // Labels take their colour from the expected path and not from the table: alpha 0.5 is
            // what sends one to blending by hand.
            label->label->color = {1, 1, 0.5f, c.path == kByHand ? 0.5f : 1.0f};
        } else {
            subject->image->picture = c.picture;
            subject->image->size = c.size;
            subject->image->color = c.color;
            subject->image->mode = c.mode;
        }
        renderer->drawByCells = false;
        Draw();
        const std::vector<uint8_t> whole = pixels;
        // A copy, because the counters run on across frames. Only the difference made by the
        // second draw belongs to the path under test.
        const RenderStats before = renderer->stats();
        renderer->drawByCells = true;
        Draw();
        const RenderStats& now = renderer->stats();
        long differing = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            differing += std::memcmp(&pixels[i], &whole[i], 4) != 0;
        EXPECT_EQ(differing, 0);
        // The subject really went the way the case is about (besides it: the backdrop and
        // the square in the small mask are one copy each, the small lines one blend by hand).
        const long copies = now.copies - before.copies - 2, byHand = now.ownBlends - before.ownBlends - 1;
        // For blending by hand only more than zero is asked, because a picture may be blended in
        // several pieces: the nine-slice need not be a single blend. A picture blended whole has
        // to be exactly one copy.
        if (c.path == kByHand) {
            EXPECT_GT(byHand, 0);
        } else {
            EXPECT_EQ(byHand, 0);
            EXPECT_GE(copies, c.minCopies);
            if (c.path == kWhole) {
                EXPECT_EQ(copies, 1);
            }
        }
    }
}

TEST_F(HeadlessDrawing, OpaquePicturesAtFullAlphaKeepTheirTint) {
    // Copied without blending, an opaque picture still takes its tint; so do its copies
    // in the frame's format, and the same texture with another tint in the same frame.
    WriteCellPictures([this](const std::string& n, int w, int h, const std::string& body) { WriteSvg(n, w, h, body); });
    Add(MakeImage("Images/backdrop", {200, 200}));
    Element* left = Add(MakeImage("Images/white", {80, 80}, {-50, 0}));  // rasterised at 80 × 80: drawn by cells
    Element* right = Add(MakeImage("Images/white", {80, 80}, {50, 0}));
    // The two squares show the same picture side by side in one frame without touching. A tint set
    // for the left one and not replaced before the right one is drawn would show at once.
    struct Case { Color left, right; };
    const Case cases[] = {
        {{1, 1, 1, 1}, {1, 1, 1, 1}},
        {{1, 0.5f, 0.25f, 1}, {1, 1, 1, 1}},
        {{0, 0, 0, 1}, {0.2f, 0.9f, 0.4f, 1}},
        {{0.2f, 0.9f, 0.4f, 1}, {1, 0.5f, 0.25f, 1}},
        {{1, 1, 1, 1}, {0, 0, 0, 1}},
    };
    // Turns a tint into the byte that white takes on under it, rounded to the nearest: 0.25 × 255
    // + 0.5 = 64.25 gives 64. The checks allow no deviation, so this has to round the way the
    // drawing does.
    const auto byte = [](float v) { return int(v * 255.0f + 0.5f); };
    for (const auto& c : cases) {
        left->image->color = c.left;
        right->image->color = c.right;
        renderer->drawByCells = false;
        Draw();
        const std::vector<uint8_t> whole = pixels;
        renderer->drawByCells = true;
        Draw();
        SCOPED_TRACE(Show(At(-50, 0)) + " " + Show(At(50, 0)));
        // The expected colours are worked out apart from both drawings, since a mistake that the
        // two ways of drawing share would escape the comparison with the reference.
        EXPECT_TRUE(Near(At(-50, 0), byte(c.left.r), byte(c.left.g), byte(c.left.b), 0));
        EXPECT_TRUE(Near(At(50, 0), byte(c.right.r), byte(c.right.g), byte(c.right.b), 0));
        EXPECT_TRUE(pixels == whole);
    }
}

TEST_F(HeadlessDrawing, WhatCannotShowIsNeitherRasterisedNorDrawn) {
    WriteCellPictures([this](const std::string& n, int w, int h, const std::string& body) { WriteSvg(n, w, h, body); });
    for (int i = 0; i < 8; ++i) WriteSvg("cell" + std::to_string(i), 10, 10, "<rect width='10' height='10' fill='#00ff00'/>");
    // A reel: a 40 × 40 window over a strip of eight cells 40 apart; only the one at 0 shows.
    Element* window = Add(Element::Create("window"));
    window->mask.emplace().size = {40, 40};
    // Cell 3 lands at 0. Its neighbours span 25 to 55 on either side while the window ends at 20,
    // so the other seven are entirely hidden even though most of them would lie on the screen.
    // Each has a file of its own, so the raster counter reveals any that was prepared needlessly.
    for (int i = 0; i < 8; ++i) Add(MakeImage("Images/cell" + std::to_string(i), {30, 30}, {0, float(i - 3) * 40}), window);
    Add(MakeImage("Images/red", {30, 30}, {400, 0}));           // off the screen
    Add(MakeImage("Images/nothing", {50, 50}, {60, 60}));       // nothing visible in it
    Add(MakeImage("Images/white", {30, 30}, {-60, 60}, {1, 1, 1, 0.001f}));  // too faint to change a pixel
    Draw();
    EXPECT_TRUE(Near(At(0, 0), 0, 255, 0)) << Show(At(0, 0));
    // This point lies inside the next cell of the strip but outside the window, so it would be
    // green if the mask failed.
    EXPECT_TRUE(Near(At(0, 30), 0, 0, 0));
    EXPECT_TRUE(Near(At(60, 60), 0, 0, 0));
    EXPECT_TRUE(Near(At(-60, 60), 0, 0, 0));
    const RenderStats& s = renderer->stats();
    EXPECT_EQ(s.pictureRasters, 2);  // the cell in the window, and the empty picture (to learn it is empty)
    EXPECT_EQ(s.images, 1);
    // In order: the seven hidden cells, the picture off the screen, the empty one, and the faint
    // one, whose alpha of 0.001 × 255 rounds to 0.
    EXPECT_EQ(s.skipped, 7 + 1 + 1 + 1);
    const long copies = s.copies;
    Draw();
    EXPECT_EQ(renderer->stats().copies - copies, 1);  // each frame again just the one cell
}

// Repeats the comparison on a window's frame, which may be organised differently from the headless
// one. The world is as large as the window in pixels, so the pictures are drawn at their own size
// and their alpha below 1 sends them to blending by hand.
TEST_F(HeadlessDrawing, AWindowFrameIsBlendedByHandLikeSdlBlendsIt) {
    WriteCellPictures([this](const std::string& n, int w, int h, const std::string& body) { WriteSvg(n, w, h, body); });
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    auto window = Display::OpenWindow("test", 160, 120, false);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    ASSERT_NE(window, nullptr);
    {
        Renderer onWindow(*window);
        Add(MakeImage("Images/backdrop", {160, 120}));
        Add(MakeImage("Images/lines", {180, 120}, {11, -3}, {1, 1, 1, 0.3f}));
        Add(MakeImage("Images/photo", {60, 45}, {-30, 20}, {0.5f, 1, 0.5f, 0.8f}));
        std::vector<uint8_t> whole, cells;
        PixelSize size;
        onWindow.drawByCells = false;
        onWindow.Draw(*scene.root(), {160, 120});
        ASSERT_TRUE(window->ReadPixels(whole, size));
        onWindow.drawByCells = true;
        onWindow.Draw(*scene.root(), {160, 120});
        ASSERT_TRUE(window->ReadPixels(cells, size));
        EXPECT_TRUE(cells == whole);
        // The lines and the photo are the two faded pictures; the backdrop has full alpha. The
        // counter covers both frames, so a total of 2 also shows that the reference frame did no
        // blending by hand.
        EXPECT_EQ(onWindow.stats().ownBlends, 2);
    }
    window.reset();
}

TEST_F(HeadlessDrawing, PicturesBlendedByHandFrameAfterFrameStayExact) {
    // A faded picture drawn again under the same alpha is blended from pixels premultiplied
    // once, straight into the frame: overlapping fades, one under a mask, a fade that changes
    // every frame, and a fade that goes back to an alpha it had, against SDL blending each.
    WriteCellPictures([this](const std::string& n, int w, int h, const std::string& body) { WriteSvg(n, w, h, body); });
    Add(MakeImage("Images/backdrop", {200, 200}));
    Element* a = Add(MakeImage("Images/lines", {180, 120}, {-20, 10}, {1, 1, 1, 0.3f}));
    Add(MakeImage("Images/lines", {180, 120}, {15, -5}, {1, 0.5f, 0.25f, 0.3f}));
    Element* holder = Add(Element::Create("holder"));
    holder->mask.emplace().size = {60, 40};
    Add(MakeImage("Images/lines", {180, 120}, {0, 0}, {1, 1, 1, 0.75f}), holder);
    Element* fading = Add(MakeImage("Images/lines", {180, 120}, {30, 30}, {1, 1, 1, 0.1f}));
    // A second renderer with its own statistics draws the references onto the same display. The
    // fixture's renderer thus sees six frames in a row with the same settings, and whatever it
    // keeps between frames stays in use.
    Renderer reference(*display);
    reference.drawByCells = false;
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // The alpha climbs from 0.1 to 0.75 in steps of 0.13, so pixels prepared for one frame are
        // wrong for the next.
        fading->image->color.a = 0.1f + 0.13f * float(frame);
        // The alpha is 0.3 except in frame 3. Frame 4 returns to a value used before, and the
        // pixels prepared for 0.6 must not be taken for it. The second picture of lines has the
        // same alpha but another tint, so the two may not share prepared pixels either.
        a->image->color.a = frame == 3 ? 0.6f : 0.3f;
        reference.Draw(*scene.root(), {kPx, kPx});
        std::vector<uint8_t> whole;
        PixelSize size;
        // The reference has to be read back before the next Draw, which replaces the frame on the
        // shared display.
        ASSERT_TRUE(display->ReadPixels(whole, size));
        const RenderStats before = renderer->stats();
        Draw();
        // Makes sure that the fixture's renderer really blended by hand in this frame; otherwise
        // the comparison would set SDL's blending against itself.
        EXPECT_GT(renderer->stats().ownBlends, before.ownBlends);
        long differing = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) differing += std::memcmp(&pixels[i], &whole[i], 4) != 0;
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(HeadlessDrawing, WhatALaterOpaquePictureCoversIsLeftOutWithTheSamePixels) {
    // Opaque pictures overwrite what is under them, so a whole frame leaves out (the clear
    // too) whatever a later one covers; anything blended in between must still see it.
    WriteCellPictures([this](const std::string& n, int w, int h, const std::string& body) { WriteSvg(n, w, h, body); });
    Element* backdrop = Add(MakeImage("Images/backdrop", {160, 160}, {10, -10}));
    Element* first = Add(MakeImage("Images/photo", {120, 90}));
    Element* blended = Add(MakeImage("Images/lines", {180, 120}, {}, {1, 1, 1, 0.5f}));
    Element* second = Add(MakeImage("Images/photo", {120, 90}, {}, {1, 0.5f, 0.25f, 1}));
    Element* missing = Add(MakeImage("Images/none", {30, 30}, {}, {0.2f, 0.9f, 0.3f, 0.7f}));
    Element* masked = Add(Element::Create("masked"));
    masked->mask.emplace().size = {50, 50};
    Element* inMask = Add(MakeImage("Images/photo", {120, 90}), masked);
    renderer->clearColor = {0.1f, 0.2f, 0.3f, 1};

    struct Case {
        const char* what;
        Vec2 first, second, mask;  // where each goes
        bool blend, fill;          // the lines blended, the missing picture's rectangle drawn
    };
    const Case cases[] = {
        {"over the backdrop's middle", {-5, 8}, {30, -20}, {60, 60}, false, false},
        {"the second over the first", {-5, 8}, {-3, 10}, {60, 60}, false, false},
        {"the second over the first's corner", {-40, 40}, {20, -15}, {-70, 70}, false, false},
        {"blended in between", {-40, 40}, {20, -15}, {-70, 70}, true, false},
        {"a plain rectangle in between", {-5, 8}, {-3, 10}, {0, 0}, false, true},
        {"off the screen's edges", {-95, 80}, {90, -85}, {95, 95}, true, true},
        {"in a mask over them", {10, 10}, {15, 15}, {12, 12}, true, false},
    };
    // A window's frames: only what changed from one case to the next drawn again, so that the
    // rectangles drawn cut across what is held back.
    auto changesDisplay = Display::OpenHeadless(kPx, kPx);
    Renderer changes(*changesDisplay);
    changes.clearColor = renderer->clearColor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        first->position = c.first;
        second->position = c.second;
        masked->position = c.mask;
        inMask->position = {c.first.x - c.mask.x, c.first.y - c.mask.y};
        blended->SetActive(c.blend);
        missing->SetActive(c.fill);
        missing->position = c.second;
        renderer->drawByCells = false;
        Draw();
        const std::vector<uint8_t> whole = pixels;
        renderer->drawByCells = true;
        Draw();
        long differing = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) differing += std::memcmp(&pixels[i], &whole[i], 4) != 0;
        EXPECT_EQ(differing, 0);
        changes.DrawChanges(*scene.root(), {kPx, kPx});
        std::vector<uint8_t> changed;
        PixelSize size;
        ASSERT_TRUE(changesDisplay->ReadPixels(changed, size));
        EXPECT_EQ(changed, whole);
    }

    // A frame covered whole by one opaque picture draws that picture alone.
    for (Element* e : {first, blended, second, missing, masked}) e->SetActive(false);
    backdrop->image->size = {200, 200};
    backdrop->position = {};
    Element* cover = Add(MakeImage("Images/photo", {200, 200}));
    cover->image->picture = "Images/backdrop";
    Draw();  // rasterised at this size
    const long before = renderer->stats().copies;
    Draw();
    EXPECT_EQ(renderer->stats().copies - before, 1);
    renderer->drawByCells = false;
    const std::vector<uint8_t> byCells = pixels;
    Draw();
    EXPECT_EQ(pixels, byCells);
}

TEST_F(HeadlessDrawing, AnimationsNothingLaterTouchesAreLeftToTheHostWithTheRestsPixels) {
    // A pulsing picture 40 × 40 at the middle (pixels 80–120 both ways) and, drawn after it,
    // another picture here or there; a mask and a tint are the host's to refuse.
    Element* pulse = Add(MakeImage("Images/white", {40, 40}));
    Element* later = Add(MakeImage("Images/green", {20, 20}));
    using Kind = HostedAnimation::Kind;
    struct Case {
        const char* what;
        Vec2 pulseAt, laterAt;
        Color color;
        float rotation;
        Kind kind;
        bool leftOut;
    };
    const Case cases[] = {
        {"the later one far away", {0, 0}, {70, 70}, Color::White(), 0, Kind::Pulse, true},
        {"the later one's edge meeting its edge", {0, 0}, {30, 0}, Color::White(), 0, Kind::Pulse, true},
        {"the later one over its last column", {0, 0}, {29, 0}, Color::White(), 0, Kind::Pulse, false},
        {"the later one over its middle", {0, 0}, {0, 0}, Color::White(), 0, Kind::Pulse, false},
        {"cut by the screen's edge", {-90, 0}, {70, 70}, Color::White(), 0, Kind::Pulse, true},
        {"a pulse at alpha 0", {0, 0}, {70, 70}, {1, 1, 1, 0}, 0, Kind::Pulse, true},
        {"tinted", {0, 0}, {70, 70}, {1, 0.5f, 0.5f, 1}, 0, Kind::Pulse, false},
        {"turned", {0, 0}, {70, 70}, Color::White(), 10, Kind::Pulse, false},
        {"frames at full alpha", {0, 0}, {70, 70}, Color::White(), 0, Kind::Frames, true},
        {"frames faded", {0, 0}, {70, 70}, {1, 1, 1, 0.5f}, 0, Kind::Frames, false},
        {"no animation", {0, 0}, {70, 70}, Color::White(), 0, Kind::None, false},
    };
    // An opaque picture drawn after it over the lowest 5 rows, all across (a banner): the host
    // shows the rest; one that doesn't reach across, or isn't opaque, keeps it in the frames.
    struct Cover {
        const char* what;
        Vec2 size;
        float alpha;
        bool leftOut;
        PixelRect shown;
    };
    const Cover covers[] = {
        {"an opaque band over its lowest rows", {60, 20}, 1, true, {80, 80, 40, 35}},
        {"the same band, half see-through", {60, 20}, 0.5f, false, {}},
        {"an opaque picture over one corner", {20, 20}, 1, false, {}},
    };
    auto keptDisplay = Display::OpenHeadless(kPx, kPx);
    Renderer kept(*keptDisplay);
    kept.leaveAnimationsToHost = true;
    // A frame drawn by changes: left out or not, as expected, and then the whole frame without
    // the animation when it is left out, with it when not.
    const auto drawKept = [&](bool leftOut) {
        kept.DrawChanges(*scene.root(), {kPx, kPx});
        EXPECT_EQ(kept.animationsLeftOut().size(), leftOut ? 1u : 0u);
        pulse->SetActive(!leftOut);
        Draw();
        pulse->SetActive(true);
        std::vector<uint8_t> frame;
        PixelSize size;
        EXPECT_TRUE(keptDisplay->ReadPixels(frame, size));
        EXPECT_EQ(frame, pixels);
        return kept.animationsLeftOut().size() == (leftOut ? 1u : 0u);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pulse->position = c.pulseAt;
        pulse->rotation = c.rotation;
        pulse->image->color = c.color;
        pulse->image->animation = {c.kind, 1.0f, c.kind == Kind::Frames ? std::vector<std::string>{"Images/white", "Images/red"}
                                                                         : std::vector<std::string>{}, 0.25};
        later->position = c.laterAt;
        if (!drawKept(c.leftOut) || !c.leftOut) continue;
        const AnimationLeftOut& a = kept.animationsLeftOut()[0];
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.area, (PixelRect{int(80 + c.pulseAt.x), 80, 40, 40})) << "where a host draws it, beyond the screen too";
        EXPECT_DOUBLE_EQ(a.at, 0.25);
        // Where in its cycle it stands, and the pulse's alpha or the frame it shows, change
        // nothing drawn.
        if (c.kind == Kind::Frames) pulse->image->picture = "Images/red";
        else pulse->image->color.a = 1 - pulse->image->color.a;
        pulse->image->animation.at = 0.5;
        EXPECT_FALSE(kept.DrawChanges(*scene.root(), {kPx, kPx}));
        pulse->image->picture = "Images/white";
    }
    later->SetActive(false);
    pulse->position = {};
    pulse->rotation = 0;
    pulse->image->color = Color::White();
    pulse->image->animation = {Kind::Pulse, 1.0f, {}, 0.25};
    Element* band = Add(MakeImage("Images/solid", {60, 20}));
    for (const Cover& c : covers) {
        SCOPED_TRACE(c.what);
        band->image->size = c.size;
        band->image->color.a = c.alpha;
        // Its top at y = -15 (row 115): 5 rows of the pulse's 40 under it; the band across all
        // of it, the corner from x = 10 on.
        band->position = {c.size.x == 60 ? 0.0f : 20.0f, -15 - c.size.y / 2};
        if (!drawKept(c.leftOut) || !c.leftOut) continue;
        EXPECT_EQ(kept.animationsLeftOut()[0].shown, c.shown);
        EXPECT_EQ(kept.animationsLeftOut()[0].area, (PixelRect{80, 80, 40, 40}));
    }

    // Whole frames leave nothing out.
    renderer->leaveAnimationsToHost = true;
    Draw();
    EXPECT_TRUE(renderer->animationsLeftOut().empty());
}

TEST(PixelRectDifference, CoversExactlyWhatLiesOutsideTheCutAndNothingTwice) {
    struct Case {
        const char* what;
        PixelRect a, b;
        size_t pieces;
    };
    const Case cases[] = {
        {"apart", {0, 0, 10, 10}, {20, 20, 5, 5}, 1},
        {"touching edges only", {0, 0, 10, 10}, {10, 0, 5, 10}, 1},
        {"held whole", {2, 2, 4, 4}, {0, 0, 10, 10}, 0},
        {"the same", {3, 4, 5, 6}, {3, 4, 5, 6}, 0},
        {"a hole in the middle", {0, 0, 10, 10}, {3, 3, 4, 4}, 4},
        {"over one corner", {0, 0, 10, 10}, {6, -2, 8, 5}, 2},
        {"across the middle", {0, 0, 10, 10}, {-1, 4, 12, 2}, 2},
        {"down one side", {0, 0, 10, 10}, {7, -5, 9, 30}, 1},
        {"an empty cut", {0, 0, 10, 10}, {5, 5, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PixelRect> out{{99, 99, 1, 1}};  // what was there stays
        AppendDifference(c.a, c.b, out);
        ASSERT_EQ(out.size(), c.pieces + 1);
        EXPECT_EQ(out.front(), (PixelRect{99, 99, 1, 1}));
        for (int y = c.a.y - 1; y <= c.a.y + c.a.h; ++y)
            for (int x = c.a.x - 1; x <= c.a.x + c.a.w; ++x) {
                const PixelRect px{x, y, 1, 1};
                int covering = 0;
                for (size_t i = 1; i < out.size(); ++i) covering += Intersection(out[i], px) == px;
                const bool wanted = Intersection(c.a, px) == px && !(Intersection(c.b, px) == px);
                EXPECT_EQ(covering, wanted ? 1 : 0) << x << "," << y;
            }
    }
}
