#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/RenderTiles.h"

namespace engine {

class Element;

// A fingerprint of everything a piece's pixels depend on (FNV-1a over the values' bytes).
struct LookHash {
    uint64_t value = 1469598103934665603ull;
    LookHash& AddBytes(const void* data, size_t n);
    LookHash& Add(const std::string& s) { return AddBytes(s.data(), s.size()).Add(int(s.size())); }
    LookHash& Add(float v) { return AddBytes(&v, sizeof v); }
    LookHash& Add(int v) { return AddBytes(&v, sizeof v); }
    LookHash& Add(Vec2 v) { return Add(v.x).Add(v.y); }
    LookHash& Add(const PixelRect& r) { return Add(r.x).Add(r.y).Add(r.w).Add(r.h); }
    template <class T>
    LookHash& Add(const T& plain) { return AddBytes(&plain, sizeof plain); }
};

// One thing a frame draws: an element's image (part 0) or label (part 1), the screen pixels it
// may touch, and how it looks. drawnWhole: its pixels come out right only when it is drawn
// whole (a bitmap SDL scales, whose sampling shifts when a clip cuts it), so a redrawn
// rectangle that meets it grows to hold all of it.
struct DrawnPiece {
    const Element* owner = nullptr;
    int part = 0;
    PixelRect area;
    uint64_t look = 0;
    bool drawnWhole = false;
    // The pixels it can ink, without the margin `area` keeps for rounding (empty: as `area`).
    PixelRect inked;
    // The pixels it covers whole with opaque ones (empty: none known).
    PixelRect covers;
};

// The screen's damage from one frame to the next: the pieces of each frame are noted in drawing
// order, and every piece that appeared, went, moved, changed its look or its place in the order
// marks the pixels it covered and covers now. A few rectangles come out, overlapping ones merged.
class DamageTracker {
public:
    static constexpr size_t kMaxRectangles = 6;

    // The next frame's pieces follow; those noted so far become the frame before.
    void BeginFrame();
    void Note(const DrawnPiece& piece) { _pieces.push_back(piece); }
    // The rectangles (within screen) to draw again; after Forget, or on a new screen size, the
    // whole screen.
    std::vector<PixelRect> Changes(const PixelRect& screen);
    // What was drawn before is lost (a new frame, a lost device): the next frame is drawn whole.
    void Forget() { _forgotten = true; }
    const std::vector<DrawnPiece>& pieces() const { return _pieces; }
    // The look of this frame's piece `index` is another than the one noted (it is drawn elsewhere).
    void SetLook(size_t index, uint64_t look) { _pieces.at(index).look = look; }

private:
    std::vector<DrawnPiece> _pieces, _before;
    PixelRect _screen;
    bool _forgotten = true;
};

// The smallest rectangle holding both (either may be empty).
PixelRect Union(const PixelRect& a, const PixelRect& b);
// Rectangles that overlap are merged; then, while there are more than maxCount, the pair whose
// merging adds the fewest pixels.
std::vector<PixelRect> MergeRectangles(std::vector<PixelRect> rects, size_t maxCount);

}  // namespace engine
