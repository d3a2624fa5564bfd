// The screen's damage from one frame's pieces to the next: what changed marks where it was and
// where it is, nothing else does, and the rectangles that come out are few and cover it all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Damage.h"

namespace {

using engine::DamageTracker;
using engine::DrawnPiece;
using engine::PixelRect;

// Rectangles read x, y, width, height, so this screen ends at x 400 and y 600.
const PixelRect SCREEN{0, 0, 400, 600};

// Stand-ins for elements: only their addresses are compared.
const int A = 1, B = 2, C = 3;

// Builds one drawn piece whose identity is the address of the given int, cast to an element
// pointer. The look stands for the piece's appearance: the same owner and area with another number
// counts as changed.
DrawnPiece Piece(const int& owner, PixelRect area, uint64_t look = 1, bool drawnWhole = false) {
    return {reinterpret_cast<const engine::Element*>(&owner), 0, area, look, drawnWhole, {}, {}};
}

// Two frames' pieces in; the second frame's damage out.
std::vector<PixelRect> Damage(const std::vector<DrawnPiece>& before, const std::vector<DrawnPiece>& now) {
    // Each frame runs in this order: BeginFrame, one Note for each piece in drawing order, then
    // Changes, which compares with the frame before.
    DamageTracker tracker;
    tracker.BeginFrame();
    for (const auto& p : before) tracker.Note(p);
    EXPECT_EQ(tracker.Changes(SCREEN), std::vector<PixelRect>{SCREEN});  // a first frame is drawn whole
    tracker.BeginFrame();
    for (const auto& p : now) tracker.Note(p);
    return tracker.Changes(SCREEN);
}

struct Case {
    const char* what;
    std::vector<DrawnPiece> before, now;
    std::vector<PixelRect> damage;
};

TEST(Damage, WhatChangedMarksWhereItWasAndWhereItIs) {
    const PixelRect a{10, 10, 20, 20}, b{100, 100, 30, 30}, c{300, 400, 10, 10};
    // The lists are compared in order, so a case also fixes which rectangle comes first: in "went
    // before a new one came" the new piece's c precedes the vanished a. Moving from x 10 to x 15
    // joins 10-30 and 15-35 into one rectangle 25 wide. At 390, 590 a piece of 40 × 40 keeps only
    // 10 × 10 on the screen. A piece drawn whole need not change itself: the damage at a meets it
    // and grows to its full 200 × 200.
    const std::vector<Case> cases = {
        {"nothing changed", {Piece(A, a), Piece(B, b)}, {Piece(A, a), Piece(B, b)}, {}},
        {"a new look in place", {Piece(A, a), Piece(B, b)}, {Piece(A, a, 2), Piece(B, b)}, {a}},
        {"moved apart: both places", {Piece(A, a)}, {Piece(A, c)}, {a, c}},
        {"moved onto its old place: one rectangle", {Piece(A, {10, 10, 20, 20})}, {Piece(A, {15, 10, 20, 20})},
         {{10, 10, 25, 20}}},
        {"appeared", {Piece(A, a)}, {Piece(A, a), Piece(B, b)}, {b}},
        {"went", {Piece(A, a), Piece(B, b)}, {Piece(B, b)}, {a}},
        {"went before a new one came", {Piece(A, a), Piece(B, b)}, {Piece(B, b), Piece(C, c)}, {c, a}},
        {"drawn in the other order", {Piece(A, a), Piece(B, b)}, {Piece(B, b), Piece(A, a)}, {a}},
        {"off the screen: cut to it", {Piece(A, a)}, {Piece(A, {390, 590, 40, 40})}, {a, {390, 590, 10, 10}}},
        {"one drawn whole grows the rectangle that meets it",
         {Piece(A, a), Piece(B, {0, 0, 200, 200}, 1, true)},
         {Piece(A, a, 2), Piece(B, {0, 0, 200, 200}, 1, true)},
         {{0, 0, 200, 200}}},
        {"one drawn whole that no change meets stays out", {Piece(A, a), Piece(B, b, 1, true)},
         {Piece(A, a, 2), Piece(B, b, 1, true)}, {a}},
    };
    for (const Case& c : cases) EXPECT_EQ(Damage(c.before, c.now), c.damage) << c.what;
}

TEST(Damage, AfterForgetOrANewScreenSizeTheFrameIsDrawnWhole) {
    DamageTracker tracker;
    const std::vector<DrawnPiece> pieces = {Piece(A, {10, 10, 20, 20})};
    // Two equal frames first, so that the tracker has something to compare with and a whole frame
    // later can only come from Forget.
    for (int frame = 0; frame < 2; ++frame) {
        tracker.BeginFrame();
        for (const auto& p : pieces) tracker.Note(p);
        tracker.Changes(SCREEN);
    }
    tracker.BeginFrame();
    for (const auto& p : pieces) tracker.Note(p);
    tracker.Forget();
    EXPECT_EQ(tracker.Changes(SCREEN), std::vector<PixelRect>{SCREEN});
    // The frame noted before Forget still serves as the comparison for this one, so equal pieces
    // give no damage again.
    tracker.BeginFrame();
    for (const auto& p : pieces) tracker.Note(p);
    EXPECT_TRUE(tracker.Changes(SCREEN).empty());
    tracker.BeginFrame();
    for (const auto& p : pieces) tracker.Note(p);
    // The sides are swapped, so the area in pixels stays the same and only the shape tells the
    // sizes apart.
    const PixelRect rotated{0, 0, 600, 400};
    EXPECT_EQ(tracker.Changes(rotated), std::vector<PixelRect>{rotated});
}

TEST(Damage, ManyRectanglesMergeIntoAFewThatCoverThemAll) {
    std::vector<PixelRect> rects;
    for (int i = 0; i < 20; ++i) rects.push_back({i * 19, (i % 5) * 100, 8, 8});
    const std::vector<PixelRect> merged = engine::MergeRectangles(rects, DamageTracker::kMaxRectangles);
    EXPECT_LE(merged.size(), DamageTracker::kMaxRectangles);
    for (const PixelRect& r : rects) {
        bool covered = false;
        // The intersection equals r only when r lies wholly inside m, so one merged rectangle must
        // hold it alone; two halves would not count.
        for (const PixelRect& m : merged) covered = covered || engine::Intersection(m, r) == r;
        EXPECT_TRUE(covered) << r.x << "," << r.y;
    }
    // No two results may overlap, or the shared pixels would be drawn twice.
    for (size_t i = 0; i < merged.size(); ++i)
        for (size_t j = i + 1; j < merged.size(); ++j) EXPECT_TRUE(engine::Intersection(merged[i], merged[j]).IsEmpty());
}

}  // namespace
