#include "engine/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "engine/JpegDecoder.h"
#include "engine/PngFile.h"
#include "engine/Resources.h"

namespace engine {

namespace {

unsigned Be16(const unsigned char* p) { return (unsigned(p[0]) << 8) | p[1]; }

// The frame header (SOFn) of a JPEG, its markers read as libjpeg reads them: bytes between
// markers and stuffed FF 00 pairs are passed over (not taken for a segment whose length
// skips the real frame), the frames libjpeg does not decode and unknown markers refused.
std::optional<Vec2> JpegHeaderSize(const std::string& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (n < 2 || p[0] != 0xFF || p[1] != 0xD8) return std::nullopt;
    size_t i = 2;
    for (;;) {
        while (i < n && p[i] != 0xFF) ++i;
        while (i < n && p[i] == 0xFF) ++i;  // the marker's FF and any fill bytes
        if (i >= n) return std::nullopt;
        const unsigned marker = p[i++];
        if (marker == 0x00) continue;  // stuffed data, not a marker
        switch (marker) {
        case 0xC0: case 0xC1: case 0xC2: case 0xC9: case 0xCA:
            if (i + 7 > n) return std::nullopt;
            return Vec2(float(Be16(p + i + 5)), float(Be16(p + i + 3)));
        case 0x01: case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6: case 0xD7:
            continue;  // no length of their own
        case 0xC4: case 0xCC: case 0xDB: case 0xDC: case 0xDD: case 0xFE:
            break;
        default:
            if (marker >= 0xE0 && marker <= 0xEF) break;  // application segments
            return std::nullopt;  // an unsupported frame, the data before a frame, or unknown
        }
        if (i + 2 > n || Be16(p + i) < 2) return std::nullopt;
        i += Be16(p + i);
    }
}

// An SDL stream that appends what is written to a string.
SDL_RWops* StringWriter(std::string* out) {
    // The stream keeps only a pointer to the string, which must outlive it.
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = out;
    rw->size = [](SDL_RWops*) -> Sint64 { return -1; };
    // Only position queries are answered, both with the current size, because writing can only
    // append.
    rw->seek = [](SDL_RWops* c, Sint64 offset, int whence) -> Sint64 {
        auto* s = static_cast<std::string*>(c->hidden.unknown.data1);
        if (whence == RW_SEEK_CUR && offset == 0) return Sint64(s->size());
        if (whence == RW_SEEK_END && offset == 0) return Sint64(s->size());
        return -1;
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* c, const void* data, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(c->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
        return count;
    };
    rw->close = [](SDL_RWops* c) -> int {
        SDL_FreeRW(c);
        return 0;
    };
    return rw;
}

std::atomic<long> g_counter{0};

}  // namespace

struct Texture::Data {
    std::shared_ptr<SDL_Surface> whole;  // as decoded: its size and its encodes, never drawn
    SDL_Surface* shown = nullptr;        // what is drawn: a copy, scaled down above MAX_SHOWN_SIDE
    Vec2 size;
    mutable std::string name;  // given, and the picture made drawable, at the first pictureName()
    ~Data() {
        if (!name.empty()) Resources::RemoveMemoryPicture(name);
        if (shown) SDL_FreeSurface(shown);
    }
};

namespace {

// A copy of surface to draw, in the renderer's own format, no longer than maxSide on
// either side (scaled smoothly); null if it could not be made.
SDL_Surface* ShownCopy(SDL_Surface* surface, int maxSide) {
    SDL_Surface* source = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!source || std::max(surface->w, surface->h) <= maxSide) return source;
    const float q = float(maxSide) / float(std::max(surface->w, surface->h));
    const int w = std::max(1, int(std::lround(surface->w * q))), h = std::max(1, int(std::lround(surface->h * q)));
    SDL_Surface* copy = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (copy && SDL_SoftStretchLinear(source, nullptr, copy, nullptr) != 0) {
        SDL_FreeSurface(copy);
        copy = nullptr;
    }
    SDL_FreeSurface(source);
    return copy;
}

std::string EncodedPng(SDL_Surface* surface) {
    std::string out;
    if (!surface) return out;
    SDL_RWops* rw = StringWriter(&out);
    if (!rw || IMG_SavePNG_RW(surface, rw, 1) != 0) return {};
    return out;
}

std::string EncodedJpg(SDL_Surface* surface, int quality) {
    std::string out;
    if (!surface) return out;
    SDL_RWops* rw = StringWriter(&out);
    if (!rw || IMG_SaveJPG_RW(surface, rw, 1, quality) != 0) return {};
    return out;
}

}  // namespace

std::optional<Vec2> Texture::HeaderSize(const std::string& bytes) {
    if (auto s = PngHeaderSize(bytes)) return s;
    return JpegHeaderSize(bytes);
}

namespace {

// A PNG (or, in a browser, a JPEG) through SDL_image, once its header's size is within the
// budget's side; the decoded size must be the header's.
SDL_Surface* DecodeWithSdlImage(const std::string& bytes, const DecodeBudget& budget, DecodeReport& report) {
    const auto size = Texture::HeaderSize(bytes);
    const float side = float(budget.maxSide);
    if (!size || size->x < 1 || size->y < 1 || size->x > side || size->y > side) {
        report.why = size ? "it is larger than a picture may be" : "it is not a PNG or JPEG picture";
        return nullptr;
    }
    report.started = true;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (surface && (surface->w != int(size->x) || surface->h != int(size->y))) {
        SDL_FreeSurface(surface);
        surface = nullptr;
    }
    if (!surface) report.why = "it does not decode";
    else report.bytesGranted = size_t(surface->pitch) * size_t(surface->h);
    return surface;
}

}  // namespace

std::optional<Texture> Texture::Decode(const std::string& bytes, int maxSide) {
    DecodeBudget budget;
    budget.maxSide = maxSide;
    return Decode(bytes, budget);
}

std::optional<Texture> Texture::Decode(const std::string& bytes, const DecodeBudget& budget, DecodeReport* report) {
    DecodeReport own;
    DecodeReport& said = report ? *report : own;
    said = {};
#ifdef __EMSCRIPTEN__
    SDL_Surface* surface = DecodeWithSdlImage(bytes, budget, said);
#else
    SDL_Surface* surface = LooksLikeJpeg(bytes) ? DecodeJpeg(bytes, budget, said) : DecodeWithSdlImage(bytes, budget, said);
#endif
    if (!surface) return std::nullopt;
    auto data = std::make_shared<Data>();
    data->whole = std::shared_ptr<SDL_Surface>(surface, SDL_FreeSurface);
    data->size = Vec2(float(surface->w), float(surface->h));
    data->shown = ShownCopy(surface, MAX_SHOWN_SIDE);
    if (!data->shown) return std::nullopt;
    Texture t;
    t._data = std::move(data);
    return t;
}

int Texture::width() const { return _data ? int(_data->size.x) : 0; }
int Texture::height() const { return _data ? int(_data->size.y) : 0; }

const std::string& Texture::pictureName() const {
    static const std::string kNone;
    if (!_data) return kNone;
    if (_data->name.empty()) {
        _data->name = "Memory/picture_" + std::to_string(++g_counter);
        Resources::AddMemoryPicture(_data->name, _data->shown, _data->size);
    }
    return _data->name;
}

Texture::Whole Texture::whole() const {
    Whole w;
    if (_data) w._surface = _data->whole;
    return w;
}

std::string Texture::Whole::EncodeToPNG() const { return EncodedPng(_surface.get()); }
std::string Texture::Whole::EncodeToJPG(int quality) const { return EncodedJpg(_surface.get(), quality); }


}  // namespace engine
