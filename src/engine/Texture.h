#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/DecodeBudget.h"
#include "engine/Math.h"

struct SDL_Surface;

namespace engine {

// A picture decoded at run time (a downloaded PNG or JPEG), drawable by the renderer under
// pictureName() for as long as a copy of it lives.
//
// Decoding and encoding need no main thread: a worker may decode and check a picture and
// hand the texture over, and encode its whole() while it is shown; pictureName(), which
// makes it drawable, and the last copy's end belong to the main thread.
class Texture {
public:
    static constexpr int MAX_SIDE = 4096;
    // A picture is drawn from a copy of its own, made where it is decoded, scaled down to
    // this many pixels on its longer side when larger: the main thread never handles the
    // whole of a big picture, and the whole stays apart for encoding.
    static constexpr int MAX_SHOWN_SIDE = 2048;

    Texture() = default;
    // PNG or JPEG bytes; nullopt for anything else, a damaged or truncated picture, one wider
    // or higher than maxSide pixels (checked from its header, before any decoding), or one
    // whose decoding would spend more than the default budget. On the worker, a decoding
    // gives up when the program ends.
    static std::optional<Texture> Decode(const std::string& bytes, int maxSide = MAX_SIDE);
    // The same within budget; report, when given, says what the decoding did.
    static std::optional<Texture> Decode(const std::string& bytes, const DecodeBudget& budget,
                                         DecodeReport* report = nullptr);
    // Width and height that the header of PNG or JPEG bytes declares; nullopt if neither.
    static std::optional<Vec2> HeaderSize(const std::string& bytes);

    // The whole picture's size (also when it is drawn from a smaller copy).
    int width() const;
    int height() const;
    bool Empty() const { return !_data; }
    // The picture's resource name for an Image; empty for an empty texture. Main thread
    // only: the first call makes the picture drawable.
    const std::string& pictureName() const;

    // The whole picture as decoded, apart from what is drawn: a worker may encode it while
    // the texture is shown, and it may end on any thread.
    class Whole {
    public:
        // The picture encoded; empty when encoding fails. JPEG at the encoder's usual quality.
        std::string EncodeToPNG() const;
        std::string EncodeToJPG(int quality = 75) const;

    private:
        friend class Texture;
        std::shared_ptr<SDL_Surface> _surface;
    };
    Whole whole() const;

private:
    struct Data;
    std::shared_ptr<const Data> _data;
};

}  // namespace engine
