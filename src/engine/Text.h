#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Element.h"
#include "engine/Math.h"

struct SDL_Surface;

namespace engine {

// One run of rich text with a single size and colour; tags already removed.
struct TextSpan {
    std::string text;  // UTF-8, may hold '\n'
    float size = 0;    // design units
    Color color;
    bool bold = false;
    bool italic = false;
    bool operator==(const TextSpan&) const = default;
};

// Splits rich text into spans. Understood tags, nestable: <size=N>…</size>,
// <color=#rrggbb>, <color=#rrggbbaa>, <color=name>…</color>, <b>…</b>, <i>…</i>.
// Anything else that looks like a tag is shown as it is written.
std::vector<TextSpan> ParseRichText(std::string_view text, float baseSize, Color baseColor);

// A label's text drawn into a bitmap.
struct TextImage {
    SDL_Surface* surface = nullptr;  // ARGB8888, straight alpha; the caller frees it
    float left = 0, top = 0;         // of the bitmap, in pixels from the box's centre (x right, y down)
    int fontSize = 0;                // design units, after best fit
    bool fits = true;                // the text lies inside the box
};

// Text layout and drawing with SDL_ttf: explicit '\n' lines, word wrap at spaces
// when a line is wider than the box, alignment by anchor, line spacing, best fit,
// outline, and per-character fallback to DejaVu Sans for anything the label's face
// lacks. Font sizes are design units; pixelsPerUnit turns them into pixels.
//
// Best fit: the size goes down from min(fontSize, bestFitMax) until the text fits,
// normally no further than bestFitMin; text that still does not fit there keeps
// shrinking, so that a best-fit label never spills out of its box.
//
// The label's colour alpha is not baked into the bitmap (the renderer applies it
// when drawing, so fading a label costs no redraw); colour-tag alphas are baked.
class TextEngine {
public:
    static TextEngine& Get();
    ~TextEngine();
    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    TextImage Render(const Label& label, float pixelsPerUnit);
    // The font size the label is drawn at (best fit applied).
    int FittedSize(const Label& label, float pixelsPerUnit);
    // Width and height of the laid-out text, in design units.
    Vec2 Measure(const Label& label, float pixelsPerUnit);
    bool Ready() const { return _ready; }

private:
    TextEngine();
    struct Impl;
    std::unique_ptr<Impl> _impl;
    bool _ready = false;
};

}  // namespace engine
