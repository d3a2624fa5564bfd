// The buttons a finger can press now, as a screen reader is offered them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ElementBoxes.h"
#include "engine/Element.h"
#include "engine/Pressable.h"

using namespace engine;

namespace {

// Checks which buttons a scene offers for pressing, in what order, under which caption and with
// what rectangle. Tests build a tree of boxes under the scene's root through the helpers, then
// compare the captions listed for the whole tree with the expected ones. The order of adding
// matters, since a box added later is drawn over its earlier siblings and can take their taps.
// GoogleTest makes a new fixture for each test, so no boxes carry over.
class Pressable : public ::testing::Test {
protected:
    // The position is relative to the parent; without one, the box goes directly under the scene's
    // root.
    Element* Box(const std::string& name, Vec2 pos, Vec2 size, Element* parent = nullptr) {
        return testsupport::AddBox(parent ? *parent : *scene.root(), name, pos, size);
    }
    Element* ButtonBox(const std::string& name, Vec2 pos, Vec2 size = {80, 40}, Element* parent = nullptr) {
        Element* e = Box(name, pos, size, parent);
        e->button.emplace();
        return e;
    }
    // Keeps the order of the list, so a comparison checks sorting as well as membership.
    std::vector<std::string> Captions() {
        std::vector<std::string> out;
        for (const PressableButton& b : PressableButtons(*scene.root())) out.push_back(b.caption);
        return out;
    }

    Scene scene;
};

}  // namespace

// Added out of order on purpose. The lower three differ by at most 15 units in height, less than a
// button's 40, so x alone orders them: -100, 0, 100.
TEST_F(Pressable, ButtonsComeInReadingOrderRowsFromTheTopEachFromTheLeft) {
    ButtonBox("right", {100, -200});
    ButtonBox("top", {0, 300});
    ButtonBox("left", {-100, -205});  // a little lower, still the same row
    ButtonBox("middle", {0, -190});
    EXPECT_EQ(Captions(), (std::vector<std::string>{"top", "left", "middle", "right"}));
}

TEST_F(Pressable, OnlyWhatAFingerCanPressNowIsListed) {
    ButtonBox("shown", {0, 200});
    ButtonBox("inactive", {0, 100})->SetActive(false);
    ButtonBox("not interactable", {0, 0})->button->interactable = false;
    Element* parent = Box("hidden parent", {0, -100}, {10, 10});
    ButtonBox("in a hidden parent", {0, 0}, {80, 40}, parent);
    parent->SetActive(false);
    ButtonBox("covered", {0, -200});
    Box("overlay", {0, -200}, {200, 200});  // drawn later: over the button, takes its taps
    // The overlay spans y from -300 to -100, so at -400 only the cleared flag keeps this button
    // out.
    ButtonBox("no tap target", {0, -400})->image->raycastTarget = false;
    EXPECT_EQ(Captions(), (std::vector<std::string>{"shown"}));
}

TEST_F(Pressable, AButtonOnItsOverlayIsListedWhileTheOneUnderneathIsNot) {
    ButtonBox("under", {0, 0});
    Element* overlay = Box("overlay", {0, 0}, {600, 600});
    ButtonBox("on the overlay", {0, 100}, {80, 40}, overlay);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"on the overlay"}));
}

TEST_F(Pressable, ACaptionIsTheButtonsOwnElseItsTextsElseItsName) {
    struct Case {
        const char* caption;
        std::vector<const char*> texts;
        const char* expected;
    };
    // Tags are dropped, line breaks and runs of spaces become one space, and several texts are
    // joined by a space; a text of blanks alone counts as none.
    const Case cases[] = {
        {"SPIN", {"AUTO"}, "SPIN"},
        {"", {"<size=50><color=#ffff00ff>12</color></size>", "FREE\n GAMES"}, "12 FREE GAMES"},
        {"", {"  "}, "Named Button"},
        {"", {}, "Named Button"},
    };
    for (const Case& c : cases) {
        Scene fresh;
        auto e = Element::Create("Named Button");
        e->image.emplace().size = {80, 40};
        e->button.emplace().caption = c.caption;
        for (const char* text : c.texts) {
            auto label = Element::Create("");
            label->label.emplace().text = text;
            e->AddChild(label);
        }
        fresh.root()->AddChild(e);
        EXPECT_EQ(CaptionOf(*e), c.expected) << c.caption;
    }
}

TEST_F(Pressable, TheRectangleIsWhereTheButtonTakesTapsScaledAsDrawn) {
    Element* parent = Box("scaled", {50, 60}, {1000, 1000});
    parent->scale = {2, 2};
    parent->image->raycastTarget = false;
    ButtonBox("inner", {10, -5}, {80, 40}, parent);
    const std::vector<PressableButton> buttons = PressableButtons(*scene.root());
    ASSERT_EQ(buttons.size(), 1u);
    // The parent's scale applies to offset and size: 50 + 2 × 10 = 70, 60 + 2 × -5 = 50, and 80 ×
    // 40 becomes 160 × 80.
    EXPECT_FLOAT_EQ(buttons[0].centre.x, 70);
    EXPECT_FLOAT_EQ(buttons[0].centre.y, 50);
    EXPECT_FLOAT_EQ(buttons[0].size.x, 160);
    EXPECT_FLOAT_EQ(buttons[0].size.y, 80);
}
