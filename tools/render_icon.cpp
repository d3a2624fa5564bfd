// render_icon: draws the program's SVG icon as square PNGs for the desktop's icon theme.
//
//   render_icon <icon.svg> <output folder> <size>...
//
// Writes <output folder>/<size>x<size>/vortalux.png for each size, the layout of
// share/icons/hicolor/ (the build installs the folders as they are).

#include <SDL.h>
#include <SDL_image.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/PngFile.h"

namespace {

// Draws one size and writes it as a PNG, returning false after reporting the failure on stderr.
// Each return path frees the surfaces it still holds.
bool RenderOne(const std::filesystem::path& svg, int size, const std::filesystem::path& png) {
    SDL_RWops* rw = SDL_RWFromFile(svg.string().c_str(), "rb");
    SDL_Surface* drawn = rw ? IMG_LoadSizedSVG_RW(rw, size, size) : nullptr;
    // IMG_LoadSizedSVG_RW leaves the stream open, so it is closed here whether or not the drawing
    // worked.
    if (rw) SDL_RWclose(rw);
    if (!drawn) {
        std::fprintf(stderr, "render_icon: cannot draw %s: %s\n", svg.string().c_str(), IMG_GetError());
        return false;
    }
    // The conversion makes a new surface with bytes in R, G, B, A order on any machine, so the
    // drawn one can go at once.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(drawn);
    // SDL_image keeps the drawing's proportions, so an SVG that isn't square can come out short on
    // one side.
    if (!rgba || rgba->w != size || rgba->h != size) {
        std::fprintf(stderr, "render_icon: %s did not draw at %dx%d\n", svg.string().c_str(), size, size);
        if (rgba) SDL_FreeSurface(rgba);
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(png.parent_path(), ec);
    std::string error;
    // The pitch goes along because a surface's rows may be padded beyond four bytes a pixel.
    const bool ok = engine::WritePngFile(png, static_cast<const uint8_t*>(rgba->pixels), rgba->w, rgba->h,
                                         rgba->pitch, error);
    SDL_FreeSurface(rgba);
    if (!ok) std::fprintf(stderr, "render_icon: %s: %s\n", png.string().c_str(), error.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_icon <icon.svg> <output folder> <size>...\n");
        return 2;
    }
    const std::filesystem::path svg = argv[1], out = argv[2];
    for (int i = 3; i < argc; ++i) {
        int size = 0;
        const std::string text = argv[i];
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
        // The number must use up the whole argument: "48px" stops at the p and is refused.
        if (ec != std::errc() || end != text.data() + text.size() || size < 8 || size > 1024) {
            std::fprintf(stderr, "render_icon: size %s: 8 to 1024 pixels\n", argv[i]);
            return 2;
        }
        const std::string folder = text + "x" + text;
        // For 48 this is 48x48/apps/vortalux.png. The first failure ends the run, leaving earlier
        // sizes written.
        if (!RenderOne(svg, size, out / folder / "apps" / "vortalux.png")) return 1;
    }
    return 0;
}
