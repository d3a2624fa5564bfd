/*
 * Lays a picture over a host element and pulses its opacity from the engine's running clock, so
 * pulsing covers keep one common phase. StartBlink must come first: it builds the cover and chains
 * onto the host's button, whose press then hides the cover and whose release lets the pulse go on.
 */
#include "game/widgets/Blink.h"

#include <algorithm>
#include <cmath>

#include "engine/FrameLoop.h"
#include "engine/Math.h"
#include "engine/Resources.h"
#include "engine/Sequence.h"
#include "game/widgets/UI.h"

// ---- Blink -------------------------------------------------------------------------

void Blink::Start() {}

bool Blink::HostShown() const {
    auto* host = element();
    return host && host->activeInHierarchy() && host->image && host->image->enabled;
}

void Blink::StartBlink(const std::string& sprite) {
    if (!HostShown() || isBlinking) return;
    auto c = UI::CreateImage("cover", sprite, {0, 0}, engine::Color{1, 1, 1, 0});
    c->image->raycastTarget = false;  // the button beneath keeps its taps
    UI::Attach(c, element(), {0, 0});
    cover = c;
    isBlinking = true;
    // Hooking happens once, since a second pass would wrap the handlers again and run OnPressed
    // twice for one press.
    if (!_hooked && element()->button) {
        // Chain onto the host button's press events, keeping whatever was there.
        auto& b = *element()->button;
        auto pressed = b.onPressed;
        auto released = b.onReleased;
        b.onPressed = [this, pressed] { if (pressed) pressed(); OnPressed(); };
        b.onReleased = [this, released] { if (released) released(); OnReleased(); };
        _hooked = true;
    }
}

void Blink::PauseBlink() {
    if (isPaused || !isBlinking) return;
    // Update writes nothing while paused, so without this clearing the cover would freeze at its
    // last opacity.
    if (auto* c = cover.Get(); c && c->image) {
        c->image->color.a = 0;
        c->image->animation = {};
    }
    isPaused = true;
}

// A release while the host is hidden leaves the pulse paused until a later call finds the host
// shown.
void Blink::ResumeBlick() {
    if (HostShown()) isPaused = false;
}

void Blink::OnPressed() {
    PauseBlink();
}

void Blink::OnReleased() {
    ResumeBlick();
}

void Blink::Update(float) {
    if (!isBlinking || isPaused) return;
    if (auto* c = cover.Get(); c && c->image) {
        // A pulse of a second, Tri(2·t / 1 s), which a browser's page may run itself.
        const double t = engine::FrameLoop::Time();
        c->image->color = {1, 1, 1, steady ? 1.0f : engine::Tri(2.0f * float(t))};
        if (steady) c->image->animation = {};
        else c->image->animation = {engine::HostedAnimation::Kind::Pulse, kPulseSeconds, {}, std::fmod(t, double(kPulseSeconds))};
    }
}
