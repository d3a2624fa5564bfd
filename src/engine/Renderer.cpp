#include "engine/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/Log.h"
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
};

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
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        float left = 0, top = 0;  // labels: bitmap offset from the box centre, pixels
        size_t bytes = 0;
        long lastFrame = 0;
    };

    Display& display;
    std::weak_ptr<const int> alive;
    uint64_t generation;
    RenderStats stats;
    std::unordered_map<std::string, TextureEntry> pictures, labels;
    size_t pictureBytes = 0, labelBytes = 0;
    std::set<std::string> failed;

    // Per frame
    SDL_Renderer* r = nullptr;
    float ppuX = 1, ppuY = 1;
    Vec2 world;

    explicit Impl(Display& d) : display(d), alive(d.AliveToken()), generation(d.Generation()) {}
    ~Impl() { Clear(); }

    void Clear() {
        const bool canFree = !alive.expired();
        for (auto* cache : {&pictures, &labels})
            for (auto& [k, e] : *cache)
                if (canFree && e.tex) SDL_DestroyTexture(e.tex);
        pictures.clear();
        labels.clear();
        pictureBytes = labelBytes = 0;
    }

    void LogOnce(const std::string& key, const std::string& line) {
        if (failed.insert(key).second) LogLine(line);
    }

    SDL_Texture* MakeTexture(SDL_Surface* s) {
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
        if (t) {
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        }
        return t;
    }

    void Evict(std::unordered_map<std::string, TextureEntry>& cache, size_t& bytes, size_t budget, size_t maxEntries) {
        if (bytes <= budget && cache.size() <= maxEntries) return;
        std::vector<std::pair<long, std::string>> order;
        for (auto& [k, e] : cache)
            if (e.lastFrame < stats.frames) order.emplace_back(e.lastFrame, k);
        std::sort(order.begin(), order.end());
        for (auto& [frame, key] : order) {
            if (bytes <= budget && cache.size() <= maxEntries) break;
            auto it = cache.find(key);
            if (it->second.tex) SDL_DestroyTexture(it->second.tex);
            bytes -= it->second.bytes;
            cache.erase(it);
        }
    }

    // A texture of the picture good for drawing at `scale` pixels per design unit.
    const TextureEntry* Picture(const std::string& name, float scale) {
        const auto path = Resources::PicturePath(name);
        if (!path) return nullptr;
        const bool svg = path->extension() == ".svg";
        std::string key = name;
        Vec2 natural;
        int pw = 0, ph = 0;
        if (svg) {
            natural = Resources::NaturalSize(name);
            if (natural.x <= 0 || natural.y <= 0) return nullptr;
            const int step = int(std::ceil(std::log2(std::max(scale, 1e-4f)) * kRasterSteps - 1e-3f));
            float q = std::exp2(float(step) / kRasterSteps);
            q = std::min({q, float(kMaxRaster) / natural.x, float(kMaxRaster) / natural.y});
            pw = std::max(1, int(std::lround(natural.x * q)));
            ph = std::max(1, int(std::lround(natural.y * q)));
            key += "@" + std::to_string(pw) + "x" + std::to_string(ph);
        }
        if (auto it = pictures.find(key); it != pictures.end()) {
            it->second.lastFrame = stats.frames;
            return it->second.tex ? &it->second : nullptr;
        }
        const std::string& bytes = Resources::FileBytes(*path);
        SDL_Surface* surface = nullptr;
        if (!bytes.empty()) {
            SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
            if (rw) {
                surface = svg ? IMG_LoadSizedSVG_RW(rw, pw, ph) : IMG_Load_RW(rw, 0);
                SDL_RWclose(rw);
            }
        }
        TextureEntry entry;
        entry.lastFrame = stats.frames;
        if (surface) {
            entry.tex = MakeTexture(surface);
            entry.w = surface->w;
            entry.h = surface->h;
            entry.bytes = size_t(surface->w) * size_t(surface->h) * 4;
            SDL_FreeSurface(surface);
            ++stats.pictureRasters;
        }
        if (!entry.tex) LogOnce("raster:" + name, "picture " + name + " cannot be drawn: " + IMG_GetError());
        pictureBytes += entry.bytes;
        const TextureEntry& stored = pictures.emplace(key, entry).first->second;
        return stored.tex ? &stored : nullptr;
    }

    Vec2 ToPixels(Vec2 w) const { return {(w.x + world.x / 2) * ppuX, (world.y / 2 - w.y) * ppuY}; }

    void FillRect(Vec2 centre, float w, float h, float angleDeg, Color color) {
        if (color.a <= 0) return;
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

    static void Modulate(SDL_Texture* t, Color c) {
        SDL_SetTextureColorMod(t, Byte(c.r), Byte(c.g), Byte(c.b));
        SDL_SetTextureAlphaMod(t, Byte(c.a));
    }

    void Copy(SDL_Texture* t, const SDL_Rect* src, const SDL_FRect& dst, float angleDeg, SDL_FPoint* centre,
              SDL_RendererFlip flip) {
        if (angleDeg == 0.0f && flip == SDL_FLIP_NONE) SDL_RenderCopyF(r, t, src, &dst);
        else SDL_RenderCopyExF(r, t, src, &dst, -double(angleDeg), centre, flip);
    }

    void DrawImage(const Image& img, const std::string& picture, Color color, Vec2 centre, Vec2 worldScale,
                   float angle) {
        const float w = img.size.x * std::fabs(worldScale.x) * ppuX;
        const float h = img.size.y * std::fabs(worldScale.y) * ppuY;
        if (!(w > 0 && h > 0) || color.a <= 0) return;
        const float scaleX = std::fabs(worldScale.x) * ppuX, scaleY = std::fabs(worldScale.y) * ppuY;

        SliceBorder border;
        if (img.mode == ImageMode::Sliced && !picture.empty()) border = Resources::Slice(picture);
        const Vec2 natural = picture.empty() ? Vec2{} : Resources::NaturalSize(picture);

        float rasterScale;
        if (!border.IsZero()) rasterScale = std::max(scaleX, scaleY);
        else if (natural.x > 0 && natural.y > 0) rasterScale = std::max(w / natural.x, h / natural.y);
        else rasterScale = std::max(scaleX, scaleY);

        const TextureEntry* tex = picture.empty() ? nullptr : Picture(picture, rasterScale);
        if (!tex) {
            FillRect(centre, w, h, angle, color);
            return;
        }
        ++stats.images;
        Modulate(tex->tex, color);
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
            Copy(tex->tex, nullptr, dst, angle, nullptr, SDL_RendererFlip(flip));
            return;
        }
        // Nine pieces. Borders keep their size in design units; when they do not fit,
        // they shrink together so the middle never goes negative.
        float dl = border.left * scaleX, dr = border.right * scaleX;
        float dt = border.top * scaleY, db = border.bottom * scaleY;
        if (dl + dr > w) { const float k = w / (dl + dr); dl *= k; dr *= k; }
        if (dt + db > h) { const float k = h / (dt + db); dt *= k; db *= k; }
        const float tsx = float(tex->w) / natural.x, tsy = float(tex->h) / natural.y;
        const int sl = std::clamp(int(std::lround(border.left * tsx)), 0, tex->w);
        const int sr = std::clamp(int(std::lround(border.right * tsx)), 0, tex->w - sl);
        const int st = std::clamp(int(std::lround(border.top * tsy)), 0, tex->h);
        const int sb = std::clamp(int(std::lround(border.bottom * tsy)), 0, tex->h - st);
        const int sx[4] = {0, sl, tex->w - sr, tex->w};
        const int sy[4] = {0, st, tex->h - sb, tex->h};
        const float dx[4] = {dst.x, edge(dst.x + dl), edge(dst.x + dst.w - dr), dst.x + dst.w};
        const float dy[4] = {dst.y, edge(dst.y + dt), edge(dst.y + dst.h - db), dst.y + dst.h};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                const SDL_Rect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
                const SDL_FRect piece{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
                if (src.w <= 0 || src.h <= 0 || piece.w <= 0 || piece.h <= 0) continue;
                SDL_FPoint pivot{centre.x - piece.x, centre.y - piece.y};  // turn about the image's centre
                Copy(tex->tex, &src, piece, angle, &pivot, SDL_FLIP_NONE);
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

    void DrawLabel(const Label& label, Vec2 centre, Vec2 worldScale, float angle) {
        if (label.text.empty() || label.color.a <= 0) return;
        const float s = ppuY * std::fabs(worldScale.y);
        const float sxPix = ppuX * std::fabs(worldScale.x);
        if (!(s > 1e-4f) || !(sxPix > 1e-4f)) return;
        const float q = std::exp2(std::round(std::log2(s) * kLabelSteps) / kLabelSteps);
        const std::string key = LabelKey(label, q);
        auto it = labels.find(key);
        if (it == labels.end()) {
            TextImage img = TextEngine::Get().Render(label, q);
            TextureEntry entry;
            if (img.surface) {
                entry.tex = MakeTexture(img.surface);
                entry.w = img.surface->w;
                entry.h = img.surface->h;
                entry.left = img.left;
                entry.top = img.top;
                entry.bytes = size_t(entry.w) * size_t(entry.h) * 4;
                SDL_FreeSurface(img.surface);
            }
            ++stats.labelRenders;
            labelBytes += entry.bytes;
            it = labels.emplace(key, entry).first;
        }
        it->second.lastFrame = stats.frames;
        const TextureEntry& e = it->second;
        if (!e.tex) return;
        ++stats.labels;
        float kx = sxPix / q, ky = s / q;
        if (std::fabs(kx - 1) < 0.01f) kx = 1;
        if (std::fabs(ky - 1) < 0.01f) ky = 1;
        SDL_FRect dst{centre.x + e.left * kx, centre.y + e.top * ky, float(e.w) * kx, float(e.h) * ky};
        if (kx == 1 && ky == 1 && angle == 0) {  // keep glyphs on whole pixels
            dst.x = std::round(dst.x);
            dst.y = std::round(dst.y);
        }
        Modulate(e.tex, {1, 1, 1, label.color.a});
        int flip = SDL_FLIP_NONE;
        if (worldScale.x < 0) flip |= SDL_FLIP_HORIZONTAL;
        if (worldScale.y < 0) flip |= SDL_FLIP_VERTICAL;
        SDL_FPoint pivot{centre.x - dst.x, centre.y - dst.y};
        Copy(e.tex, nullptr, dst, angle, &pivot, SDL_RendererFlip(flip));
    }

    void SetClip(const std::optional<SDL_Rect>& clip) {
        if (clip) SDL_RenderSetClipRect(r, &*clip);
        else SDL_RenderSetClipRect(r, nullptr);
    }

    void Walk(const Element& e, const Frame& parent) {
        if (!e.activeSelf() || e.IsDestroyed()) return;
        const Vec2 centreWorld = parent.m.Apply(e.position);
        const Vec2 scale{parent.scale.x * e.scale.x, parent.scale.y * e.scale.y};
        const float rotation = parent.rotation + e.rotation;
        const Vec2 centre = ToPixels(centreWorld);

        if (e.image && e.image->enabled) {
            const Image& img = *e.image;
            std::string picture = img.picture;
            Color color = img.color;
            if (e.button) {
                const Button& b = *e.button;
                const bool swaps = !b.pressedPicture.empty() || !b.disabledPicture.empty();
                if (!b.interactable) {
                    if (!b.disabledPicture.empty()) picture = b.disabledPicture;
                    else if (!swaps) color = {color.r * kDisabledTint, color.g * kDisabledTint,
                                              color.b * kDisabledTint, color.a * kDisabledAlpha};
                } else if (b.isPressed) {
                    if (!b.pressedPicture.empty()) picture = b.pressedPicture;
                    else if (!swaps) color = {color.r * kPressedTint, color.g * kPressedTint,
                                              color.b * kPressedTint, color.a};
                }
            }
            DrawImage(img, picture, color, centre, scale, rotation);
        }
        if (e.label) DrawLabel(*e.label, centre, scale, rotation);

        if (e.children().empty()) return;
        Frame child{parent.m.Child(e.position, e.rotation, e.scale), scale, rotation, parent.clip};
        if (e.mask) {
            Vec2 size = e.mask->size;
            if (size.SqrMagnitude() <= 0 && e.image) size = e.image->size;
            const float w = size.x * std::fabs(scale.x) * ppuX, h = size.y * std::fabs(scale.y) * ppuY;
            const int x0 = int(std::lround(centre.x - w / 2)), y0 = int(std::lround(centre.y - h / 2));
            const int x1 = int(std::lround(centre.x + w / 2)), y1 = int(std::lround(centre.y + h / 2));
            child.clip = Intersect(parent.clip, SDL_Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)});
            if (child.clip->w <= 0 || child.clip->h <= 0) return;  // nothing of the children shows
            SetClip(child.clip);
        }
        for (const auto& c : e.children()) Walk(*c, child);
        if (e.mask) SetClip(parent.clip);
    }

    void DrawTree(const Element& root, Vec2 worldSize) {
        r = display.NativeRenderer();
        if (!r) return;
        if (display.Generation() != generation) {
            // The device lost its textures: forget them without touching them.
            pictures.clear();
            labels.clear();
            pictureBytes = labelBytes = 0;
            generation = display.Generation();
        }
        ++stats.frames;
        const PixelSize px = display.Size();
        world = worldSize;
        if (world.x <= 0 || world.y <= 0) world = {float(px.w), float(px.h)};
        ppuX = float(px.w) / world.x;
        ppuY = float(px.h) / world.y;
        SetClip(std::nullopt);
        Walk(root, Frame{});
        SetClip(std::nullopt);
        Evict(pictures, pictureBytes, kPictureBudget, 4096);
        Evict(labels, labelBytes, kLabelBudget, kMaxLabelEntries);
        stats.cachedPictures = pictures.size();
        stats.cachedLabels = labels.size();
    }
};

Renderer::Renderer(Display& display) : _impl(std::make_unique<Impl>(display)) {}
Renderer::~Renderer() = default;

void Renderer::Draw(const Element& root, Vec2 worldSize) {
    _impl->display.BeginFrame(clearColor);
    DrawTree(root, worldSize);
    _impl->display.EndFrame();
}

void Renderer::DrawTree(const Element& root, Vec2 worldSize) {
    try {
        _impl->DrawTree(root, worldSize);
    } catch (const std::exception& ex) {
        LogLine(std::string("drawing failed: ") + ex.what());
    }
}

const RenderStats& Renderer::stats() const { return _impl->stats; }

void Renderer::ClearCaches() { _impl->Clear(); }

}  // namespace engine
