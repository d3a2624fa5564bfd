/*
 * Compares the animations the last frame left out of the canvas with those the page was last told
 * of, and on a change sends the new list as JSON. Pictures go ahead of the list, under a key, and
 * only when the page does not hold them already. They are decoded to plain RGBA bytes on the way.
 * If one fails, the canvas takes all the animations back, and a flag keeps it so.
 */
#include "app/web/AnimationLayer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/AppLoop.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Resources.h"

namespace {

// The page's name of an animation's pictures at the size they are drawn.
std::string Key(const engine::AnimationLeftOut& a) {
    // Holds only size and picture names, such as "120x80 a.png b.png", so an animation that merely
    // moves keeps its key and needs no new pictures.
    std::string key = std::to_string(a.area.w) + "x" + std::to_string(a.area.h);
    for (const std::string& picture : a.pictures) key += " " + picture;
    return key;
}

bool SameList(const std::vector<engine::AnimationLeftOut>& a, const std::vector<engine::AnimationLeftOut>& b) {
    // The form with four iterators also compares lengths, so lists of different size differ.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.SameAs(y); });
}

constexpr int kLargestSide = 4096;

}  // namespace

AnimationLayer::Bitmap AnimationLayer::Rgba(const std::string& picture, int width, int height) {
    // Checks the size asked for before any work. A bitmap is decoded at its own size instead,
    // which is why the limit is checked again after the conversion.
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return {};
    const auto path = engine::Resources::PicturePath(picture);
    if (!path) return {};
    const std::string& bytes = engine::Resources::FileBytes(*path);
    if (bytes.empty()) return {};
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return {};
    // An SVG at the size it is drawn, as the renderer rasterises it; a bitmap as it is.
    SDL_Surface* loaded = path->extension() == ".svg" ? IMG_LoadSizedSVG_RW(rw, width, height) : IMG_Load_RW(rw, 0);
    // Neither loader closes the stream (the 0 tells IMG_Load_RW not to), so it is closed here,
    // whether or not the decoding worked.
    SDL_RWclose(rw);
    if (!loaded) return {};
    // On a little-endian machine, as WebAssembly is, ABGR8888 lies in memory as R, G, B, A, the
    // byte order the page takes.
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgba(
        SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0), SDL_FreeSurface);
    SDL_FreeSurface(loaded);
    if (!rgba || rgba->w > kLargestSide || rgba->h > kLargestSide) return {};
    Bitmap out{rgba->w, rgba->h, std::vector<unsigned char>(size_t(rgba->w) * size_t(rgba->h) * 4)};
    // Rows are copied one by one because a surface's pitch may exceed its pixels: 3 pixels take 12
    // bytes here, while the surface may pad its row.
    const size_t rowBytes = size_t(rgba->w) * 4;
    for (int row = 0; row < rgba->h; ++row)
        std::memcpy(out.rgba.data() + size_t(row) * rowBytes,
                    static_cast<const unsigned char*>(rgba->pixels) + size_t(row) * size_t(rgba->pitch), rowBytes);
    return out;
}

bool AnimationLayer::HandOver(const engine::AnimationLeftOut& a, const std::string& key) {
    const int count = int(a.pictures.size());
    for (int i = 0; i < count; ++i) {
        // The page gets a view of these bytes in the heap, not a copy. They are freed at the end
        // of each pass, so it must take what it needs during the call.
        const Bitmap one = Rgba(a.pictures[size_t(i)], a.area.w, a.area.h);
        if (one.rgba.empty()) return false;
        // Each frame at the size it is drawn, one at a time: the page lays them side by side.
        EM_ASM({ if (Module.vortaluxAnimations) Module.vortaluxAnimations.picture(UTF8ToString($0), $1, $2, $3, $4,
                                                                                  HEAPU8.subarray($5, $5 + $6)); },
               key.c_str(), i, count, one.width, one.height, one.rgba.data(), int(one.rgba.size()));
    }
    return true;
}

// Once a hand-over has failed, _unreadable overrules every later request to leave the animations
// to the page.
void AnimationLayer::LeaveToPage(bool leave) { _loop.LeaveAnimationsToPage(leave && !_unreadable); }

void AnimationLayer::Update() {
    const std::vector<engine::AnimationLeftOut>& now = _loop.AnimationsLeftOut();
    if (SameList(now, _told)) return;
    std::string list = "[";
    for (const engine::AnimationLeftOut& a : now) {
        const std::string key = Key(a);
        // The page keeps the pictures it was handed a while after they went (under a popup).
        const bool held = EM_ASM_INT({ return Module.vortaluxAnimations && Module.vortaluxAnimations.has(UTF8ToString($0)) ? 1 : 0; },
                                     key.c_str()) != 0;
        // HandOver fails only on a picture, so the list is not empty when front() is read below.
        if (!held && !HandOver(a, key)) {
            // Left out of the canvas it would not show at all: the canvas draws them again.
            engine::Log(engine::LogLevel::Warning,
                        "the animation of " + a.pictures.front() + " could not be handed to the page; the game draws it");
            _unreadable = true;
            _loop.LeaveAnimationsToPage(false);
            // Emptied to match the empty list sent to the page next, so that the following
            // comparison starts from what the page was told.
            _told.clear();
            EM_ASM({ if (Module.vortaluxAnimations) Module.vortaluxAnimations.update([]); });
            return;
        }
        if (list.size() > 1) list += ",";
        const bool pulse = a.kind == engine::HostedAnimation::Kind::Pulse;
        list += "{\"key\":" + engine::JsonString(key) + ",\"kind\":\"" + (pulse ? "pulse" : "frames") +
                "\",\"x\":" + std::to_string(a.area.x) + ",\"y\":" + std::to_string(a.area.y) +
                ",\"w\":" + std::to_string(a.area.w) + ",\"h\":" + std::to_string(a.area.h) +
                ",\"shown\":[" + std::to_string(a.shown.x) + "," + std::to_string(a.shown.y) + "," +
                std::to_string(a.shown.w) + "," + std::to_string(a.shown.h) + "]" +
                ",\"frames\":" + std::to_string(a.pictures.size()) + ",\"seconds\":" + std::to_string(a.seconds) +
                ",\"at\":" + std::to_string(a.at) + "}";
    }
    list += "]";
    // Set only after all the pictures were handed over.
    _told = now;
    EM_ASM({ if (Module.vortaluxAnimations) Module.vortaluxAnimations.update(JSON.parse(UTF8ToString($0))); },
           list.c_str());
}
