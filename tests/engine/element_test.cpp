/*
 * Exercises the element tree and the frame loop that drives it, without a window. Elements are put
 * under the loop's scene root and Step is called by hand, so a test decides how many frames pass.
 * Destruction is flagged at once but carried out by the next Step, and components are counted to
 * see which callbacks ran and how often.
 */
#include <gtest/gtest.h>

#include "engine/Element.h"
#include "engine/FrameLoop.h"

using namespace engine;

namespace {

struct CountingComponent : Component {
    int starts = 0, updates = 0, fixed = 0;
    void Start() override { ++starts; }
    void Update(float) override { ++updates; }
    void FixedUpdate(float) override { ++fixed; }
};

}  // namespace

TEST(ElementTree, DestroyTakesEffectAtEndOfFrameAndHandlesSeeGone) {
    FrameLoop loop;
    auto parent = Element::Create("Popup");
    auto child = Element::Create("Title");
    parent->AddChild(child);
    loop.scene().root()->AddChild(parent);
    ElementRef parentRef = parent;
    ElementRef childRef = child;
    // With the test's own pointers dropped, only the tree keeps the elements alive; otherwise the
    // two refs could not turn empty below.
    parent.reset();
    child.reset();

    parentRef->Destroy();
    // Still there during the frame, but flagged and no longer found by name.
    ASSERT_TRUE(parentRef);
    EXPECT_TRUE(childRef->IsDestroyed());
    EXPECT_EQ(loop.scene().root()->Find("Title"), nullptr);

    loop.Step(FrameLoop::kHeadlessFrame);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(loop.scene().root()->children().empty());
}

TEST(ElementTree, ReparentingKeepsLocalValuesAndDrawingOrder) {
    auto a = Element::Create("A");
    auto b = Element::Create("B");
    auto x = Element::Create("X");
    a->position = {10, 20};
    x->position = {1, 2};
    a->AddChild(x);
    // Adding to a second parent takes x out of the first, and its local position stays (1, 2)
    // instead of being recalculated.
    b->AddChild(x);  // moves
    EXPECT_TRUE(a->children().empty());
    ASSERT_EQ(b->children().size(), 1u);
    EXPECT_EQ(x->parent(), b.get());
    EXPECT_EQ(x->position, (Vec2{1, 2}));

    auto y = Element::Create("Y");
    b->AddChild(y);
    y->SetSiblingIndex(0);
    EXPECT_EQ(b->children().front().get(), y.get());
    EXPECT_EQ(b->FindPath("X"), x.get());
}

TEST(ElementTree, WorldPositionFollowsParentScaleAndRotation) {
    auto root = Element::Create("root");
    auto mid = Element::Create("mid");
    auto leaf = Element::Create("leaf");
    root->AddChild(mid);
    mid->AddChild(leaf);
    mid->position = {100, 0};
    mid->scale = {2, 2};
    mid->rotation = 90;
    leaf->position = {10, 0};
    // The leaf's (10, 0) is scaled by 2 to (20, 0), turned 90 degrees to (0, 20) and moved by
    // (100, 0), giving (100, 20).
    Vec2 w = leaf->WorldPosition();
    EXPECT_NEAR(w.x, 100, 1e-3);
    EXPECT_NEAR(w.y, 20, 1e-3);
    EXPECT_EQ(leaf->WorldScale(), (Vec2{2, 2}));
}

TEST(FrameLoop, FixedStepsAccumulateAtTwoHundredPerSecond) {
    FrameLoop loop;
    auto e = Element::Create("e");
    auto* c = e->AddComponent<CountingComponent>();
    loop.scene().root()->AddChild(e);
    // Sixty headless frames make one second. One frame holds 3.33 fixed steps, so the remainder
    // has to carry over to the next frame; dropping it would give 180 steps instead of 200.
    for (int i = 0; i < 60; ++i) loop.Step(FrameLoop::kHeadlessFrame);
    EXPECT_EQ(c->starts, 1);
    EXPECT_EQ(c->updates, 60);
    EXPECT_EQ(c->fixed, 200);  // one second of 0.005 s steps
    EXPECT_NEAR(loop.time(), 1.0, 1e-9);
}

TEST(FrameLoop, InactiveSubtreeIsNotUpdated) {
    FrameLoop loop;
    auto parent = Element::Create("p");
    auto child = Element::Create("c");
    parent->AddChild(child);
    auto* c = child->AddComponent<CountingComponent>();
    loop.scene().root()->AddChild(parent);
    parent->SetActive(false);
    loop.Step(FrameLoop::kHeadlessFrame);
    EXPECT_EQ(c->updates, 0);
    EXPECT_FALSE(child->activeInHierarchy());
    parent->SetActive(true);
    // Switching the parent back on is enough: the child resumes with this frame, and the skipped
    // one is not made up for.
    loop.Step(FrameLoop::kHeadlessFrame);
    EXPECT_EQ(c->updates, 1);
}

TEST(FrameLoop, AThrowingHookIsLoggedAndTheFrameGoesOn) {
    FrameLoop loop;
    bool endReached = false;
    // The draw hook runs inside Step, so its exception must be caught there for the end-of-frame
    // hooks to run still.
    loop.onDraw = [] { throw std::runtime_error("draw failed"); };
    loop.onEndFrame.push_back([&] { endReached = true; });
    EXPECT_NO_THROW(loop.Step(FrameLoop::kHeadlessFrame));
    EXPECT_TRUE(endReached);
}
