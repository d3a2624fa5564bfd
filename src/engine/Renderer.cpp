#include "engine/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Damage.h"
#include "engine/Log.h"
#include "engine/PictureCache.h"
#include "engine/RenderTiles.h"
#include "engine/Resources.h"
#include "engine/Text.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kRasterSteps = 16;          // raster sizes per octave
constexpr int kLabelSteps = 64;           // label pixel scales per octave
constexpr int kMaxRaster = 4096;          // largest side of a rasterised picture
constexpr size_t kPictureBudget = 96u << 20;
constexpr size_t kLabelBudget = 32u << 20;
constexpr size_t kMaxLabelEntries = 768;
constexpr float kPressedTint = 0.78f;     // a held button without a pressed picture
constexpr float kDisabledTint = 0.78f;    // a disabled button without a disabled picture…
constexpr float kDisabledAlpha = 0.5f;    // …also goes half transparent
constexpr int kCell = 8;                  // side of the cells bitmaps are drawn by, pixels
constexpr long kSolidCopyPixels = 4096;   // opaque cells worth a copy in the frame's format
constexpr long kMaxRunPixels = 262144;    // bitmaps with more visible pixels are not kept for blending by hand
constexpr size_t kPremultipliedPerBitmap = 2;  // modulations a bitmap keeps premultiplied runs for
constexpr size_t kScaledPerBitmap = 12;       // sizes a bitmap keeps scaled copies at (a nine-slice's pieces)
constexpr long kSourceFrames = 60;            // frames a bitmap's pixels are kept for scaled copies unasked

bool Holds(const PixelRect& outer, const PixelRect& inner) {
    return !inner.IsEmpty() && Intersection(outer, inner) == inner;
}

uint8_t Byte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// 2D affine map: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // This map followed by the child's translate · rotate · scale.
    Affine Child(Vec2 pos, float degrees, Vec2 scale) const {
        const float r = degrees * kPi / 180.0f;
        const float cs = std::cos(r), sn = std::sin(r);
        const float m00 = cs * scale.x, m01 = -sn * scale.y, m10 = sn * scale.x, m11 = cs * scale.y;
        Affine out;
        const Vec2 t = Apply(pos);
        out.tx = t.x;
        out.ty = t.y;
        out.a = a * m00 + c * m10;
        out.b = b * m00 + d * m10;
        out.c = a * m01 + c * m11;
        out.d = b * m01 + d * m11;
        return out;
    }
};

struct Frame {
    Affine m;               // parent's world map
    Vec2 scale{1, 1};       // parent's world scale
    float rotation = 0;     // parent's world rotation, degrees counter-clockwise
    std::optional<SDL_Rect> clip;
    PixelRect bounds;       // where drawing can show: the clip, else the screen
    PixelRect shown;        // the same without the rectangle being drawn again: the masks' and the screen's
};

// Colour, alpha and blend mode of a texture, as last handed to SDL.
struct TextureState {
    SDL_Texture* tex = nullptr;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;

    void Use(uint8_t nr, uint8_t ng, uint8_t nb, uint8_t na, SDL_BlendMode mode) {
        if (nr != r || ng != g || nb != b) {
            SDL_SetTextureColorMod(tex, nr, ng, nb);
            r = nr, g = ng, b = nb;
        }
        if (na != a) {
            SDL_SetTextureAlphaMod(tex, na);
            a = na;
        }
        if (mode != blend) {
            SDL_SetTextureBlendMode(tex, mode);
            blend = mode;
        }
    }
};

Modulation ModsOf(Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

// r less the side of it that `cover` spans whole (r itself when it spans none; nothing when it
// holds all of r).
PixelRect WithoutSideCovered(const PixelRect& r, const PixelRect& cover) {
    if (cover.IsEmpty() || Intersection(r, cover).IsEmpty()) return r;
    const int rx1 = r.x + r.w, ry1 = r.y + r.h, cx1 = cover.x + cover.w, cy1 = cover.y + cover.h;
    const bool acrossWidth = cover.x <= r.x && cx1 >= rx1, acrossHeight = cover.y <= r.y && cy1 >= ry1;
    if (acrossWidth && acrossHeight) return {};
    if (acrossWidth && cover.y <= r.y) return {r.x, cy1, r.w, ry1 - cy1};
    if (acrossWidth && cy1 >= ry1) return {r.x, r.y, r.w, cover.y - r.y};
    if (acrossHeight && cover.x <= r.x) return {cx1, r.y, rx1 - cx1, r.h};
    if (acrossHeight && cx1 >= rx1) return {r.x, r.y, cover.x - r.x, r.h};
    return r;
}

// Reach's rectangle without the pixel of margin it adds on every side.
PixelRect WithoutMargin(const PixelRect& reach) {
    if (reach.w <= 2 || reach.h <= 2) return {};
    return {reach.x + 1, reach.y + 1, reach.w - 2, reach.h - 2};
}

// The pixels an unturned w × h at centre is drawn on: a picture on whole pixels (its edges
// rounded, as drawing snaps them); a plain rectangle fills whole only the pixels inside it.
PixelRect OnWholePixels(Vec2 centre, float w, float h) {
    const int x0 = int(std::round(centre.x - w / 2)), y0 = int(std::round(centre.y - h / 2));
    return {x0, y0, int(std::round(centre.x + w / 2)) - x0, int(std::round(centre.y + h / 2)) - y0};
}
PixelRect FilledWhole(Vec2 centre, float w, float h) {
    const int x0 = int(std::ceil(centre.x - w / 2)), y0 = int(std::ceil(centre.y - h / 2));
    return {x0, y0, int(std::floor(centre.x + w / 2)) - x0, int(std::floor(centre.y + h / 2)) - y0};
}

// Pixels a turned or stretched rectangle may touch, with a pixel to spare.
PixelRect Reach(Vec2 centre, float w, float h, float angleDeg) {
    float ex = w / 2, ey = h / 2;
    if (std::fabs(std::fmod(angleDeg, 360.0f)) >= 1e-3f) {
        const float rad = angleDeg * kPi / 180.0f;
        const float cs = std::fabs(std::cos(rad)), sn = std::fabs(std::sin(rad));
        ex = w / 2 * cs + h / 2 * sn;
        ey = w / 2 * sn + h / 2 * cs;
    }
    const float x0 = std::floor(centre.x - ex) - 1, y0 = std::floor(centre.y - ey) - 1;
    const float x1 = std::ceil(centre.x + ex) + 1, y1 = std::ceil(centre.y + ey) + 1;
    constexpr float kFar = 1e8f;  // keeps the conversions to int defined
    if (!(x0 < kFar && y0 < kFar && x1 > -kFar && y1 > -kFar)) return {};
    const float cx0 = std::max(x0, -kFar), cy0 = std::max(y0, -kFar);
    return {int(cx0), int(cy0), int(std::min(x1, kFar) - cx0), int(std::min(y1, kFar) - cy0)};
}

PixelRect ToPixelRect(const SDL_Rect& r) { return {r.x, r.y, r.w, r.h}; }
SDL_Rect ToSdl(const PixelRect& r) { return {r.x, r.y, r.w, r.h}; }

// Which parts of a surface show. Pictures and labels come as 32-bit pixels with an
// alpha byte; for anything else (palettes, colour keys) every cell counts as partial.
AlphaCoverage MeasureSurface(SDL_Surface* s) {
    if (!s) return {};
    if (s->format->BytesPerPixel != 4 || s->format->Amask == 0 || s->format->Aloss != 0 || SDL_HasColorKey(s))
        return AlphaCoverage::Unknown(s->w, s->h, kCell);
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    AlphaCoverage c = AlphaCoverage::Measure(static_cast<const uint32_t*>(s->pixels), s->pitch / 4, s->w, s->h,
                                             s->format->Ashift, kCell);
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return c;
}

std::string FloatKey(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", double(v));
    return buf;
}

std::optional<SDL_Rect> Intersect(const std::optional<SDL_Rect>& a, const SDL_Rect& b) {
    if (!a) return b;
    SDL_Rect out;
    if (!SDL_IntersectRect(&*a, &b, &out)) return SDL_Rect{0, 0, 0, 0};
    return out;
}

}  // namespace

struct Renderer::Impl {
    struct TextureEntry {
        TextureState main;   // the bitmap as made, blended
        TextureState solid;  // software renderer: a copy in the frame's format for the opaque cells
        AlphaCoverage cover;
        PixelRuns runs;      // software renderer: the visible pixels, for blending by hand
        bool runsSwapRedBlue = false;  // runs hold ABGR8888 (else ARGB8888)
        // The runs' pixels premultiplied under the modulations the bitmap keeps being drawn
        // with (PremultiplyModulated), made on a second frame under one of them; the
        // modulations seen once wait here with no pixels. At most kPremultipliedPerBitmap + 1
        // entries, each the size of the runs: not counted in `bytes`.
        struct Premultiplied {
            Modulation mod;
            std::vector<uint32_t> pixels;  // as runs.pixels(); empty until made
            long firstFrame = 0, lastFrame = 0;
        };
        std::vector<Premultiplied> premultiplied;
        // Software renderer: the bitmap's pixels as its texture holds them, and copies of
        // (parts of) it scaled as SDL scales them to the sizes it is drawn at frame after
        // frame, made on a second frame at one size. A scaled copy is drawn at its own size,
        // by cells, and so comes out the same however a clip cuts it.
        std::shared_ptr<SDL_Surface> source;  // let go once the bitmap has been drawn unscaled for a while
        long madeFrame = 0;
        struct Scaled {
            SDL_Rect src;
            int w, h;
            long firstFrame, lastFrame;
            std::unique_ptr<TextureEntry> entry;  // null until made
        };
        std::vector<Scaled> scaled;
        int w = 0, h = 0;
        float left = 0, top = 0;  // labels: bitmap offset from the box centre, pixels
        size_t bytes = 0;
        long lastFrame = 0;
        bool ok() const { return main.tex != nullptr; }
    };

    // What the resources say about a picture name, asked once.
    struct PictureInfo {
        bool found = false, svg = false;
        std::filesystem::path path;
        Vec2 natural;
        SliceBorder border;
    };
    struct RasterKey {
        const PictureInfo* info;
        int w, h;
        bool operator==(const RasterKey&) const = default;
    };
    struct RasterKeyHash {
        size_t operator()(const RasterKey& k) const {
            return std::hash<const void*>()(k.info) ^ (size_t(k.w) * 0x9E3779B97F4A7C15ull) ^ (size_t(k.h) << 20);
        }
    };
    // The label of an element last frame and its cache key, so an unchanged label is
    // found without building its key again.
    struct LabelMemo {
        Label label;
        float q = 0;
        std::string key;
        long lastFrame = 0;
    };

    Display& display;
    std::weak_ptr<const int> alive;
    uint64_t generation;
    RenderStats stats;
    std::unordered_map<std::string, PictureInfo> infos;
    std::unordered_map<RasterKey, TextureEntry, RasterKeyHash> pictures;
    std::unordered_map<std::string, TextureEntry> labels;
    std::unordered_map<const Element*, LabelMemo> labelMemos;
    size_t pictureBytes = 0, labelBytes = 0;
    std::set<std::string> failed;
    bool byCells = true;

    // Screen pixels read back to blend modulated bitmaps into by hand; put back (copied
    // without blending) before SDL draws anything else and at the end of the tree.
    struct Layer {
        SDL_Texture* tex = nullptr;  // streaming, ARGB8888, locked while active
        int texW = 0, texH = 0;
        PixelRect region;            // screen pixels held
        uint32_t* px = nullptr;
        int pitch = 0;               // in pixels
        bool active = false;
        bool inPlace = false;  // px are the frame's own pixels (headless)
    } layer;

    // On the software renderer: copies that overwrite their pixels whatever is beneath (opaque
    // cells, and the clear), held back so that a later one drawn over them takes its pixels
    // out of theirs; handed to SDL in order before anything that
    // blends or reads the frame. The frame's background under the machine is never drawn.
    struct HeldCopy {
        TextureState* texture;  // nullptr: the clear, a fill of `color`
        Modulation mod;
        PixelRect src, dst;
    };
    static constexpr size_t kMaxHeldCopies = 96;
    std::vector<HeldCopy> held, heldNext;
    std::vector<PixelRect> pieces;
    bool holdOpaque = false;  // this frame holds them back
    std::optional<Color> clearToHold;

    // What each frame showed, piece by piece, and so what the next one must draw again.
    DamageTracker damage;
    bool surveying = false;  // the walk only notes the pieces, drawing nothing

    // Animations the host may run (leaveAnimationsToHost): those the survey found, then those
    // of them nothing later touches, which this frame's drawing leaves out.
    struct AnimationFound {
        size_t piece;
        const Element* owner;
        AnimationLeftOut animation;
    };
    bool leaveAnimations = false;
    std::vector<AnimationFound> animationsFound;
    std::vector<const Element*> leftOut;
    std::vector<AnimationLeftOut> animationsLeft;

    // Per frame
    SDL_Renderer* r = nullptr;
    bool software = false;
    bool ownBlending = false;  // the frame is ARGB8888 on the software renderer
    std::optional<SDL_Rect> clipNow;
    PixelRect shownNow;  // the frame's `shown` for the element being drawn
    float ppuX = 1, ppuY = 1;
    Vec2 world;

    explicit Impl(Display& d) : display(d), alive(d.AliveToken()), generation(d.Generation()) {
        // The picture loaders are made ready here, once: the worker that decodes downloaded
        // pictures then shares no first-use set-up with this thread's loading.
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    }
    ~Impl() { Clear(); }

    static void Destroy(TextureEntry& e) {
        if (e.main.tex) SDL_DestroyTexture(e.main.tex);
        if (e.solid.tex) SDL_DestroyTexture(e.solid.tex);
        e.main.tex = e.solid.tex = nullptr;
        for (auto& s : e.scaled)
            if (s.entry) Destroy(*s.entry);
        e.scaled.clear();
    }

    // A copy of part src of e's bitmap scaled to w × h as SDL's software renderer scales it
    // (linear, from the texture's own pixels), once it is drawn at that size on a second frame;
    // nullptr until then.
    TextureEntry* ScaledCopy(TextureEntry& e, const SDL_Rect& src, int w, int h) {
        if (!e.source || w <= 0 || h <= 0 || w > kMaxRaster || h > kMaxRaster) return nullptr;
        auto it = std::find_if(e.scaled.begin(), e.scaled.end(), [&](const TextureEntry::Scaled& s) {
            return s.w == w && s.h == h && s.src.x == src.x && s.src.y == src.y && s.src.w == src.w && s.src.h == src.h;
        });
        if (it == e.scaled.end()) {
            if (e.scaled.size() >= kScaledPerBitmap) {  // the longest unused one goes
                auto oldest = std::min_element(e.scaled.begin(), e.scaled.end(),
                                               [](const auto& a, const auto& b) { return a.lastFrame < b.lastFrame; });
                DrawHeld();  // a held copy may be of it
                if (oldest->entry) Destroy(*oldest->entry);
                e.scaled.erase(oldest);
            }
            e.scaled.push_back({src, w, h, stats.frames, stats.frames, nullptr});
            return nullptr;
        }
        it->lastFrame = stats.frames;
        if (!it->entry && it->firstFrame != stats.frames) {
            auto made = std::make_unique<TextureEntry>();
            if (SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, e.source->format->format)) {
                SDL_Rect from = src;
                if (SDL_SoftStretchLinear(e.source.get(), &from, out, nullptr) == 0) Fill(*made, out, false);
                SDL_FreeSurface(out);
            }
            if (!made->ok()) return nullptr;
            it->entry = std::move(made);
        }
        return it->entry ? it->entry.get() : nullptr;
    }

    // Whether a scaled copy of e's bitmap, drawn at to, would be SDL's scaling of it to the bit:
    // SDL clips scaled bitmaps by moving where it samples, so only one that no mask and no
    // screen edge cuts.
    bool ScaledCopyFits(const PixelRect& to) const { return software && byCells && Holds(shownNow, to); }

    void Forget() {
        layer = Layer{};
        pictures.clear();
        labels.clear();
        labelMemos.clear();
        infos.clear();
        pictureBytes = labelBytes = 0;
    }

    void Clear() {
        if (!alive.expired()) {
            if (layer.active && !layer.inPlace) SDL_UnlockTexture(layer.tex);
            if (layer.tex) SDL_DestroyTexture(layer.tex);
            for (auto& [k, e] : pictures) Destroy(e);
            for (auto& [k, e] : labels) Destroy(e);
        }
        Forget();
    }

    // Starts holding the screen pixels of `region` (which lies on the screen).
    bool BeginLayer(const PixelRect& region) {
        DrawHeld();  // the pixels read back must be the frame's as drawn so far
        // Headless, the frame is a surface in memory: blended in place, nothing is read back
        // or put back.
        int framePitch = 0;
        if (!SDL_GetRenderTarget(r)) {
            if (uint32_t* frame = display.FramePixels(framePitch); frame && SDL_RenderFlush(r) == 0) {
                const PixelSize size = display.Size();
                layer.region = {0, 0, size.w, size.h};
                layer.px = frame;
                layer.pitch = framePitch;
                layer.active = layer.inPlace = true;
                return true;
            }
        }
        if (!layer.tex || layer.texW < region.w || layer.texH < region.h) {
            if (layer.tex) SDL_DestroyTexture(layer.tex);
            layer.texW = std::max(layer.texW, region.w);
            layer.texH = std::max(layer.texH, region.h);
            layer.tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, layer.texW,
                                          layer.texH);
            if (!layer.tex) {
                layer.texW = layer.texH = 0;
                return false;
            }
            SDL_SetTextureBlendMode(layer.tex, SDL_BLENDMODE_NONE);
        }
        const SDL_Rect area{0, 0, region.w, region.h};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(layer.tex, &area, &pixels, &pitch) != 0) return false;
        const SDL_Rect from = ToSdl(region);
        if (SDL_RenderReadPixels(r, &from, SDL_PIXELFORMAT_ARGB8888, pixels, pitch) != 0) {
            SDL_UnlockTexture(layer.tex);
            return false;
        }
        layer.region = region;
        layer.px = static_cast<uint32_t*>(pixels);
        layer.pitch = pitch / 4;
        layer.active = true;
        return true;
    }

    // Hands the held copies to SDL, in the order they came.
    void DrawHeld() {
        if (held.empty()) return;
        if (clipNow) SDL_RenderSetClipRect(r, nullptr);
        for (const HeldCopy& c : held) {
            const SDL_Rect d = ToSdl(c.dst);
            if (!c.texture) {
                SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(r, c.mod.r, c.mod.g, c.mod.b, c.mod.a);
                SDL_RenderFillRect(r, &d);
                SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
                continue;
            }
            const SDL_Rect from = ToSdl(c.src);
            c.texture->Use(c.mod.r, c.mod.g, c.mod.b, c.mod.a, SDL_BLENDMODE_NONE);
            ++stats.copies;
            SDL_RenderCopy(r, c.texture->tex, &from, &d);
        }
        held.clear();
        if (clipNow) SDL_RenderSetClipRect(r, &*clipNow);
    }

    // Holds back an unblended copy from src of t to dst (the same size), or the clear (t null):
    // the parts of held copies under dst go, since it overwrites them. Under a clip only the
    // part inside it is held, which is what the clipped copy draws. False when it can't be held.
    bool Hold(TextureState* t, Modulation m, PixelRect src, PixelRect dst) {
        if (!holdOpaque || layer.active) return false;
        if (clipNow) {
            const PixelRect inside = Intersection(dst, ToPixelRect(*clipNow));
            if (inside.IsEmpty()) return true;  // draws nothing
            src = {src.x + inside.x - dst.x, src.y + inside.y - dst.y, inside.w, inside.h};
            dst = inside;
        }
        heldNext.clear();
        for (const HeldCopy& c : held) {
            pieces.clear();
            AppendDifference(c.dst, dst, pieces);
            for (const PixelRect& p : pieces)
                heldNext.push_back({c.texture, c.mod, {c.src.x + p.x - c.dst.x, c.src.y + p.y - c.dst.y, p.w, p.h}, p});
        }
        if (heldNext.size() >= kMaxHeldCopies) {
            DrawHeld();  // too cut up to be worth it: drawn as they came
            return false;
        }
        heldNext.push_back({t, m, src, dst});
        held.swap(heldNext);
        return true;
    }

    // Puts the held pixels back. Called before anything else is drawn.
    void FlushLayer() {
        DrawHeld();
        if (!layer.active) return;
        layer.active = false;
        if (std::exchange(layer.inPlace, false)) return;
        SDL_UnlockTexture(layer.tex);
        const SDL_Rect from{0, 0, layer.region.w, layer.region.h}, to = ToSdl(layer.region);
        SDL_RenderSetClipRect(r, nullptr);  // everything held was inside the clip when blended
        SDL_RenderCopy(r, layer.tex, &from, &to);
        SetClip(clipNow);
    }

    // Blends the part `shows` of a bitmap by hand, moved by (dx, dy) onto the screen.
    bool BlendOwn(TextureEntry& e, const PixelRect& shows, int dx, int dy, Modulation m) {
        const PixelRect target{shows.x + dx, shows.y + dy, shows.w, shows.h};
        if (!layer.active || !(Intersection(layer.region, target) == target)) {
            FlushLayer();
            if (!BeginLayer(target)) return false;
        }
        ++stats.ownBlends;
        const uint32_t* premultiplied = PremultipliedRuns(e, m);
        const int x1 = shows.x + shows.w;
        for (int y = shows.y; y < shows.y + shows.h; ++y) {
            uint32_t* row = layer.px + size_t(y + dy - layer.region.y) * size_t(layer.pitch) + (dx - layer.region.x);
            for (const PixelRuns::Run* run = e.runs.RowBegin(y); run != e.runs.RowEnd(y); ++run) {
                const int a = std::max(run->x0, shows.x), b = std::min(run->x1, x1);
                if (a >= b) continue;
                const size_t at = run->offset + size_t(a - run->x0);
                if (premultiplied) BlendPremultiplied(premultiplied + at, row + a, b - a);
                else BlendModulated(e.runs.pixels() + at, row + a, b - a, e.runsSwapRedBlue, m);
            }
        }
        return true;
    }

    // The bitmap's runs premultiplied under m, once it is drawn under m frame after frame
    // (a fade changes m every frame and is blended as it comes): made when the bitmap is
    // drawn under m on a second frame; nullptr until then.
    const uint32_t* PremultipliedRuns(TextureEntry& e, Modulation m) {
        const auto same = [&m](const Modulation& o) { return o.r == m.r && o.g == m.g && o.b == m.b && o.a == m.a; };
        auto it = std::find_if(e.premultiplied.begin(), e.premultiplied.end(), [&](const auto& p) { return same(p.mod); });
        if (it == e.premultiplied.end()) {
            if (e.premultiplied.size() > kPremultipliedPerBitmap) {  // the longest unused one goes
                e.premultiplied.erase(std::min_element(e.premultiplied.begin(), e.premultiplied.end(),
                                                       [](const auto& a, const auto& b) { return a.lastFrame < b.lastFrame; }));
            }
            auto& seen = e.premultiplied.emplace_back();
            seen.mod = m;
            seen.firstFrame = seen.lastFrame = stats.frames;
            return nullptr;
        }
        it->lastFrame = stats.frames;
        if (it->pixels.empty()) {
            if (it->firstFrame == stats.frames) return nullptr;
            it->pixels.resize(e.runs.pixelCount());
            PremultiplyModulated(e.runs.pixels(), it->pixels.data(), int(it->pixels.size()), e.runsSwapRedBlue, m);
        }
        return it->pixels.data();
    }

    void LogOnce(const std::string& key, const std::string& line) {
        if (failed.insert(key).second) engine::Log(engine::LogLevel::Warning, line);
    }

    SDL_Texture* MakeTexture(SDL_Surface* s, SDL_BlendMode mode) {
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
        if (t) {
            SDL_SetTextureBlendMode(t, mode);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        }
        return t;
    }

    // Textures of a bitmap and what the software renderer keeps beside: its coverage, its
    // visible pixels (not for big bitmaps) and, when it has enough opaque cells and is not
    // in the frame's format already, a copy in that format to copy them from.
    void Fill(TextureEntry& entry, SDL_Surface* surface, bool keepSource = true) {
        entry.main.tex = MakeTexture(surface, SDL_BLENDMODE_BLEND);
        entry.main.blend = SDL_BLENDMODE_BLEND;
        if (!entry.main.tex) return;
        entry.w = surface->w;
        entry.h = surface->h;
        entry.bytes = size_t(surface->w) * size_t(surface->h) * 4;
        entry.cover = MeasureSurface(surface);
        Uint32 texFormat = 0;
        SDL_QueryTexture(entry.main.tex, &texFormat, nullptr, nullptr, nullptr);
        if (software && keepSource && SDL_BYTESPERPIXEL(texFormat) == 4 && !SDL_HasColorKey(surface)) {
            if (SDL_Surface* copy = SDL_ConvertSurfaceFormat(surface, texFormat, 0)) {
                entry.source.reset(copy, SDL_FreeSurface);
                entry.madeFrame = stats.frames;
                entry.bytes += size_t(copy->w) * size_t(copy->h) * 4;
            }
        }
        const Uint32 format = surface->format->format;
        const long visiblePixels = long(surface->w) * surface->h - entry.cover.emptyPixels();
        if (software && texFormat == format && !SDL_HasColorKey(surface) && visiblePixels <= kMaxRunPixels &&
            (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_ABGR8888)) {
            if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
            entry.runs = PixelRuns::Copy(static_cast<const uint32_t*>(surface->pixels), surface->pitch / 4, surface->w,
                                         surface->h, 24);
            if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
            entry.runsSwapRedBlue = format == SDL_PIXELFORMAT_ABGR8888;
            entry.bytes += entry.runs.bytes();
        }
        if (software && texFormat != SDL_PIXELFORMAT_ARGB8888 && entry.cover.opaquePixels() >= kSolidCopyPixels) {
            if (SDL_Surface* copy = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0)) {
                entry.solid.tex = MakeTexture(copy, SDL_BLENDMODE_NONE);
                entry.solid.blend = SDL_BLENDMODE_NONE;
                if (entry.solid.tex) entry.bytes += size_t(copy->w) * size_t(copy->h) * 4;
                SDL_FreeSurface(copy);
            }
        }
    }

    template <class Map>
    void Evict(Map& cache, size_t& bytes, size_t budget, size_t maxEntries) {
        if (bytes <= budget && cache.size() <= maxEntries) return;
        std::vector<std::pair<long, typename Map::iterator>> order;
        for (auto it = cache.begin(); it != cache.end(); ++it)
            if (it->second.lastFrame < stats.frames) order.emplace_back(it->second.lastFrame, it);
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [frame, it] : order) {
            if (bytes <= budget && cache.size() <= maxEntries) break;
            Destroy(it->second);
            bytes -= it->second.bytes;
            cache.erase(it);
        }
    }

    // The resources' answers about a picture; nullptr when it has no file. A missing
    // picture is asked about again each time, in case it has appeared.
    const PictureInfo* Info(const std::string& name) {
        auto it = infos.find(name);
        if (it != infos.end() && it->second.found) return &it->second;
        const auto path = Resources::PicturePath(name);
        if (!path) return nullptr;
        if (it == infos.end()) it = infos.emplace(name, PictureInfo{}).first;
        PictureInfo& info = it->second;
        info.found = true;
        info.path = *path;
        info.svg = path->extension() == ".svg";
        info.natural = Resources::NaturalSize(name);
        info.border = Resources::Slice(name);
        return &info;
    }

    // A texture of the picture good for drawing at `scale` pixels per design unit.
    TextureEntry* Picture(const std::string& name, const PictureInfo& info, float scale) {
        int pw = 0, ph = 0;
        if (info.svg) {
            const Vec2 natural = info.natural;
            if (natural.x <= 0 || natural.y <= 0) return nullptr;
            const int step = int(std::ceil(std::log2(std::max(scale, 1e-4f)) * kRasterSteps - 1e-3f));
            float q = std::exp2(float(step) / kRasterSteps);
            q = std::min({q, float(kMaxRaster) / natural.x, float(kMaxRaster) / natural.y});
            pw = std::max(1, int(std::lround(natural.x * q)));
            ph = std::max(1, int(std::lround(natural.y * q)));
        }
        const RasterKey key{&info, pw, ph};
        if (auto it = pictures.find(key); it != pictures.end()) {
            it->second.lastFrame = stats.frames;
            return it->second.ok() ? &it->second : nullptr;
        }
        TextureEntry entry;
        entry.lastFrame = stats.frames;
        // A picture decoded at run time is drawn from its surface, never decoded here again.
        if (SDL_Surface* decoded = Resources::MemorySurface(info.path)) {
            Fill(entry, decoded);
            ++stats.pictureRasters;
            pictureBytes += entry.bytes;
            TextureEntry& stored = pictures.emplace(key, std::move(entry)).first->second;
            return stored.ok() ? &stored : nullptr;
        }
        const std::string& bytes = Resources::FileBytes(info.path);
        SDL_Surface* surface = nullptr;
        bool rasterised = false;
        if (!bytes.empty()) {
            SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
            if (rw) {
                // An SVG rasterised at this size by an earlier run is read back instead.
                if (info.svg) surface = PictureCache::Load(bytes, pw, ph);
                rasterised = !surface && info.svg;
                if (!surface) surface = info.svg ? IMG_LoadSizedSVG_RW(rw, pw, ph) : IMG_Load_RW(rw, 0);
                SDL_RWclose(rw);
            }
        }
        if (surface) {
            Fill(entry, surface);
            if (rasterised) PictureCache::Store(bytes, surface);  // kept for the next start, and freed
            else SDL_FreeSurface(surface);
            ++stats.pictureRasters;
        }
        if (!entry.ok()) LogOnce("raster:" + name, "picture " + name + " cannot be drawn: " + IMG_GetError());
        pictureBytes += entry.bytes;
        TextureEntry& stored = pictures.emplace(key, std::move(entry)).first->second;
        return stored.ok() ? &stored : nullptr;
    }

    Vec2 ToPixels(Vec2 w) const { return {(w.x + world.x / 2) * ppuX, (world.y / 2 - w.y) * ppuY}; }

    void FillRect(Vec2 centre, float w, float h, float angleDeg, Color color) {
        FlushLayer();
        const SDL_Color c{Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)};
        ++stats.rectangles;
        if (std::fabs(std::fmod(angleDeg, 360.0f)) < 1e-3f) {
            SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
            const SDL_FRect rect{centre.x - w / 2, centre.y - h / 2, w, h};
            SDL_RenderFillRectF(r, &rect);
            return;
        }
        // Rotated: two triangles. Screen y points down, so a counter-clockwise turn negates.
        const float rad = -angleDeg * kPi / 180.0f;
        const float cs = std::cos(rad), sn = std::sin(rad);
        SDL_Vertex v[4];
        const float hx[4] = {-w / 2, w / 2, w / 2, -w / 2}, hy[4] = {-h / 2, -h / 2, h / 2, h / 2};
        for (int i = 0; i < 4; ++i) {
            v[i].position = {centre.x + hx[i] * cs - hy[i] * sn, centre.y + hx[i] * sn + hy[i] * cs};
            v[i].color = c;
            v[i].tex_coord = {0, 0};
        }
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(r, nullptr, v, 4, idx, 6);
    }

    // A turned or mirrored copy: always blended whole.
    void CopyTurned(TextureEntry& e, const SDL_Rect* src, const SDL_FRect& dst, float angleDeg, SDL_FPoint* centre,
                    SDL_RendererFlip flip, Modulation m) {
        FlushLayer();
        e.main.Use(m.r, m.g, m.b, m.a, SDL_BLENDMODE_BLEND);
        ++stats.copies;
        SDL_RenderCopyExF(r, e.main.tex, src, &dst, -double(angleDeg), centre, flip);
    }

    void CopyRect(TextureState& t, const PixelRect& src, const PixelRect& dst, SDL_BlendMode mode, Modulation m) {
        if (mode == SDL_BLENDMODE_NONE && Hold(&t, m, src, dst)) return;
        FlushLayer();
        t.Use(m.r, m.g, m.b, m.a, mode);  // the held copies drawn just now may have left it otherwise
        const SDL_Rect s = ToSdl(src), d = ToSdl(dst);
        ++stats.copies;
        SDL_RenderCopy(r, t.tex, &s, &d);
    }

    // An unturned copy of part of a bitmap. Drawn by cells when it lands on whole pixels
    // at its own size; else whole, without blending when every pixel of it is opaque.
    void CopyPiece(TextureEntry& e, const SDL_Rect& src, const SDL_FRect& dst, Modulation m, const PixelRect& bounds) {
        const PixelRect srcRect = ToPixelRect(src);
        const bool whole = dst.w == float(src.w) && dst.h == float(src.h) && dst.x == std::floor(dst.x) &&
                           dst.y == std::floor(dst.y) && std::fabs(dst.x) < 1e8f && std::fabs(dst.y) < 1e8f;
        if (!whole && byCells && software && !(std::fabs(dst.x) >= 1e8f || std::fabs(dst.y) >= 1e8f)) {
            // SDL's software renderer places a scaled bitmap on the whole pixels it truncates to.
            const PixelRect to{int(dst.x), int(dst.y), int(dst.w), int(dst.h)};
            if (ScaledCopyFits(to))
                if (TextureEntry* scaled = ScaledCopy(e, src, to.w, to.h)) {
                    const SDL_FRect at{float(to.x), float(to.y), float(to.w), float(to.h)};
                    CopyPiece(*scaled, {0, 0, to.w, to.h}, at, m, bounds);
                    return;
                }
        }
        if (!byCells || !software || !whole) {
            const bool opaque = byCells && m.a == 255 && (software ? e.cover.AllOpaque(srcRect) : e.cover.IsOpaque());
            TextureState& t = opaque && e.solid.tex ? e.solid : e.main;
            FlushLayer();
            t.Use(m.r, m.g, m.b, m.a, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            ++stats.copies;
            SDL_RenderCopyF(r, t.tex, &src, &dst);
            return;
        }
        const int dx = int(dst.x) - src.x, dy = int(dst.y) - src.y;  // bitmap pixel → screen pixel
        const PixelRect shows = Intersection(srcRect, {bounds.x - dx, bounds.y - dy, bounds.w, bounds.h});
        if (shows.IsEmpty()) return;
        // Under alpha SDL blends every pixel in plain C; the same sums by hand in a
        // read-back piece of the frame are several times faster.
        if (m.a != 255 && ownBlending && !e.runs.IsEmpty() && BlendOwn(e, shows, dx, dy, m)) return;
        const auto copyAll = [&](const std::vector<PixelRect>& rects, TextureState& t, SDL_BlendMode mode) {
            for (const PixelRect& cell : rects) {
                const PixelRect part = Intersection(cell, shows);
                if (!part.IsEmpty()) CopyRect(t, part, {part.x + dx, part.y + dy, part.w, part.h}, mode, m);
            }
        };
        if (m.a == 255) {
            copyAll(e.cover.opaque(), e.solid.tex ? e.solid : e.main, SDL_BLENDMODE_NONE);
            copyAll(e.cover.partial(), e.main, SDL_BLENDMODE_BLEND);
        } else {
            copyAll(e.cover.visible(), e.main, SDL_BLENDMODE_BLEND);
        }
    }

    // Whether the software renderer hands this picture to SDL to scale: SDL's sampling of a
    // scaled bitmap shifts where a clip cuts it, so such a picture is redrawn whole or not at all.
    bool ScaledBySdl(float angle, Vec2 worldScale, float w, float h, const TextureEntry& tex) const {
        if (!software || angle != 0.0f || worldScale.x < 0 || worldScale.y < 0) return false;
        return std::lround(w) != tex.w || std::lround(h) != tex.h;
    }

    // Whether a picture scaled on the software renderer is drawn from its scaled copy (see
    // ScaledCopy), which any clip cuts exactly; a nine-slice's pieces are left to SDL's scaling.
    bool ScaledCopyReady(TextureEntry& tex, Vec2 centre, float w, float h, bool sliced) {
        if (sliced) return false;
        const int x0 = int(std::round(centre.x - w / 2)), y0 = int(std::round(centre.y - h / 2));
        const PixelRect to{x0, y0, int(std::round(centre.x + w / 2)) - x0, int(std::round(centre.y + h / 2)) - y0};
        return ScaledCopyFits(to) && ScaledCopy(tex, {0, 0, tex.w, tex.h}, to.w, to.h) != nullptr;
    }

    void DrawImage(const Element& owner, const Image& img, const std::string& picture, Color color, Vec2 centre,
                   Vec2 worldScale, float angle, const PixelRect& bounds) {
        const float w = img.size.x * std::fabs(worldScale.x) * ppuX;
        const float h = img.size.y * std::fabs(worldScale.y) * ppuY;
        if (!surveying && IsLeftOut(owner)) return;
        const bool hostable = surveying && leaveAnimations && HostMayRun(img, picture, color, angle, worldScale);
        // A pulse the host may run is noted even where its alpha passes through 0.
        const bool pulse = hostable && img.animation.kind == HostedAnimation::Kind::Pulse;
        if (!(w > 0 && h > 0) || (color.a <= 0 && !pulse)) return;
        const Modulation mods = ModsOf(color);
        if ((mods.a == 0 && !pulse) || Intersection(Reach(centre, w, h, angle), bounds).IsEmpty()) {
            if (!surveying) ++stats.skipped;
            return;
        }
        const float scaleX = std::fabs(worldScale.x) * ppuX, scaleY = std::fabs(worldScale.y) * ppuY;

        const PictureInfo* info = picture.empty() ? nullptr : Info(picture);
        SliceBorder border;
        if (info && img.mode == ImageMode::Sliced) border = info->border;
        const Vec2 natural = info ? info->natural : Vec2{};

        float rasterScale;
        if (!border.IsZero()) rasterScale = std::max(scaleX, scaleY);
        else if (natural.x > 0 && natural.y > 0) rasterScale = std::max(w / natural.x, h / natural.y);
        else rasterScale = std::max(scaleX, scaleY);

        TextureEntry* found = info ? Picture(picture, *info, rasterScale) : nullptr;
        if (surveying) {
            if (found && byCells && found->cover.IsEmpty()) return;  // not one visible pixel
            LookHash look;
            look.Add(picture).Add(mods).Add(centre).Add(w).Add(h).Add(angle).Add(worldScale).Add(int(img.mode))
                .Add(bounds).Add(found ? found->w : -1).Add(found ? found->h : -1);
            const PixelRect reach = Reach(centre, w, h, angle);
            const PixelRect on = OnWholePixels(centre, w, h);
            // Unturned and opaque, it covers whole the pixels it is drawn on.
            PixelRect covers;
            if (angle == 0.0f && mods.a == 255 && (!found || found->cover.IsOpaque()))
                covers = Intersection(found ? on : FilledWhole(centre, w, h), bounds);
            damage.Note({&owner, 0, Intersection(reach, bounds), look.value,
                         found && ScaledBySdl(angle, worldScale, w, h, *found) &&
                             !ScaledCopyReady(*found, centre, w, h, img.mode == ImageMode::Sliced && info && !info->border.IsZero()),
                         Intersection(WithoutMargin(reach), bounds), covers});
            if (hostable && found) {
                // The screen's edges may cut it (the host's layer ends there too), a mask may not.
                if (!on.IsEmpty() && Intersection(on, bounds) == Intersection(on, Screen())) {
                    const HostedAnimation& a = img.animation;
                    AnimationLeftOut left{a.kind, a.kind == HostedAnimation::Kind::Pulse ? std::vector<std::string>{picture}
                                                                                          : a.pictures,
                                          on, Intersection(on, Screen()), a.seconds, a.at};
                    animationsFound.push_back({damage.pieces().size() - 1, &owner, std::move(left)});
                }
            }
            return;
        }
        if (!found) {
            FillRect(centre, w, h, angle, color);
            return;
        }
        TextureEntry& tex = *found;
        if (byCells && tex.cover.IsEmpty()) {  // not one visible pixel
            ++stats.skipped;
            return;
        }
        ++stats.images;
        // Unturned pictures sit on whole pixels: renderers that truncate float rectangles
        // would otherwise leave one-pixel seams between the pieces of a nine-slice.
        const bool snap = angle == 0.0f;
        const auto edge = [snap](float v) { return snap ? std::round(v) : v; };
        SDL_FRect dst{centre.x - w / 2, centre.y - h / 2, w, h};
        if (snap) {
            const float x0 = edge(dst.x), y0 = edge(dst.y);
            dst = {x0, y0, edge(centre.x + w / 2) - x0, edge(centre.y + h / 2) - y0};
        }
        if (border.IsZero() || natural.x <= 0 || natural.y <= 0) {
            int flip = SDL_FLIP_NONE;
            if (worldScale.x < 0) flip |= SDL_FLIP_HORIZONTAL;
            if (worldScale.y < 0) flip |= SDL_FLIP_VERTICAL;
            if (angle == 0.0f && flip == SDL_FLIP_NONE) CopyPiece(tex, {0, 0, tex.w, tex.h}, dst, mods, bounds);
            else CopyTurned(tex, nullptr, dst, angle, nullptr, SDL_RendererFlip(flip), mods);
            return;
        }
        // Nine pieces. Borders keep their size in design units; when they do not fit,
        // they shrink together so the middle never goes negative.
        float dl = border.left * scaleX, dr = border.right * scaleX;
        float dt = border.top * scaleY, db = border.bottom * scaleY;
        if (dl + dr > w) { const float k = w / (dl + dr); dl *= k; dr *= k; }
        if (dt + db > h) { const float k = h / (dt + db); dt *= k; db *= k; }
        const float tsx = float(tex.w) / natural.x, tsy = float(tex.h) / natural.y;
        const int sl = std::clamp(int(std::lround(border.left * tsx)), 0, tex.w);
        const int sr = std::clamp(int(std::lround(border.right * tsx)), 0, tex.w - sl);
        const int st = std::clamp(int(std::lround(border.top * tsy)), 0, tex.h);
        const int sb = std::clamp(int(std::lround(border.bottom * tsy)), 0, tex.h - st);
        const int sx[4] = {0, sl, tex.w - sr, tex.w};
        const int sy[4] = {0, st, tex.h - sb, tex.h};
        const float dx[4] = {dst.x, edge(dst.x + dl), edge(dst.x + dst.w - dr), dst.x + dst.w};
        const float dy[4] = {dst.y, edge(dst.y + dt), edge(dst.y + dst.h - db), dst.y + dst.h};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                const SDL_Rect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
                const SDL_FRect piece{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
                if (src.w <= 0 || src.h <= 0 || piece.w <= 0 || piece.h <= 0) continue;
                if (angle == 0.0f) {
                    CopyPiece(tex, src, piece, mods, bounds);
                } else {
                    SDL_FPoint pivot{centre.x - piece.x, centre.y - piece.y};  // turn about the image's centre
                    CopyTurned(tex, &src, piece, angle, &pivot, SDL_FLIP_NONE, mods);
                }
            }
        }
    }

    std::string LabelKey(const Label& l, float q) const {
        std::string k;
        k.reserve(l.text.size() + l.font.size() + 96);
        k += l.font; k += '\x1f';
        k += l.text; k += '\x1f';
        k += std::to_string(l.fontSize) + "," + FloatKey(l.color.r) + "," + FloatKey(l.color.g) + "," +
             FloatKey(l.color.b) + "," + FloatKey(l.size.x) + "," + FloatKey(l.size.y) + "," +
             std::to_string(int(l.anchor)) + "," + FloatKey(l.lineSpacing) + "," + (l.bestFit ? "f" : "n") +
             std::to_string(l.bestFitMin) + "-" + std::to_string(l.bestFitMax) + "," + FloatKey(q);
        if (l.outline)
            k += ",o" + FloatKey(l.outline->color.r) + "," + FloatKey(l.outline->color.g) + "," +
                 FloatKey(l.outline->color.b) + "," + FloatKey(l.outline->color.a) + "," +
                 FloatKey(l.outline->distance.x) + "," + FloatKey(l.outline->distance.y);
        return k;
    }

    // Everything of a label its bitmap depends on (its alpha is applied when drawing).
    static bool SameBitmap(const Label& a, const Label& b) {
        const auto sameOutline = [](const std::optional<Outline>& x, const std::optional<Outline>& y) {
            if (x.has_value() != y.has_value()) return false;
            return !x || (x->color == y->color && x->distance == y->distance);
        };
        return a.font == b.font && a.text == b.text && a.fontSize == b.fontSize && a.color.r == b.color.r &&
               a.color.g == b.color.g && a.color.b == b.color.b && a.size == b.size && a.anchor == b.anchor &&
               a.lineSpacing == b.lineSpacing && a.bestFit == b.bestFit && a.bestFitMin == b.bestFitMin &&
               a.bestFitMax == b.bestFitMax && sameOutline(a.outline, b.outline);
    }

    const std::string& LabelKeyFor(const Element& owner, const Label& label, float q) {
        LabelMemo& memo = labelMemos[&owner];
        if (memo.key.empty() || memo.q != q || !SameBitmap(memo.label, label)) {
            memo.label = label;
            memo.q = q;
            memo.key = LabelKey(label, q);
        }
        memo.lastFrame = stats.frames;
        return memo.key;
    }

    void DrawLabel(const Element& owner, const Label& label, Vec2 centre, Vec2 worldScale, float angle,
                   const PixelRect& bounds) {
        if (label.text.empty() || label.color.a <= 0) return;
        const float s = ppuY * std::fabs(worldScale.y);
        const float sxPix = ppuX * std::fabs(worldScale.x);
        if (!(s > 1e-4f) || !(sxPix > 1e-4f)) return;
        const float q = std::exp2(std::round(std::log2(s) * kLabelSteps) / kLabelSteps);
        const std::string& key = LabelKeyFor(owner, label, q);
        auto it = labels.find(key);
        if (it == labels.end()) {
            TextImage img = TextEngine::Get().Render(label, q);
            TextureEntry entry;
            if (img.surface) {
                Fill(entry, img.surface);
                entry.left = img.left;
                entry.top = img.top;
                SDL_FreeSurface(img.surface);
            }
            ++stats.labelRenders;
            labelBytes += entry.bytes;
            it = labels.emplace(key, std::move(entry)).first;
        }
        it->second.lastFrame = stats.frames;
        TextureEntry& e = it->second;
        if (!e.ok()) return;
        float kx = sxPix / q, ky = s / q;
        if (std::fabs(kx - 1) < 0.01f) kx = 1;
        if (std::fabs(ky - 1) < 0.01f) ky = 1;
        SDL_FRect dst{centre.x + e.left * kx, centre.y + e.top * ky, float(e.w) * kx, float(e.h) * ky};
        if (kx == 1 && ky == 1 && angle == 0) {  // keep glyphs on whole pixels
            dst.x = std::round(dst.x);
            dst.y = std::round(dst.y);
        }
        const Modulation mods{255, 255, 255, Byte(label.color.a)};
        SDL_FPoint pivot{centre.x - dst.x, centre.y - dst.y};
        const float reach = 2 * std::max(std::fabs(pivot.x) + dst.w, std::fabs(pivot.y) + dst.h);
        const bool turned = std::fabs(std::fmod(angle, 360.0f)) >= 1e-3f;
        const PixelRect area = turned ? Reach(centre, reach, reach, 0)
                                      : Reach({dst.x + dst.w / 2, dst.y + dst.h / 2}, dst.w, dst.h, 0);
        if (mods.a == 0 || (byCells && e.cover.IsEmpty()) || Intersection(area, bounds).IsEmpty()) {
            if (!surveying) ++stats.skipped;
            return;
        }
        if (surveying) {
            LookHash look;
            look.Add(key).Add(mods).Add(dst.x).Add(dst.y).Add(dst.w).Add(dst.h).Add(angle).Add(worldScale).Add(bounds);
            const bool scaled = !turned && (float(e.w) != dst.w || float(e.h) != dst.h);
            const PixelRect to{int(dst.x), int(dst.y), int(dst.w), int(dst.h)};
            const bool ready = ScaledCopyFits(to) && ScaledCopy(e, {0, 0, e.w, e.h}, to.w, to.h);
            damage.Note({&owner, 1, Intersection(area, bounds), look.value, scaled && software && !ready,
                         Intersection(WithoutMargin(area), bounds), {}});
            return;
        }
        ++stats.labels;
        int flip = SDL_FLIP_NONE;
        if (worldScale.x < 0) flip |= SDL_FLIP_HORIZONTAL;
        if (worldScale.y < 0) flip |= SDL_FLIP_VERTICAL;
        if (angle == 0.0f && flip == SDL_FLIP_NONE) CopyPiece(e, {0, 0, e.w, e.h}, dst, mods, bounds);
        else CopyTurned(e, nullptr, dst, angle, &pivot, SDL_RendererFlip(flip), mods);
    }

    void SetClip(const std::optional<SDL_Rect>& clip) {
        clipNow = clip;
        if (surveying) return;
        if (clip) SDL_RenderSetClipRect(r, &*clip);
        else SDL_RenderSetClipRect(r, nullptr);
    }

    void Walk(const Element& e, const Frame& parent) {
        if (!e.activeSelf() || e.IsDestroyed()) return;
        shownNow = parent.shown;
        const Vec2 centreWorld = parent.m.Apply(e.position);
        const Vec2 scale{parent.scale.x * e.scale.x, parent.scale.y * e.scale.y};
        const float rotation = parent.rotation + e.rotation;
        const Vec2 centre = ToPixels(centreWorld);

        if (e.image && e.image->enabled) {
            const Image& img = *e.image;
            const std::string* picture = &img.picture;
            Color color = img.color;
            if (e.button) {
                const Button& b = *e.button;
                const bool swaps = !b.pressedPicture.empty() || !b.disabledPicture.empty();
                if (!b.interactable) {
                    if (!b.disabledPicture.empty()) picture = &b.disabledPicture;
                    else if (!swaps) color = {color.r * kDisabledTint, color.g * kDisabledTint,
                                              color.b * kDisabledTint, color.a * kDisabledAlpha};
                } else if (b.isPressed) {
                    if (!b.pressedPicture.empty()) picture = &b.pressedPicture;
                    else if (!swaps) color = {color.r * kPressedTint, color.g * kPressedTint,
                                              color.b * kPressedTint, color.a};
                }
            }
            DrawImage(e, img, *picture, color, centre, scale, rotation, parent.bounds);
        }
        if (e.label) DrawLabel(e, *e.label, centre, scale, rotation, parent.bounds);

        if (e.children().empty()) return;
        Frame child{parent.m.Child(e.position, e.rotation, e.scale), scale, rotation, parent.clip, parent.bounds,
                    parent.shown};
        if (e.mask) {
            Vec2 size = e.mask->size;
            if (size.SqrMagnitude() <= 0 && e.image) size = e.image->size;
            const float w = size.x * std::fabs(scale.x) * ppuX, h = size.y * std::fabs(scale.y) * ppuY;
            const int x0 = int(std::lround(centre.x - w / 2)), y0 = int(std::lround(centre.y - h / 2));
            const int x1 = int(std::lround(centre.x + w / 2)), y1 = int(std::lround(centre.y + h / 2));
            child.clip = Intersect(parent.clip, SDL_Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)});
            if (child.clip->w <= 0 || child.clip->h <= 0) return;  // nothing of the children shows
            child.bounds = Intersection(parent.bounds, ToPixelRect(*child.clip));
            child.shown = Intersection(parent.shown, {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)});
            SetClip(child.clip);
        }
        for (const auto& c : e.children()) Walk(*c, child);
        if (e.mask) SetClip(parent.clip);
    }

    // Ready for a frame on the display as it is now; false when there is nothing to draw on.
    bool Prepare(Vec2 worldSize) {
        r = display.NativeRenderer();
        if (!r) return false;
        if (display.Generation() != generation) {
            // The device lost its textures: forget them without touching them.
            Forget();
            generation = display.Generation();
        }
        SDL_RendererInfo rendererInfo{};
        const bool nowSoftware =
            SDL_GetRendererInfo(r, &rendererInfo) == 0 && (rendererInfo.flags & SDL_RENDERER_SOFTWARE) != 0;
        if (nowSoftware != software && !(pictures.empty() && labels.empty())) Clear();  // their copies differ
        software = nowSoftware;
        // Blending by hand needs to know the frame's pixels: the display's own frames are ARGB8888.
        Uint32 targetFormat = 0;
        if (SDL_Texture* target = SDL_GetRenderTarget(r))
            SDL_QueryTexture(target, &targetFormat, nullptr, nullptr, nullptr);
        else if (display.IsHeadless())
            targetFormat = SDL_PIXELFORMAT_ARGB8888;
        ownBlending = software && byCells && targetFormat == SDL_PIXELFORMAT_ARGB8888;
        ++stats.frames;
        const PixelSize px = display.Size();
        world = worldSize;
        if (world.x <= 0 || world.y <= 0) world = {float(px.w), float(px.h)};
        ppuX = float(px.w) / world.x;
        ppuY = float(px.h) / world.y;
        return true;
    }

    PixelRect Screen() const {
        const PixelSize px = display.Size();
        return {0, 0, px.w, px.h};
    }

    // Draws the tree within area (the whole screen: nullopt).
    void Paint(const Element& root, const std::optional<PixelRect>& area) {
        Frame top;
        top.bounds = area ? Intersection(*area, Screen()) : Screen();
        if (area) top.clip = ToSdl(top.bounds);
        top.shown = Screen();
        SetClip(top.clip);
        if (clearToHold) Hold(nullptr, ModsOf(*std::exchange(clearToHold, std::nullopt)), top.bounds, top.bounds);
        Walk(root, top);
        FlushLayer();
        SetClip(std::nullopt);
    }

    // Notes every piece the tree would draw, drawing nothing.
    void Survey(const Element& root) {
        damage.BeginFrame();
        animationsFound.clear();
        surveying = true;
        Frame top;
        top.bounds = top.shown = Screen();
        Walk(root, top);
        surveying = false;
        clipNow.reset();
    }

    bool IsLeftOut(const Element& owner) const {
        return !leftOut.empty() && std::find(leftOut.begin(), leftOut.end(), &owner) != leftOut.end();
    }

    // Whether the host could run this image's animation as the frames would draw it: untinted
    // (a pulse's alpha aside), unturned, unmirrored, unsliced.
    static bool HostMayRun(const Image& img, const std::string& picture, Color color, float angle, Vec2 worldScale) {
        const HostedAnimation& a = img.animation;
        const bool pulse = a.kind == HostedAnimation::Kind::Pulse;
        const bool frames = a.kind == HostedAnimation::Kind::Frames && !a.pictures.empty() && color.a == 1.0f &&
                            std::find(a.pictures.begin(), a.pictures.end(), picture) != a.pictures.end();
        return (pulse || frames) && a.seconds > 0 && !picture.empty() && angle == 0.0f && worldScale.x > 0 &&
               worldScale.y > 0 && img.mode == ImageMode::Simple && color.r == 1.0f && color.g == 1.0f &&
               color.b == 1.0f;
    }

    // The animations the survey found that nothing drawn after them touches are the host's to
    // run: this frame leaves them out, and their look is only what and where they are,
    // wherever in their cycle.
    void LeaveAnimationsOut() {
        leftOut.clear();
        animationsLeft.clear();
        const std::vector<DrawnPiece>& pieces = damage.pieces();
        for (AnimationFound& found : animationsFound) {
            // What the host would show: less each whole side that an opaque piece drawn after
            // it hides (a banner over the glow's lowest rows), what lies over that being hidden
            // too.
            PixelRect& shown = found.animation.shown;
            for (bool cut = true; cut && !shown.IsEmpty();) {
                cut = false;
                for (size_t later = found.piece + 1; later < pieces.size(); ++later) {
                    const PixelRect rest = WithoutSideCovered(shown, pieces[later].covers);
                    if (rest == shown) continue;
                    shown = rest;
                    cut = true;
                }
            }
            // Against the pixels each later piece can ink: a banner whose edge meets the
            // glow's does not cover it.
            bool touched = shown.IsEmpty();
            for (size_t later = found.piece + 1; later < pieces.size() && !touched; ++later) {
                const DrawnPiece& p = pieces[later];
                touched = !Intersection(p.inked.IsEmpty() ? p.area : p.inked, shown).IsEmpty();
            }
            if (touched) continue;
            const AnimationLeftOut& a = found.animation;
            LookHash look;
            look.Add(std::string("left to the host")).Add(int(a.kind)).Add(a.seconds).Add(a.area).Add(a.shown);
            for (const std::string& picture : a.pictures) look.Add(picture);
            damage.SetLook(found.piece, look.value);
            leftOut.push_back(found.owner);
            animationsLeft.push_back(std::move(found.animation));
        }
        animationsFound.clear();
    }

    // The pixels kept for scaled copies of bitmaps that, a second after they were made, have
    // never been drawn scaled: most are drawn at their own size (they were rasterised for it).
    template <class Map>
    void LetGoUnscaledSources(Map& cache, size_t& bytes) {
        for (auto& [key, e] : cache) {
            if (!e.source || !e.scaled.empty() || stats.frames - e.madeFrame < kSourceFrames) continue;
            const size_t sourceBytes = size_t(e.source->w) * size_t(e.source->h) * 4;
            e.source.reset();
            e.bytes -= sourceBytes;
            bytes -= sourceBytes;
        }
    }

    void EndOfFrame() {
        if (stats.frames % kSourceFrames == 0) {
            LetGoUnscaledSources(pictures, pictureBytes);
            LetGoUnscaledSources(labels, labelBytes);
        }
        Evict(pictures, pictureBytes, kPictureBudget, 4096);
        Evict(labels, labelBytes, kLabelBudget, kMaxLabelEntries);
        for (auto it = labelMemos.begin(); it != labelMemos.end();) {
            if (it->second.lastFrame != stats.frames) it = labelMemos.erase(it);
            else ++it;
        }
        stats.cachedPictures = pictures.size();
        stats.cachedLabels = labels.size();
    }

    // clear: the frame is cleared here (nullopt: it was cleared already).
    void DrawTree(const Element& root, Vec2 worldSize, const std::optional<Color>& clear) {
        held.clear();
        leftOut.clear();
        animationsLeft.clear();
        if (!Prepare(worldSize)) return;
        holdOpaque = software && byCells;
        clearToHold = clear;
        if (clear && !holdOpaque) ClearNow(*clear);
        try {
            Paint(root, std::nullopt);
        } catch (...) {
            holdOpaque = false;
            DrawHeld();  // what was drawn so far, as it would be without holding
            throw;
        }
        holdOpaque = false;
        EndOfFrame();
        damage.Forget();  // the kept frame is this one now, whatever the last survey saw
    }

    // What changed since the last frame drawn here is drawn again into the display's kept
    // frame, and shown; nothing at all when nothing changed.
    bool DrawChanges(const Element& root, Vec2 worldSize, Color clear, bool leaveAnimationsHere) {
        if (!Prepare(worldSize)) return false;
        if (display.FramesLost() != framesLostSeen || !(clear == lastClear)) damage.Forget();
        framesLostSeen = display.FramesLost();
        lastClear = clear;
        leaveAnimations = leaveAnimationsHere;
        Survey(root);
        LeaveAnimationsOut();
        std::vector<PixelRect> rects = damage.Changes(Screen());
        if (!rects.empty() && !display.KeepsFrame()) rects = {Screen()};
        lastDamage = rects;
        if (rects.empty()) {
            EndOfFrame();
            return false;
        }
        ++stats.drawnByDamage;
        for (const PixelRect& rect : rects) stats.damagedPixels += long(rect.w) * rect.h;
        // The rectangles do not overlap: each is cleared as it is drawn, where nothing opaque covers it.
        held.clear();
        holdOpaque = software && byCells;
        display.BeginFrame(clear, holdOpaque ? std::vector<PixelRect>{} : rects);
        try {
            for (const PixelRect& rect : rects) {
                if (holdOpaque) clearToHold = clear;
                Paint(root, rect);
            }
        } catch (...) {
            holdOpaque = false;
            DrawHeld();
            throw;
        }
        holdOpaque = false;
        display.EndFrame(rects);
        EndOfFrame();
        return true;
    }

    void ClearNow(Color c) {
        const Modulation m = ModsOf(c);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, m.r, m.g, m.b, m.a);
        SDL_RenderClear(r);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    }

    uint64_t framesLostSeen = 0;
    Color lastClear;
    std::vector<PixelRect> lastDamage;
};

Renderer::Renderer(Display& display) : _impl(std::make_unique<Impl>(display)) {}
Renderer::~Renderer() = default;

void Renderer::Draw(const Element& root, Vec2 worldSize) {
    _impl->display.BeginFrame(clearColor, {});  // cleared by the drawing, where nothing opaque covers it
    DrawTree(root, worldSize, clearColor);
    _impl->display.EndFrame();
}

void Renderer::DrawTree(const Element& root, Vec2 worldSize) { DrawTree(root, worldSize, std::nullopt); }

void Renderer::DrawTree(const Element& root, Vec2 worldSize, const std::optional<Color>& clear) {
    _impl->byCells = drawByCells;
    try {
        _impl->DrawTree(root, worldSize, clear);
    } catch (const std::exception& ex) {
        engine::Log(engine::LogLevel::Warning, std::string("drawing failed: ") + ex.what());
    }
}

bool Renderer::DrawChanges(const Element& root, Vec2 worldSize) {
    _impl->byCells = drawByCells;
    try {
        return _impl->DrawChanges(root, worldSize, clearColor, leaveAnimationsToHost);
    } catch (const std::exception& ex) {
        engine::Log(engine::LogLevel::Warning, std::string("drawing failed: ") + ex.what());
        _impl->damage.Forget();
        _impl->leftOut.clear();
        _impl->animationsLeft.clear();
        return false;
    }
}

void Renderer::DamageAll() { _impl->damage.Forget(); }

const std::vector<PixelRect>& Renderer::lastDamage() const { return _impl->lastDamage; }

const std::vector<AnimationLeftOut>& Renderer::animationsLeftOut() const { return _impl->animationsLeft; }

const RenderStats& Renderer::stats() const { return _impl->stats; }

}  // namespace engine
