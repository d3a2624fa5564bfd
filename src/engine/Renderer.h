#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/Display.h"
#include "engine/Element.h"
#include "engine/Math.h"
#include "engine/RenderTiles.h"

namespace engine {

// Counters since the renderer was made; tests and benchmarks compare them between frames.
struct RenderStats {
    long frames = 0;
    long images = 0;          // images drawn from a picture
    long rectangles = 0;      // images drawn as plain rectangles (no or a missing picture)
    long labels = 0;          // labels drawn
    long pictureRasters = 0;  // pictures rasterised or loaded into a texture
    long labelRenders = 0;    // label bitmaps made (cache misses)
    long skipped = 0;         // images and labels left out: nothing of them would show
    long copies = 0;          // copies of bitmaps handed to SDL (a picture drawn by cells makes several)
    long ownBlends = 0;       // copies under alpha the renderer blended itself instead
    long drawnByDamage = 0;   // frames DrawChanges drew (and presented)
    long damagedPixels = 0;   // pixels those frames drew again
    size_t cachedPictures = 0, cachedLabels = 0;  // entries held right now
};

// An image's animation (Image::animation) that DrawChanges left for the host to run over the
// frame itself.
struct AnimationLeftOut {
    HostedAnimation::Kind kind = HostedAnimation::Kind::None;
    std::vector<std::string> pictures;  // a pulse's one picture, or the frames'
    PixelRect area;                     // the screen pixels it is drawn on, the screen's edges aside
    // The part of area the host shows: within the screen, less the sides that opaque pictures
    // drawn after it hide.
    PixelRect shown;
    float seconds = 0;
    double at = 0;                      // seconds into its cycle at the frame drawn
    // The same animation in the same place, wherever in its cycle.
    bool SameAs(const AnimationLeftOut& o) const {
        return kind == o.kind && pictures == o.pictures && area == o.area && shown == o.shown && seconds == o.seconds;
    }
};

// Draws an element tree on a Display.
//
// World coordinates are design units with the origin at the centre of the screen and
// y up; the caller says how many design units the whole screen spans (the window's
// pixel size × design units per pixel). Per element, in drawing order: its image, its
// label, then its children (clipped to its Mask's rectangle when it has one; nested
// masks intersect). Inactive and destroyed elements are skipped with their subtrees.
//
// Images: tint and alpha by colour modulation; Sliced mode keeps the borders from
// Images/slices.txt at their size and stretches the middle (no borders = stretch);
// scale (a negative one mirrors), rotation. A button's image shows its disabled picture
// while not interactable and its pressed picture while held; a button without either
// picture darkens to 0.78 while held and to 0.78 at half opacity while not interactable.
// A missing picture is a plain rectangle of the image's colour.
//
// SVG pictures are rasterised at the size they are drawn at, with sizes stepped
// (16 steps an octave) so scale animations reuse textures; both caches are bounded.
// Label bitmaps are cached by content and redrawn only when text, style or pixel scale
// changes; a label's alpha is applied when drawing, so fades cost no redraw.
//
// Nothing is drawn that would not show: images and labels outside the screen or their
// mask, fully transparent ones, pictures without a visible pixel. On SDL's software
// renderer a bitmap drawn at its own size, unturned, goes by cells (see AlphaCoverage):
// transparent cells are left out and, at full alpha, opaque cells are copied without
// blending (from a copy in the frame's pixel format). Under alpha it is blended by hand
// instead (BlendModulated) into the frame's pixels, read back and put back around it
// (headless: the frame's own pixels, in place); a bitmap drawn under the same alpha frame
// after frame keeps its pixels premultiplied for that (BlendPremultiplied).
// Either way the pixels are, to the bit, those of SDL blending the whole bitmap, which
// is what drawByCells = false does. A whole frame there leaves out the parts of the clear
// and of opaque cells that a later opaque cell overwrites (outside masks, until something
// is blended), since nothing of them would show.
class Renderer {
public:
    explicit Renderer(Display& display);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // One whole frame: clear, draw the tree, present.
    void Draw(const Element& root, Vec2 worldSize);
    // Draws the tree into the frame under way (between Display::BeginFrame/EndFrame).
    void DrawTree(const Element& root, Vec2 worldSize);
    // Draws again only what changed since the last frame drawn here (see DamageTracker), clipped
    // to those rectangles, into the frame the display keeps, and presents it; when nothing
    // changed it draws and presents nothing and returns false. The pixels are those of a whole
    // frame. A display that keeps no frame (a browser's canvas) is drawn whole when anything
    // changed; one that lost its frame (a resize, an expose, a lost device) too.
    bool DrawChanges(const Element& root, Vec2 worldSize);
    // The next DrawChanges draws everything.
    void DamageAll();
    // The rectangles the last DrawChanges drew (empty: none).
    const std::vector<PixelRect>& lastDamage() const;

    // On: DrawChanges leaves out each animated image (Image::animation; untinted, unturned, not
    // cut by a mask) that nothing drawn after it touches (but opaque pictures that hide a whole
    // side of it, which the host then leaves out too), for the host to lay over the frame and
    // run itself (a browser's page: an animation its compositor runs without a frame of ours);
    // its changes then damage nothing. Whole frames (Draw, DrawTree) leave nothing out.
    bool leaveAnimationsToHost = false;
    // What the last frame drawn left out, in drawing order (empty after a whole frame).
    const std::vector<AnimationLeftOut>& animationsLeftOut() const;

    Color clearColor{0, 0, 0, 1};
    // Off: every bitmap is blended whole by SDL, the reference the pixels are compared with.
    bool drawByCells = true;
    const RenderStats& stats() const;

private:
    void DrawTree(const Element& root, Vec2 worldSize, const std::optional<Color>& clear);
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
