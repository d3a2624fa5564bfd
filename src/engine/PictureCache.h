#pragma once
// Rasterised SVG pictures kept on disk between runs, so that a start does not rasterise
// again what an earlier one already did.
#include <filesystem>
#include <string>

struct SDL_Surface;

namespace engine {

// One file per picture and pixel size in the cache folder, named and checked by a digest of
// the SVG's own bytes: changed art has another name and is never served stale. A file that
// does not read back whole and as written (cut short, damaged, another rasteriser's) is
// ignored and made again. Without a folder nothing is kept. A failure to write is logged
// once (on the drawing thread) and the game goes on; nothing here throws.
class PictureCache {
public:
    // Where the files go (made when first needed); empty = keep nothing (the default).
    static void SetFolder(const std::filesystem::path& folder);
    static std::filesystem::path Folder();

    // The picture rasterised from `svg` at width × height pixels, as Store kept it; nullptr
    // when there is none usable. The caller frees the surface.
    static SDL_Surface* Load(const std::string& svg, int width, int height);
    // Keeps a 32-bit surface rasterised from `svg` at its size, and takes it over (frees
    // it). The file is written on a thread of its own; Flush waits for it.
    static void Store(const std::string& svg, SDL_Surface* surface);
    // Returns once every picture stored so far is written (or has failed to be).
    static void Flush();

    // The file that holds (or would hold) the picture: for tests and tools.
    static std::filesystem::path FileFor(const std::string& svg, int width, int height);
};

}  // namespace engine
