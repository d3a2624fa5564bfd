#pragma once
#include <string>
#include <vector>

#include "engine/Renderer.h"

class AppLoop;

// The game's side of the page's animation layer (vortalux-page.js, animationLayer): while the
// page runs the game on its own frames, the images' animations that nothing covers (the glow's
// pulse on the free-credit button, the machine's chasing lamps) are left out of the canvas and
// handed to the page. It lays each over the canvas where the game would draw it, from pixels
// rasterised once at that size, and runs it as a CSS animation of the browser's compositor,
// from where the game's clock stands. A screen at rest then draws no frame at all.
class AnimationLayer {
public:
    explicit AnimationLayer(AppLoop& loop) : _loop(loop) {}
    // Whether the animations are the page's (off while a test steps the frames: its pictures
    // are taken from the canvas alone).
    void LeaveToPage(bool leave);
    // After frames ran: the page is told what the last frame left out, when that changed.
    void Update();

    // A picture's pixels as the page's ImageData takes them (RGBA bytes, not premultiplied): an
    // SVG rasterised at width × height, a bitmap as it is; no pixels when it can't be read.
    struct Bitmap {
        int width = 0, height = 0;
        std::vector<unsigned char> rgba;
    };
    static Bitmap Rgba(const std::string& picture, int width, int height);

private:
    // The animation's pictures handed to the page under key; false when one can't be read.
    bool HandOver(const engine::AnimationLeftOut& animation, const std::string& key);

    AppLoop& _loop;
    std::vector<engine::AnimationLeftOut> _told;
    bool _unreadable = false;  // a picture could not be handed over: the canvas draws them all
};
