#pragma once
#include <string>
#include <vector>

#include "engine/Element.h"

// Plays a picture cut into frames as a looping animation, and can pulse its opacity.
class SpriteAnimation : public engine::Component {
public:
    SpriteAnimation();
    void SetSprites(const std::string& location, float fps);
    void Play(float framerate, bool reset);
    void Stop(bool enable);
    void StartBlink(float speed, float min);
    void PauseBlink(float delay, float alpha);
    void FixedUpdate(float dt) override;
    void Update(float dt) override;

    float FPS = 1.0f;
    float blinkingSpeed = 1.0f;
    float blinkingMinAlpha = 0.0f;
    bool isLooping = true;
    std::vector<std::string> frames;
    engine::Image* outputImage = nullptr;
    int currentFrame = 0;
    bool isStopped = true;
    bool isBlinking = false;
    int timer = 0;

private:
    engine::Image* Output();
    // The frames as an animation the host may run (engine::HostedAnimation), or none.
    void TellHost(int stepsAFrame, float dt);
};
