#pragma once
#include <string>
#include <vector>

#include "engine/Element.h"

// A pulsing picture over a button; the pulse pauses while the button is held.
class Blink : public engine::Component {
public:
    void Start() override;
    void StartBlink(const std::string& sprite);
    void PauseBlink();
    void ResumeBlick();
    void OnPressed();
    void OnReleased();
    void Update(float dt) override;

    engine::ElementRef cover;
    bool isBlinking = false;
    bool isPaused = false;
    bool steady = false;  // shown without pulsing (reduced motion)
    static constexpr float kPulseSeconds = 1.0f;

private:
    bool HostShown() const;
    bool _hooked = false;
};
