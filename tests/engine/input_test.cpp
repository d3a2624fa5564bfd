// Taps on the element tree: which element takes them and what buttons do with them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ElementBoxes.h"
#include "engine/Element.h"
#include "engine/FrameLoop.h"
#include "engine/Input.h"
#include "engine/Log.h"

using namespace engine;

namespace {

// A tree of buttons that write what happens to them into one journal.
class Taps : public ::testing::Test {
protected:
    // Positions are relative to the parent and mark the box's centre; without a parent the box
    // goes under the scene's root. A later box lies over its earlier siblings.
    Element* Box(const std::string& name, Vec2 pos, Vec2 size, Element* parent = nullptr) {
        return testsupport::AddBox(parent ? *parent : *scene.root(), name, pos, size);
    }
    Element* ButtonBox(const std::string& name, Vec2 pos, Vec2 size, Element* parent = nullptr) {
        Element* e = Box(name, pos, size, parent);
        // The handlers copy the name, since they run long after this call has returned, and
        // capture the fixture for its journal.
        auto& b = e->button.emplace();
        b.onClick = [this, name] { journal.push_back("click " + name); };
        b.onPressed = [this, name] { journal.push_back("press " + name); };
        b.onReleased = [this, name] { journal.push_back("release " + name); };
        return e;
    }
    // Gives the element a label and no image, so only the label can decide whether it takes a tap.
    // The tree keeps the element once it is added, which is why the plain pointer outlives the
    // local e.
    Element* LabelBox(const std::string& name, Vec2 pos, Vec2 size, Element* parent = nullptr) {
        auto e = Element::Create(name);
        e->position = pos;
        auto& l = e->label.emplace();
        l.text = name;
        l.size = size;
        (parent ? parent : scene.root())->AddChild(e);
        return e.get();
    }
    void TapAt(Vec2 p) {
        input.PointerDown(*scene.root(), p);
        input.PointerUp(*scene.root(), p);
    }
    // An empty name stands for no hit, so boxes looked up this way need names of their own.
    std::string HitName(Vec2 p) {
        Element* e = Input::HitTest(*scene.root(), p);
        return e ? e->name() : "";
    }
    using J = std::vector<std::string>;

    Scene scene;
    Input input;
    J journal;
};

}  // namespace

TEST_F(Taps, TopMostTargetWins) {
    ButtonBox("back", {0, 0}, {200, 200});
    ButtonBox("front", {50, 0}, {100, 100});             // later sibling: over "back"
    Element* parent = ButtonBox("parent", {-60, 60}, {60, 60});
    ButtonBox("child", {10, 0}, {20, 20}, parent);        // child: over its parent
    Box("cover", {-60, -60}, {50, 50});                   // a picture without a button
    struct Case { Vec2 at; const char* hit; };
    // "front" covers x 0 to 100 and "back" x -100 to 100, so 101 misses both, while 99, 99 lies
    // above "front" and still in "back". "child" has its world centre at -60 + 10 = -50, 60, and
    // -80, 60 is in "parent" beside it.
    const Case cases[] = {
        {{50, 0}, "front"}, {{-20, 0}, "back"}, {{-50, 60}, "child"}, {{-80, 60}, "parent"},
        {{-60, -60}, "cover"}, {{150, 0}, ""}, {{99, 99}, "back"}, {{101, 0}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        EXPECT_EQ(HitName(c.at), c.hit);
    }
    TapAt({50, 0});
    TapAt({-50, 60});
    TapAt({-60, -60});  // the picture takes the tap: "back" under it gets nothing
    EXPECT_EQ(journal, (J{"press front", "release front", "click front", "press child", "release child",
                          "click child"}));
}

TEST_F(Taps, LabelsAndNonTargetsLetTapsThrough) {
    Element* button = ButtonBox("button", {0, 0}, {200, 60});
    LabelBox("caption", {0, 0}, {200, 60}, button);
    LabelBox("over", {0, 0}, {300, 300});
    Element* glass = Box("glass", {0, 0}, {300, 300});
    glass->image->raycastTarget = false;
    Element* hidden = Box("hidden", {0, 0}, {300, 300});
    hidden->image->enabled = false;
    Element* inactive = Box("inactive", {0, 0}, {300, 300});
    inactive->SetActive(false);
    // Five elements lie over the button at this point: its own caption, a label, a picture that is
    // no target, a disabled picture and an inactive element. The tap has to pass them all.
    TapAt({0, 0});
    EXPECT_EQ(journal, (J{"press button", "release button", "click button"}));

    // The label has no button on itself or above it in the tree, so the tap ends there instead of
    // falling through.
    scene.root()->Find("over")->label->raycastTarget = true;  // a label that does take taps
    journal.clear();
    TapAt({0, 0});
    EXPECT_TRUE(journal.empty());
}

TEST_F(Taps, ATapOnAPictureGoesToTheNearestButtonAbove) {
    Element* button = ButtonBox("button", {0, 0}, {100, 100});
    Box("icon", {0, 0}, {40, 40}, button);
    Element* group = Box("group", {0, 0}, {10, 10}, button);
    // The world centre is 30, 30, outside the small group but inside the button. The search for a
    // button climbs from "deep" past "group", which has none.
    Box("deep", {30, 30}, {20, 20}, group);
    EXPECT_EQ(Input::ButtonAt(*scene.root(), {0, 0}), button);
    EXPECT_EQ(Input::ButtonAt(*scene.root(), {30, 30}), button);
    TapAt({30, 30});
    EXPECT_EQ(journal, (J{"press button", "release button", "click button"}));
}

TEST_F(Taps, ANonInteractableButtonBlocksButTakesNothing) {
    ButtonBox("under", {0, 0}, {200, 200});
    Element* off = ButtonBox("off", {0, 0}, {100, 100});
    off->button->interactable = false;
    TapAt({0, 0});
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(off->button->isPressed);
    // This point is outside "off", which reaches to 50, and inside "under", which reaches to 100.
    // It shows that "under" works and was only blocked before.
    TapAt({80, 80});
    EXPECT_EQ(journal, (J{"press under", "release under", "click under"}));
}

TEST_F(Taps, PressAndReleaseAndWhereTheReleaseHappens) {
    Element* a = ButtonBox("a", {-50, 0}, {80, 80});
    ButtonBox("b", {50, 0}, {80, 80});

    input.PointerDown(*scene.root(), {-50, 0});
    EXPECT_TRUE(a->button->isPressed);
    EXPECT_EQ(input.pressed(), a);
    // The button that was pressed still hears its release, wherever the pointer is, so that it can
    // return to its normal look.
    input.PointerUp(*scene.root(), {-50, 200});  // released outside: no click
    EXPECT_FALSE(a->button->isPressed);
    EXPECT_EQ(journal, (J{"press a", "release a"}));

    journal.clear();
    input.PointerDown(*scene.root(), {-50, 0});
    // The release goes to "a", which holds the press; "b" hears nothing, as no press began on it.
    input.PointerUp(*scene.root(), {50, 0});  // released over another button: neither clicks
    EXPECT_EQ(journal, (J{"press a", "release a"}));

    journal.clear();
    input.PointerDown(*scene.root(), {-50, 0});
    // Whether a click follows is settled at the release, not at the press: the release is
    // reported, the click is not.
    a->button->interactable = false;  // made non-interactable while held
    input.PointerUp(*scene.root(), {-50, 0});
    EXPECT_EQ(journal, (J{"press a", "release a"}));

    journal.clear();
    a->button->interactable = true;
    input.PointerDown(*scene.root(), {-50, 0});
    // After Cancel, lifting the pointer over the same button makes no click, and the two calls
    // together report one release, not two.
    input.Cancel();
    input.PointerUp(*scene.root(), {-50, 0});
    EXPECT_EQ(journal, (J{"press a", "release a"}));
}

TEST_F(Taps, MaskedOutPartsTakeNoTaps) {
    Element* panel = Box("panel", {0, 0}, {100, 100});
    panel->mask.emplace().size = {100, 100};
    ButtonBox("wide", {0, 0}, {300, 40}, panel);  // reaches past the panel's mask
    ButtonBox("beside", {120, 0}, {20, 100});      // not under the mask
    // "wide" reaches x 150 but the mask ends at 50, so 40 hits it and 80 hits nothing. Masking
    // limits the children of the panel, not its sibling "beside".
    EXPECT_EQ(HitName({40, 0}), "wide");
    EXPECT_EQ(HitName({80, 0}), "");
    EXPECT_EQ(HitName({120, 0}), "beside");
    TapAt({80, 0});
    EXPECT_TRUE(journal.empty());
    TapAt({40, 0});
    EXPECT_EQ(journal, (J{"press wide", "release wide", "click wide"}));
}

TEST_F(Taps, RectanglesFollowWorldPositionAndScale) {
    Element* parent = Box("parent", {100, 100}, {0, 0});
    parent->scale = {2, 2};
    ButtonBox("scaled", {10, 0}, {20, 20}, parent);  // world centre (120, 100), 40 × 40
    struct Case { Vec2 at; bool hit; };
    // The scaled box spans x 100 to 140 and y 80 to 120. The left edge at 100 belongs to it, and
    // 99 is already outside.
    const Case cases[] = {{{120, 100}, true}, {{139, 119}, true}, {{141, 100}, false}, {{110, 85}, true}, {{100, 100}, true},
                          {{99, 100}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        EXPECT_EQ(HitName(c.at) == "scaled", c.hit);
    }
}

TEST_F(Taps, TapByNameFindsTheTopMostActiveButton) {
    ButtonBox("OK", {0, 0}, {10, 10});
    Element* popup = Box("popup", {0, 0}, {10, 10});
    Element* top = ButtonBox("OK", {0, 0}, {10, 10}, popup);
    // Only the click handler is replaced, so press and release still write plain "OK" and the
    // click tells which of the two buttons was tapped.
    top->button->onClick = [this] { journal.push_back("click top OK"); };
    Element* hidden = ButtonBox("Hidden", {50, 0}, {10, 10});
    hidden->SetActive(false);
    Element* off = ButtonBox("Off", {100, 0}, {10, 10});
    off->button->interactable = false;
    Box("NoButton", {150, 0}, {10, 10});

    EXPECT_EQ(Input::FindButton(*scene.root(), "OK"), top);
    EXPECT_TRUE(Input::Tap(*scene.root(), "OK"));
    EXPECT_EQ(journal, (J{"press OK", "release OK", "click top OK"}));
    EXPECT_FALSE(top->button->isPressed);

    journal.clear();
    // An inactive button, an element without a button and an unknown name all give false.
    EXPECT_FALSE(Input::Tap(*scene.root(), "Hidden"));
    EXPECT_FALSE(Input::Tap(*scene.root(), "NoButton"));
    EXPECT_FALSE(Input::Tap(*scene.root(), "Missing"));
    EXPECT_EQ(Input::TapButton(*scene.root(), "Missing").kind, Input::TapResult::Kind::NoButton);
    EXPECT_TRUE(Input::Tap(*scene.root(), "Off"));  // reached, but it does nothing
    EXPECT_TRUE(journal.empty());

    // With the popup inactive its "OK" drops out of the search, and the same name now finds the
    // one beneath.
    popup->SetActive(false);
    EXPECT_TRUE(Input::Tap(*scene.root(), "OK"));
    EXPECT_EQ(journal, (J{"press OK", "release OK", "click OK"}));
}

TEST_F(Taps, HandlersMayDestroyTheirButtonOrFail) {
    FrameLoop loop;  // its scene queues destruction
    auto e = Element::Create("closer");
    e->image.emplace().size = {50, 50};
    // The handler holds a plain pointer: a shared one would make the element own itself through
    // its handler, and it would never end.
    e->button.emplace().onPressed = [raw = e.get()] { raw->Destroy(); };
    ElementRef ref = e;
    loop.scene().root()->AddChild(e);
    // Gives up the test's own hold, so that the element can end once the tree lets go of it. The
    // ElementRef does not keep it alive.
    e.reset();
    Input in;
    in.PointerDown(*loop.scene().root(), {0, 0});
    // Destroy only queues the element; this step carries it out, between the press and the
    // release.
    loop.Step(FrameLoop::kHeadlessFrame);
    EXPECT_FALSE(ref);
    in.PointerUp(*loop.scene().root(), {0, 0});  // the pressed button is gone: nothing happens

    std::vector<std::string> log;
    SetLogSink([&](engine::LogLevel, const std::string& l) { log.push_back(l); });
    Element* thrower = ButtonBox("thrower", {0, 0}, {50, 50});
    thrower->button->onClick = [] { throw std::runtime_error("boom"); };
    EXPECT_NO_THROW(TapAt({0, 0}));
    EXPECT_NO_THROW(Input::Tap(*scene.root(), "thrower"));
    // The sink refers to the local log, so it is removed before the ASSERT, which may leave the
    // test early. Two lines are expected, one for each tap whose handler threw.
    SetLogSink(nullptr);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("boom"), std::string::npos);
}

TEST(PixelToWorld, ScreenPixelsBecomeDesignUnitsAroundTheCentre) {
    struct Case { Vec2 pixel; Vec2 world; };
    // 450 × 800 pixels showing 640 × 1137.78 units.
    const Vec2 px{450, 800}, world{640, 640.0f * 800 / 450};
    // Pixels count down from the top left corner and world units up from the centre, so y changes
    // sign. For 337.5, 600: (337.5 - 225) × 640 / 450 = 160, and 200 pixels below the middle is a
    // quarter of the world's height.
    const Case cases[] = {
        {{225, 400}, {0, 0}},
        {{0, 0}, {-320, world.y / 2}},
        {{450, 800}, {320, -world.y / 2}},
        {{337.5f, 600}, {160, -world.y / 4}},
    };
    for (const auto& c : cases) {
        const Vec2 w = Input::PixelToWorld(c.pixel, px, world);
        EXPECT_NEAR(w.x, c.world.x, 1e-3);
        EXPECT_NEAR(w.y, c.world.y, 1e-3);
    }
}

TEST_F(Taps, ATapByNameReachesAButtonOnlyWhenNothingLiesOverItsCentre) {
    Element* spin = ButtonBox("Spin", {100, -100}, {80, 80});
    EXPECT_TRUE(Input::Tap(*scene.root(), "Spin"));
    EXPECT_EQ(journal, (std::vector<std::string>{"press Spin", "release Spin", "click Spin"}));

    journal.clear();
    Element* overlay = Box("Overlay", {0, 0}, {640, 1136});  // drawn later: over the button
    const Input::TapResult covered = Input::TapButton(*scene.root(), "Spin");
    EXPECT_EQ(covered.kind, Input::TapResult::Kind::Covered);
    EXPECT_EQ(covered.coveredBy, "Overlay");
    EXPECT_TRUE(journal.empty());

    // What covers it is named by its nearest named ancestor when it has no name of its own.
    auto unnamed = Element::Create("");
    // The overlay sits at 0, 0, so this small picture lands exactly on the centre of "Spin", the
    // one point a tap by name tests.
    unnamed->position = {100, -100};
    unnamed->image.emplace().size = {10, 10};
    overlay->AddChild(unnamed);
    EXPECT_EQ(Input::TapButton(*scene.root(), "Spin").coveredBy, "Overlay");

    overlay->SetActive(false);
    ButtonBox("Other", {100, -100}, {20, 20});  // another button over its centre
    EXPECT_EQ(Input::TapButton(*scene.root(), "Spin").coveredBy, "Other");
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(Input::Tap(*scene.root(), "Nobody"));

    // A button that takes no taps itself is reached by nothing.
    Element* ghost = ButtonBox("Ghost", {-200, 200}, {20, 20});
    ghost->image->raycastTarget = false;
    const Input::TapResult missed = Input::TapButton(*scene.root(), "Ghost");
    // Covered means that the tap did not arrive at the button, even with nothing over it; the
    // empty coveredBy tells this case from a real cover.
    EXPECT_EQ(missed.kind, Input::TapResult::Kind::Covered);
    EXPECT_EQ(missed.coveredBy, "");
    EXPECT_TRUE(journal.empty());
    EXPECT_NE(spin, nullptr);
}

TEST_F(Taps, TheBackKeyTapsTheTopMostBackButtonUnlessSomethingLiesOverIt) {
    EXPECT_EQ(Input::TapBack(*scene.root()).kind, Input::TapResult::Kind::NoButton);
    ButtonBox("Spin", {100, -100}, {80, 80});  // no back button: the back key finds nothing
    EXPECT_EQ(Input::TapBack(*scene.root()).kind, Input::TapResult::Kind::NoButton);

    Element* lower = Box("Lower Dialog", {0, 0}, {640, 1136});
    // isBack marks the button that the back key may press. "Upper Ok" below goes without the mark
    // and must not be chosen, though it is in the top dialog.
    ButtonBox("Lower Close", {250, 400}, {40, 40}, lower)->button->isBack = true;
    Element* upper = Box("Upper Dialog", {0, 0}, {640, 1136});
    ButtonBox("Upper Ok", {0, -100}, {100, 40}, upper);
    ButtonBox("Upper Cancel", {0, -200}, {100, 40}, upper)->button->isBack = true;

    EXPECT_TRUE(Input::TapBack(*scene.root()).Reached());
    EXPECT_EQ(journal, (J{"press Upper Cancel", "release Upper Cancel", "click Upper Cancel"}));

    // The upper dialog gone, the back key closes the one under it.
    journal.clear();
    upper->SetActive(false);
    EXPECT_TRUE(Input::TapBack(*scene.root()).Reached());
    EXPECT_EQ(journal, (J{"press Lower Close", "release Lower Close", "click Lower Close"}));

    // A dialog without a back button over it: nothing is pressed, neither it nor what lies below.
    journal.clear();
    Element* modal = Box("Award", {0, 0}, {640, 1136});
    ButtonBox("Start", {0, -100}, {100, 40}, modal);
    // The search finds "Lower Close" as the top-most active back button, but the tap at its
    // centre, 250, 400, lands on "Award". The key must not close a dialog hidden behind another.
    const Input::TapResult r = Input::TapBack(*scene.root());
    EXPECT_EQ(r.kind, Input::TapResult::Kind::Covered);
    EXPECT_EQ(r.coveredBy, "Award");
    EXPECT_TRUE(journal.empty());

    // A back button that is not interactable (an ad's close before its time) takes nothing.
    modal->SetActive(false);
    Element* ad = Box("Ad", {0, 0}, {640, 1136});
    Element* adClose = ButtonBox("Ad Close", {250, 400}, {40, 40}, ad);
    adClose->button->isBack = true;
    adClose->button->interactable = false;
    // The ad's button is chosen although it is off, and the key does not move on to "Lower Close"
    // beneath it. Reached says only that the tap arrived, not that a handler ran.
    EXPECT_TRUE(Input::TapBack(*scene.root()).Reached());
    EXPECT_TRUE(journal.empty());
}
