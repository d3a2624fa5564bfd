// Drawing element trees into a headless display and reading the pixels back.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Display.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/Text.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Channels are ints rather than bytes, so the differences taken in Near can go negative without
// wrapping.
struct RGBA {
    int r = 0, g = 0, b = 0, a = 0;
};

// Compares each colour channel separately, the tolerance included, and ignores alpha. The default
// of 12 leaves room for rounding in rasterising and blending; checks for exact background pass 0.
bool Near(RGBA p, int r, int g, int b, int tol = 12) {
    return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}

// Text for failure messages. Alpha is left out, as it is in Near.
std::string Show(RGBA p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

// Pixels matching a test, in world units (the fixture shows 200 × 200 units on 200 × 200 px).
struct Ink {
    int count = 0;
    // Find first adds up the coordinates here and then divides by the count, so afterwards they
    // hold the average position.
    float cx = 0, cy = 0;
    // The limits start inverted so that the first matching pixel replaces them all. With a count
    // of 0 they keep these values, so check the count before relying on them.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
};

class HeadlessDrawing : public ::testing::Test {
protected:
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
        // Each line names a picture and its four border widths. The temporary stream closes at the
        // end of the statement, so the file is complete before any picture is loaded.
        std::ofstream(images / "slices.txt") << "frame 10 10 10 10\nsolid 10 10 10 10\n";
        // The resource root becomes the temp directory, so the real fonts are linked into it.
        // Labels then find their faces beside the generated pictures.
        fs::create_directory_symlink(fs::path(VORTALUX_RESOURCE_DIR) / "Fonts", dir.path() / "Fonts");
        Resources::SetRoot(dir.path());
        // The sink holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture is gone.
        SetLogSink([this](const std::string& line) { log.push_back(line); });
        display = Display::OpenHeadless(kPx, kPx);
        // Fatal because the renderer on the next line is built from the dereferenced display.
        ASSERT_NE(display, nullptr);
        renderer = std::make_unique<Renderer>(*display);
    }
    void TearDown() override {
        // The renderer was built on the display, so it is released first.
        renderer.reset();
        display.reset();
        SetLogSink(nullptr);
        Resources::SetRoot({});
    }

    // The view box equals the picture's size, so one unit in the body is one unit of the picture.
    // The file goes into Images with an .svg ending, while elements name it as "Images/white",
    // without the ending.
    void WriteSvg(const std::string& name, int w, int h, const std::string& body) {
        std::ofstream(dir.path() / "Images" / (name + ".svg"))
            << "<svg xmlns='http://www.w3.org/2000/svg' width='" << w << "' height='" << h << "' viewBox='0 0 " << w
            << " " << h << "'>" << body << "</svg>";
    }

    // The element goes under the scene root unless a parent is given. The tree keeps it alive
    // after the caller's pointer is gone, so the raw pointer returned is good only as long as the
    // element stays in the tree.
    Element* Add(const ElementPtr& e, Element* parent = nullptr) {
        (parent ? parent : scene.root())->AddChild(e);
        return e.get();
    }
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
    static ElementPtr MakeLabel(const std::string& text, int size, Vec2 box, Color color = Color::White(),
                                const std::string& font = "Fonts/Exo2-Bold") {
        auto e = Element::Create("label");
        auto& l = e->label.emplace();
        l.font = font;
        l.text = text;
        l.fontSize = size;
        // The best-fit ceiling equals the font size, so a test that later turns best fit on starts
        // from the same size and can only shrink.
        l.bestFitMax = size;
        l.size = box;
        l.color = color;
        return e;
    }

    // Draws one frame and refreshes the pixels that Pixel, At and Find read. A fatal check here
    // leaves only this function, not the calling test, which then goes on with whatever the buffer
    // holds.
    void Draw(Vec2 world = {kPx, kPx}) {
        renderer->Draw(*scene.root(), world);
        PixelSize size;
        ASSERT_TRUE(display->ReadPixels(pixels, size));
        ASSERT_EQ(size, (PixelSize{kPx, kPx}));
    }
    RGBA Pixel(int col, int row) const {
        // Rows run from the top, four bytes per pixel: column 1 of row 2 starts at (2 × 200 + 1) ×
        // 4 = 1604. There is no bounds check.
        const size_t i = (size_t(row) * kPx + size_t(col)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    // The pixel under a world point (200 units across).
    RGBA At(float x, float y) const {
        // Clamping keeps a point on the far edge, such as x = 100, inside the buffer.
        const int col = std::clamp(int(std::floor(x + kPx / 2)), 0, kPx - 1);
        const int row = std::clamp(int(std::floor(kPx / 2 - y)), 0, kPx - 1);
        return Pixel(col, row);
    }
    Ink Find(const std::function<bool(RGBA)>& test) const {
        Ink ink;
        for (int row = 0; row < kPx; ++row)
            for (int col = 0; col < kPx; ++col) {
                if (!test(Pixel(col, row))) continue;
                // Uses the middle of each pixel, so column 0 is x = -99.5 and row 0 is y = 99.5.
                const float x = float(col) + 0.5f - kPx / 2, y = kPx / 2 - float(row) - 0.5f;
                ++ink.count;
                ink.cx += x;
                ink.cy += y;
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
        // Avoids dividing by zero when nothing matched; the centre then stays at 0, 0.
        if (ink.count) {
            ink.cx /= float(ink.count);
            ink.cy /= float(ink.count);
        }
        return ink;
    }
    // The threshold on the channel sum ignores the faintest edge pixels, so measured extents are
    // not widened by them.
    static bool NotBlack(RGBA p) { return p.r + p.g + p.b > 40; }

    testsupport::TempDir dir;
    Scene scene;
    std::unique_ptr<Display> display;
    std::unique_ptr<Renderer> renderer;
    // RGBA bytes of the most recent Draw.
    std::vector<uint8_t> pixels;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(HeadlessDrawing, TintAndAlphaModulateThePicture) {
    struct Case { Color color; int r, g, b; };
    // The picture is white, so the result is the tint itself, blended over black by its alpha:
    // full green at 0.5 gives 128, and alpha 0 leaves the background.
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

TEST_F(HeadlessDrawing, NineSliceKeepsBordersWhileStretchingStretchesThem) {
    // 180 × 60 frame centred: its left edge is at x = −90, top edge at y = 30.
    struct Case { ImageMode mode; Vec2 size; Vec2 scale; float x, y; bool blue; };
    // The border's inner edge decides each row. Sliced, it lies at -90 + 10 = -80; stretched three
    // times, at -90 + 30 = -60; with a scale of 2, at -90 + 20 = -70. That is why the point at -75
    // is white in the first group and blue in the other two.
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
    // The picture is white all over but still has 10-unit borders, so it is cut into pieces whose
    // joins should be invisible.
    Element* e = Add(MakeImage("Images/solid", {}, {}, Color::White(), ImageMode::Sliced));
    // Pixels per world unit, about 0.707, so slice edges rarely fall on whole pixels.
    const float ppu = 200.0f / 283.0f;
    for (const auto& c : cases) {
        e->position = c.pos;
        e->image->size = c.size;
        Draw({283, 283});
        // Rounds inwards and steps in further, because pixels on the outer edge are only partly
        // covered. For the first case the left edge is at 65.88 pixels and the right at 134.64, so
        // columns 67 to 132 are checked.
        const int x0 = int(std::ceil((c.pos.x - c.size.x / 2 + 141.5f) * ppu)) + 1;
        const int x1 = int(std::floor((c.pos.x + c.size.x / 2 + 141.5f) * ppu)) - 2;
        // Rows count down, so the top edge comes from adding half the height to the position
        // before the flip.
        const int y0 = int(std::ceil((141.5f - c.pos.y - c.size.y / 2) * ppu)) + 1;
        const int y1 = int(std::floor((141.5f - c.pos.y + c.size.y / 2) * ppu)) - 2;
        int gaps = 0;
        for (int row = y0; row <= y1; ++row)
            for (int col = x0; col <= x1; ++col) gaps += !Near(Pixel(col, row), 255, 255, 255, 2);
        EXPECT_EQ(gaps, 0) << "size " << c.size.x << " x " << c.size.y;
    }
}

TEST_F(HeadlessDrawing, MasksClipChildrenAndNestedMasksIntersect) {
    Element* outer = Add(Element::Create("outer"));
    // The outer mask shows x from -30 to 30. The inner one, centred at 30, shows 0 to 60, so only
    // 0 to 30 is left where both apply.
    outer->mask.emplace().size = {60, 60};
    Element* inner = Add(Element::Create("inner"), outer);
    inner->position = {30, 0};
    inner->mask.emplace().size = {60, 60};
    // The offset of -30 cancels the inner element's position, so the picture is centred on the
    // world and covers all of it. Whatever is black near the middle was therefore cut by a mask.
    Add(MakeImage("Images/red", {200, 200}, {-30, 0}), inner);       // fills everything, seen through both
    Element* single = Add(Element::Create("single"));
    single->position = {0, 70};
    // Shows x from -20 to 20 and y from 60 to 80, so the points at x = 25 and y = 85 below lie
    // just outside.
    single->mask.emplace().size = {40, 20};
    Add(MakeImage("Images/green", {200, 200}, {0, 0}), single);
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

TEST_F(HeadlessDrawing, InactiveDestroyedAndDisabledAreNotDrawn) {
    Element* hiddenParent = Add(Element::Create("hidden"));
    hiddenParent->SetActive(false);
    Add(MakeImage("Images/white", {20, 20}, {-60, 0}), hiddenParent);
    Element* destroyed = Add(MakeImage("Images/white", {20, 20}, {-20, 0}));
    destroyed->Destroy();  // without a scene loop it stays in the tree, flagged
    Element* disabled = Add(MakeImage("Images/white", {20, 20}, {20, 0}));
    // Turning off the image hides just this picture. Deactivating an element, as above, hides
    // everything below it too.
    disabled->image->enabled = false;
    Add(MakeImage("Images/green", {10, 10}, {40, 0}), disabled);  // its children still draw

    Draw();
    EXPECT_TRUE(Near(At(-60, 0), 0, 0, 0));
    EXPECT_TRUE(Near(At(-20, 0), 0, 0, 0));
    EXPECT_TRUE(Near(At(20, 0), 0, 0, 0));
    // The child sits at 20 + 40 = 60 in the world.
    EXPECT_TRUE(Near(At(60, 0), 0, 255, 0));

    // Shows that the picture was missing because of the flag alone, since nothing else changes
    // between the two frames.
    hiddenParent->SetActive(true);
    Draw();
    EXPECT_TRUE(Near(At(-60, 0), 255, 255, 255));
}

TEST_F(HeadlessDrawing, MissingPictureIsAPlainRectangleOfItsColour) {
    Add(MakeImage("Images/not_drawn_yet", {50, 30}, {}, {0, 0, 1, 1}));
    Add(MakeImage("", {20, 20}, {70, 70}, {1, 1, 0, 1}));  // no picture at all
    Element* turned = Add(MakeImage("", {100, 10}, {-70, 0}, {0, 1, 0, 1}));
    // The 100 × 10 bar becomes 10 wide and 100 tall, so a point 40 above its centre is covered and
    // one 20 to the side is not.
    turned->rotation = 90;
    Draw();
    // The second frame is there for the counts below: the missing picture must be logged once, not
    // once per frame.
    Draw();
    EXPECT_TRUE(Near(At(-70, 40), 0, 255, 0));
    EXPECT_TRUE(Near(At(-70 + 20, 0), 0, 0, 0));
    EXPECT_TRUE(Near(At(0, 0), 0, 0, 255));
    // Close to the corner of the 50 × 30 rectangle, which ends at 25 and 15. This shows that it
    // has the element's full size.
    EXPECT_TRUE(Near(At(23, 13), 0, 0, 255));
    EXPECT_TRUE(Near(At(28, 0), 0, 0, 0));
    EXPECT_TRUE(Near(At(70, 70), 255, 255, 0));
    size_t lines = 0;
    for (auto& l : log) lines += l.find("Images/not_drawn_yet") != std::string::npos;
    EXPECT_EQ(lines, 1u);
    // Three plain rectangles in each of two frames; the counter runs on across frames.
    EXPECT_EQ(renderer->stats().rectangles, 6);
}

TEST_F(HeadlessDrawing, RotationAndMirroring) {
    Element* bar = Add(MakeImage("Images/red", {100, 20}));
    bar->rotation = 90;
    Element* halves = Add(MakeImage("Images/halves", {40, 20}, {0, -70}));
    // A negative horizontal scale mirrors the picture about its centre.
    halves->scale = {-1, 1};
    Draw();
    EXPECT_TRUE(Near(At(0, 40), 255, 0, 0));
    EXPECT_TRUE(Near(At(40, 0), 0, 0, 0));
    EXPECT_TRUE(Near(At(-10, -70), 0, 255, 0));  // mirrored: green on the left
    EXPECT_TRUE(Near(At(10, -70), 255, 0, 0));

    // A rotated nine-slice turns as one piece: 180 × 60 stood upright.
    bar->image->picture = "Images/frame";
    bar->image->size = {180, 60};
    bar->image->mode = ImageMode::Sliced;
    // Hidden because the upright frame, which reaches down to y = -90, would overlap it.
    halves->SetActive(false);
    Draw();
    // Upright, the frame covers x from -30 to 30 and y from -90 to 90, and its borders stay 10
    // wide. So 25 and 85 are in the border, while 15 and 75 are in the middle.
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
    parent->position = {100, 100};
    // The child's 50 units double to 100 through the parent's scale, and it takes the parent's
    // position as its centre.
    parent->scale = {2, 2};
    Add(MakeImage("Images/white", {50, 50}), parent);
    Draw({400, 400});
    // Read by pixel, since At assumes a world of 200 units. The probes lie about three pixels
    // either side of the expected edges, clear of any blending.
    EXPECT_TRUE(Near(Pixel(128, 28), 255, 255, 255));
    EXPECT_TRUE(Near(Pixel(172, 72), 255, 255, 255));
    EXPECT_TRUE(Near(Pixel(122, 50), 0, 0, 0));
    EXPECT_TRUE(Near(Pixel(150, 78), 0, 0, 0));
}

TEST_F(HeadlessDrawing, PicturesAreRasterisedAtTheSizeTheyAreDrawn) {
    // The stripes drawn 50 times their size: one-unit columns become 40 pixels wide.
    // Rasterised at that size their edges are sharp; an upscaled small raster would blur them.
    Add(MakeImage("Images/stripes", {160, 40}));
    Draw();
    // The red and green columns meet at x = -40. The points at -42 and -39 lie close on either
    // side of that edge, and the tolerance of 8 leaves no room for a blended colour.
    EXPECT_TRUE(Near(At(-80 + 1, 0), 255, 0, 0, 8)) << Show(At(-79, 0));
    EXPECT_TRUE(Near(At(-40 - 2, 0), 255, 0, 0, 8)) << Show(At(-42, 0));
    EXPECT_TRUE(Near(At(-40 + 1, 0), 0, 255, 0, 8)) << Show(At(-39, 0));
}

TEST_F(HeadlessDrawing, RastersAreReusedAcrossNearbyScales) {
    Element* e = Add(MakeImage("Images/frame", {60, 60}));
    Draw();
    // The counter is cumulative, so the later checks compare against this value.
    const long first = renderer->stats().pictureRasters;
    EXPECT_EQ(first, 1);
    Draw();
    EXPECT_EQ(renderer->stats().pictureRasters, first);
    for (int i = 1; i <= 20; ++i) {  // a pulse from 1.0 to 1.1
        e->scale = {1 + 0.005f * float(i), 1 + 0.005f * float(i)};
        Draw();
    }
    // Twenty different scales may cost three new rasters at most, so a raster has to serve a range
    // of nearby sizes. One per frame would make every pulse animation rasterise again each time.
    EXPECT_LE(renderer->stats().pictureRasters - first, 3);
}

TEST_F(HeadlessDrawing, ButtonsShowTheirStatePictures) {
    struct Case { const char* pressedPic; const char* disabledPic; bool pressed; bool interactable; int r, g, b; };
    // The default darkening appears only when neither state picture is set. Once either one is
    // given, a state without its own picture shows the normal one at full brightness, as in the
    // fifth and sixth rows.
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
        e->button->pressedPicture = c.pressedPic;
        e->button->disabledPicture = c.disabledPic;
        // The state is set directly on the button, so no input takes part in this test.
        e->button->isPressed = c.pressed;
        e->button->interactable = c.interactable;
        Draw();
        SCOPED_TRACE(std::string(c.pressedPic) + "|" + c.disabledPic + " pressed " + std::to_string(c.pressed) +
                     " interactable " + std::to_string(c.interactable) + " " + Show(At(0, 0)));
        EXPECT_TRUE(Near(At(0, 0), c.r, c.g, c.b, 4));
    }
}

TEST_F(HeadlessDrawing, LabelDrawsInsideItsBoxWithRichTextColours) {
    Element* e = Add(MakeLabel("<color=#00ff00ff>GG</color>RR", 30, {160, 40}, {1, 0, 0, 1}));
    // Moves the 160 × 40 box so that it spans y from 0 to 40, the limits checked below.
    e->position = {0, 20};
    Draw();
    const Ink green = Find([](RGBA p) { return p.g > 150 && p.r < 80; });
    // The letters after the closing tag fall back to the label's own red.
    const Ink red = Find([](RGBA p) { return p.r > 150 && p.g < 80; });
    const Ink all = Find(NotBlack);
    ASSERT_GT(green.count, 30);
    // Makes sure both colours have enough pixels for the comparison of their centres to mean
    // something.
    ASSERT_GT(red.count, 30);
    EXPECT_LT(green.cx, red.cx);  // the tagged letters come first
    EXPECT_GE(all.minX, -80);
    EXPECT_LE(all.maxX, 80);
    EXPECT_GE(all.minY, 0);
    EXPECT_LE(all.maxY, 40);
    // Neither colour in use contains blue, so any blue would be text drawn in some other colour.
    EXPECT_EQ(Find([](RGBA p) { return p.b > 100; }).count, 0);  // the tags are not drawn as text
}

TEST_F(HeadlessDrawing, CharactersTheFaceLacksComeFromTheFallback) {
    // Exo 2 and the title face have no ★, DSEG has no comma: each is drawn whole, exactly
    // as DejaVu Sans (the face of a label without a known font) draws it.
    struct Case { const char* text; const char* font; int size; int minInk; };
    // The comma needs a larger size and a lower limit, since it covers so few pixels.
    const Case cases[] = {
        {"★", "Fonts/Exo2-Bold", 40, 200},
        {"★", "Fonts/Exo2-ExtraBold", 40, 200},
        {"★", "Fonts/Titania-Regular", 40, 200},
        {",", "Fonts/Digital-7MonoA", 80, 40},
    };
    Element* e = Add(MakeLabel("", 10, {100, 100}));
    // Draws the current text in the given face and counts its bright pixels. It changes the shared
    // label, so each call has to name its own font.
    auto ink = [&](const char* font) {
        e->label->font = font;
        Draw();
        return Find([](RGBA p) { return p.r > 128; }).count;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.font);
        e->label->text = c.text;
        e->label->fontSize = e->label->bestFitMax = c.size;
        const int drawn = ink(c.font);
        EXPECT_GT(drawn, c.minInk);
        // An empty font name selects the fallback face directly. Equal counts mean the character
        // came out whole and the same size, not as a placeholder box.
        EXPECT_EQ(drawn, ink(""));
    }
}

TEST_F(HeadlessDrawing, DigitalFaceDrawsOnlyItsDigits) {
    // Its letters are seven-segment makeshifts: "x" is the fallback's "x", digits are its own.
    auto& text = TextEngine::Get();
    Label digital;
    digital.font = "Fonts/Digital-7MonoA";
    digital.fontSize = 45;
    // Copied after the size is set, so the two labels differ in nothing but the font.
    Label fallback = digital;
    fallback.font = "";
    digital.text = fallback.text = "x";
    EXPECT_EQ(text.Measure(digital, 1), text.Measure(fallback, 1));
    // Without this the equality above would also hold if both measured as nothing.
    EXPECT_GT(text.Measure(digital, 1).x, 0);
    digital.text = fallback.text = "8";
    EXPECT_NE(text.Measure(digital, 1), text.Measure(fallback, 1));
}

TEST_F(HeadlessDrawing, BestFitKeepsTextInsideItsBox) {
    Element* e = Add(MakeLabel("THE QUICK BROWN FOX", 40, {100, 40}));
    Draw();
    const Ink spilled = Find(NotBlack);
    // The box reaches 50 to each side, so passing 52 shows a real overflow. Without this check the
    // second half could pass with text that fitted anyway.
    EXPECT_TRUE(spilled.minX < -52 || spilled.maxX > 52);  // without best fit it does not fit

    e->label->bestFit = true;
    Draw();
    const Ink fitted = Find(NotBlack);
    ASSERT_GT(fitted.count, 0);
    // One unit of slack beyond the box's half sizes of 50 and 20 allows for softened edges.
    EXPECT_GE(fitted.minX, -51);
    EXPECT_LE(fitted.maxX, 51);
    EXPECT_GE(fitted.minY, -21);
    EXPECT_LE(fitted.maxY, 21);
    EXPECT_LT(TextEngine::Get().FittedSize(*e->label, 1), 40);
}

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
    // Wide enough for one "AAA" with 10 units to spare but not for two, so the line has to break
    // at the space. The width is measured rather than written down, so it follows the font.
    l.size = {oneLine.x + 10, 400};
    const Vec2 wrapped = text.Measure(l, 1);
    // Still the full 30: with enough height for two lines, wrapping comes before any shrinking.
    EXPECT_EQ(text.FittedSize(l, 1), 30);
    EXPECT_NEAR(wrapped.x, oneLine.x, 1);
    // Well above one line's height, without fixing the face's exact line distance.
    EXPECT_GT(wrapped.y, oneLine.y * 1.6f);

    // Line spacing spreads explicit lines.
    l.text = "A\nA";
    l.size = {400, 400};
    l.lineSpacing = 1;
    const float single = text.Measure(l, 1).y;
    l.lineSpacing = 2;
    // At font size 30, doubling the spacing must move the second line by most of a line height.
    EXPECT_GT(text.Measure(l, 1).y - single, 25);
}

TEST_F(HeadlessDrawing, AnchorsPlaceTextInItsBox) {
    Element* e = Add(MakeLabel("I", 30, {180, 120}));
    for (int anchor = 0; anchor <= 8; ++anchor) {
        // Anchors are numbered row by row from the upper left: 5 gives column 2, row 1, which is
        // the middle right at (80, 0).
        e->label->anchor = Anchor(anchor);
        Draw();
        const Ink ink = Find(NotBlack);
        SCOPED_TRACE("anchor " + std::to_string(anchor) + " at " + std::to_string(ink.cx) + "," + std::to_string(ink.cy));
        ASSERT_GT(ink.count, 0);
        const int col = anchor % 3, row = anchor / 3;
        // Left/centre/right and upper/middle/lower thirds of the 180 × 120 box.
        const float expectX[3] = {-80, 0, 80}, expectY[3] = {45, 0, -45};
        // The margin of 10 covers the letter's own width and side space. The vertical one is
        // larger, because a letter does not sit in the exact middle of its line.
        EXPECT_NEAR(ink.cx, expectX[col], 10);
        EXPECT_NEAR(ink.cy, expectY[row], 15);
        EXPECT_GE(ink.minX, -90);
        EXPECT_LE(ink.maxX, 90);
        EXPECT_GE(ink.minY, -60);
        EXPECT_LE(ink.maxY, 60);
    }
}

TEST_F(HeadlessDrawing, OutlineSurroundsTheText) {
    Element* e = Add(MakeLabel("O", 60, {100, 100}));
    Draw();
    // Red must be low, or the white letter, which is also full of blue, would count as outline.
    auto blue = [](RGBA p) { return p.b > 150 && p.r < 60; };
    EXPECT_EQ(Find(blue).count, 0);
    e->label->outline = Outline{{0, 0, 1, 1}, {2, -2}};
    Draw();
    const Ink ring = Find(blue);
    const Ink white = Find([](RGBA p) { return p.r > 200 && p.b > 200; });
    ASSERT_GT(ring.count, 40);
    ASSERT_GT(white.count, 40);
    // The ring must reach past the letter on the left, the right and the top. A single copy
    // shifted by (2, -2) would only show to the right and below.
    EXPECT_LT(ring.minX, white.minX);  // the outline lies around the letter
    EXPECT_GT(ring.maxX, white.maxX);
    EXPECT_GT(ring.maxY, white.maxY);
}

TEST_F(HeadlessDrawing, LabelBitmapsAreRedrawnOnlyWhenTheirLookChanges) {
    Element* e = Add(MakeLabel("123", 30, {120, 40}));
    Draw();
    const long renders = renderer->stats().labelRenders;
    EXPECT_EQ(renders, 1);
    const Ink bright = Find(NotBlack);

    Draw();
    // Moving a label by whole pixels needs no new bitmap, only another place to draw it.
    e->position = {10, 10};
    Draw();
    EXPECT_EQ(renderer->stats().labelRenders, renders);

    e->label->color.a = 0.5f;  // fading: drawn fainter from the same bitmap
    Draw();
    EXPECT_EQ(renderer->stats().labelRenders, renders);
    // At half alpha a white letter comes out near 128, under this threshold, so few if any pixels
    // should match.
    const Ink faint = Find([](RGBA p) { return p.r > 200; });
    EXPECT_LT(faint.count, bright.count / 4);

    e->label->text = "456";
    Draw();
    EXPECT_EQ(renderer->stats().labelRenders, renders + 1);
    // Unlike alpha, a change of the colour itself needs a new bitmap.
    e->label->color = {1, 0, 0, 1};
    Draw();
    EXPECT_EQ(renderer->stats().labelRenders, renders + 2);
    // A larger scale needs a bitmap at the new size, or the text would be blurred by stretching.
    e->scale = {2, 2};
    Draw();
    EXPECT_EQ(renderer->stats().labelRenders, renders + 3);
}

TEST_F(HeadlessDrawing, ScreenshotSavesTheLastFrameWithoutAnyVideoDriver) {
    // Twice the size of the display, so every pixel is covered and any of them can be checked.
    Add(MakeImage("Images/white", {400, 400}, {}, {0, 0, 1, 1}));
    Draw();
    // The test does not create the "shots" directory, so Screenshot has to.
    const fs::path shot = dir.path() / "shots" / "frame.png";
    ASSERT_TRUE(display->Screenshot(shot));
    SDL_Surface* loaded = IMG_Load(shot.string().c_str());
    ASSERT_NE(loaded, nullptr);
    // The loaded surface may have another layout. Converting fixes the byte order as red, green,
    // blue, alpha, which the reads below rely on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, kPx);
    EXPECT_EQ(rgba->h, kPx);
    // Steps to pixel (50, 50) by the surface's pitch, because a row can be longer in memory than
    // its pixels need.
    const auto* p = static_cast<const uint8_t*>(rgba->pixels) + 50 * rgba->pitch + 50 * 4;
    EXPECT_EQ(int(p[0]), 0);
    EXPECT_EQ(int(p[2]), 255);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(loaded);
    // Neither the headless display nor the screenshot may have started SDL's video subsystem.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST_F(HeadlessDrawing, AWindowDrawsAndReadsBackTheSameWay) {
    // SDL's dummy video driver stands in for a screen: the window path (its own
    // off-screen frame, presenting, reading back) runs without one.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    auto window = Display::OpenWindow("test", 120, 80, false);
    // Reset at once, so the choice of driver does not carry over to later tests.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsHeadless());
    EXPECT_EQ(window->Size(), (PixelSize{120, 80}));
    {
        // The inner block ends this renderer's life before the window it draws on is closed below.
        Renderer onWindow(*window);
        // A blue background tells pixels that were cleared from pixels that were never written.
        onWindow.clearColor = {0, 0, 1, 1};
        Add(MakeImage("Images/red", {60, 40}));
        onWindow.Draw(*scene.root(), {120, 80});
        std::vector<uint8_t> rgba;
        PixelSize size;
        ASSERT_TRUE(window->ReadPixels(rgba, size));
        ASSERT_EQ(size, (PixelSize{120, 80}));
        // Uses the window's row length of 120; the fixture's Pixel counts 200 to a row and would
        // read the wrong place.
        auto at = [&](int x, int y) { const uint8_t* p = &rgba[(size_t(y) * 120 + size_t(x)) * 4]; return RGBA{p[0], p[1], p[2], p[3]}; };
        // One unit is one pixel here, so the 60 × 40 picture covers columns 30 to 90 and rows 20
        // to 60. The corner at (5, 5) is left as background.
        EXPECT_TRUE(Near(at(60, 40), 255, 0, 0)) << Show(at(60, 40));
        EXPECT_TRUE(Near(at(5, 5), 0, 0, 255)) << Show(at(5, 5));
        EXPECT_TRUE(window->Screenshot(dir.path() / "window.png"));
        EXPECT_FALSE(window->PollEvents().quit);
    }
    window.reset();
    // Closing the window must also shut down the video subsystem it started, so that a later
    // headless test finds it off.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}
