#pragma once
// JPEG pictures decoded by libjpeg itself, within a budget: its own header reader gives the
// size (so the check reads the file exactly as the decoder does) before anything large is
// allocated, and a progress hook counts the scans, the time and the memory as it goes.
// The desktop's; a browser build decodes through SDL_image.
#include <string>

#include "engine/DecodeBudget.h"

struct SDL_Surface;

namespace engine {

// True when bytes begin as a JPEG does (its start-of-image marker).
bool LooksLikeJpeg(const std::string& bytes);

// The picture as 24-bit RGB (32-bit, its four channels as stored, for CMYK), as SDL_image
// decodes it; null when it is damaged, truncated, larger than the budget's side or would
// spend more than the budget (report says which). The caller frees the surface.
SDL_Surface* DecodeJpeg(const std::string& bytes, const DecodeBudget& budget, DecodeReport& report);

}  // namespace engine
