/*
 * Finds the parts of the screen that must be drawn again by comparing the pieces noted this frame
 * with those of the frame before. BeginFrame turns the current list into the previous one, so it
 * comes before the frame's notes, and Changes comes after them. Changes collects the old and new
 * areas of whatever differs, and MergeRectangles reduces them to a few rectangles that do not
 * overlap.
 */
#include "engine/Damage.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace engine {

LookHash& LookHash::AddBytes(const void* data, size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        // The xor comes before the multiplication, which makes this FNV-1a; the product wraps
        // modulo 2^64. Bytes are hashed as they lie in memory.
        value ^= bytes[i];
        value *= 1099511628211ull;
    }
    return *this;
}

// An empty rectangle is left out, since its position would otherwise stretch the result.
// {0,0,10,10} and {20,5,10,10} give {0,0,30,15}.
PixelRect Union(const PixelRect& a, const PixelRect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

long Area(const PixelRect& r) { return r.IsEmpty() ? 0 : long(r.w) * r.h; }

bool Meet(const PixelRect& a, const PixelRect& b) { return !Intersection(a, b).IsEmpty(); }

bool Holds(const PixelRect& outer, const PixelRect& inner) { return Intersection(outer, inner) == inner; }

// Afterwards no two rectangles meet. The search starts over after each merge, because the larger
// rectangle may reach one it was already compared with; each merge removes a rectangle, so it
// ends.
void MergeOverlapping(std::vector<PixelRect>& rects) {
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                if (Meet(rects[i], rects[j])) {
                    rects[i] = Union(rects[i], rects[j]);
                    rects.erase(rects.begin() + long(j));
                    merged = true;
                    break;
                }
    }
}

}  // namespace

// A maxCount of 0 counts as 1. With only empty input the result is empty.
std::vector<PixelRect> MergeRectangles(std::vector<PixelRect> rects, size_t maxCount) {
    std::erase_if(rects, [](const PixelRect& r) { return r.IsEmpty(); });
    MergeOverlapping(rects);
    while (rects.size() > std::max<size_t>(1, maxCount)) {
        size_t bestI = 0, bestJ = 1;
        long bestGrowth = std::numeric_limits<long>::max();
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                // Growth is the number of pixels covered by neither rectangle: two 10 x 10 squares
                // with a gap of 10 between them give 300 - 100 - 100 = 100.
                const long growth = Area(Union(rects[i], rects[j])) - Area(rects[i]) - Area(rects[j]);
                if (growth < bestGrowth) bestGrowth = growth, bestI = i, bestJ = j;
            }
        rects[bestI] = Union(rects[bestI], rects[bestJ]);
        rects.erase(rects.begin() + long(bestJ));
        // The new union may cover rectangles that lay between the pair.
        MergeOverlapping(rects);
    }
    return rects;
}

void DamageTracker::BeginFrame() {
    // The swap keeps both lists' storage for reuse; what is cleared is the list from two frames
    // ago.
    _before.swap(_pieces);
    _pieces.clear();
}

std::vector<PixelRect> DamageTracker::Changes(const PixelRect& screen) {
    // The pieces noted stay in place, so the next frame can be compared with this one.
    if (_forgotten || !(screen == _screen)) {
        _forgotten = false;
        _screen = screen;
        return {screen};
    }
    std::vector<PixelRect> raw;
    const auto same = [](const DrawnPiece& a, const DrawnPiece& b) {
        return a.owner == b.owner && a.part == b.part && a.area == b.area && a.look == b.look;
    };
    // The sizes are compared first because std::equal reads as many entries from _before as
    // _pieces has.
    const bool sameOrder = _pieces.size() == _before.size() &&
                           std::equal(_pieces.begin(), _pieces.end(), _before.begin(), [](const auto& a, const auto& b) {
                               return a.owner == b.owner && a.part == b.part;
                           });
    if (sameOrder) {
        for (size_t i = 0; i < _pieces.size(); ++i)
            if (!same(_pieces[i], _before[i])) {
                // The old area must be cleared of what was there, the new one drawn.
                raw.push_back(_before[i].area);
                raw.push_back(_pieces[i].area);
            }
    } else {
        // Pieces came or went: each is matched with its namesake of the frame before. One that
        // now comes before a piece it used to follow has changed what lies over what, within
        // its own area.
        std::unordered_map<const Element*, std::pair<long, long>> before;  // owner → index of image, label
        for (size_t i = 0; i < _before.size(); ++i) {
            // An index of -1 means that the owner had no such part.
            auto& slot = before.try_emplace(_before[i].owner, -1, -1).first->second;
            (_before[i].part == 0 ? slot.first : slot.second) = long(i);
        }
        std::vector<bool> matched(_before.size(), false);
        // The highest old index met so far. If A, B, C becomes B, A, C, then B sets it to 1, A at
        // 0 lies below it and is marked, and C at 2 passes.
        long latest = -1;
        for (const DrawnPiece& p : _pieces) {
            auto it = before.find(p.owner);
            const long at = it == before.end() ? -1 : (p.part == 0 ? it->second.first : it->second.second);
            if (at < 0) {
                raw.push_back(p.area);
                continue;
            }
            matched[size_t(at)] = true;
            if (!same(p, _before[size_t(at)]) || at < latest) {
                raw.push_back(_before[size_t(at)].area);
                raw.push_back(p.area);
            }
            latest = std::max(latest, at);
        }
        // Unmatched pieces are gone, so what they covered is drawn again.
        for (size_t i = 0; i < _before.size(); ++i)
            if (!matched[i]) raw.push_back(_before[i].area);
    }
    // Pieces off the screen become empty here and are dropped by the merge.
    for (PixelRect& r : raw) r = Intersection(r, screen);
    std::vector<PixelRect> rects = MergeRectangles(std::move(raw), kMaxRectangles);
    // A piece that must be drawn whole takes its rectangle's bounds out to hold all of it.
    for (bool grown = true; grown && !rects.empty();) {
        grown = false;
        for (const DrawnPiece& p : _pieces) {
            if (!p.drawnWhole) continue;
            for (PixelRect& r : rects)
                if (Meet(r, p.area) && !Holds(r, p.area)) {
                    r = Intersection(Union(r, p.area), screen);
                    grown = true;
                }
        }
        if (grown) rects = MergeRectangles(std::move(rects), kMaxRectangles);
    }
    return rects;
}

}  // namespace engine
