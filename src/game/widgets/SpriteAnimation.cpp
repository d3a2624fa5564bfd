/*
 * Steps through a folder's pictures on the fixed update and pulses opacity on the frame update,
 * both on one output image. SetSprites loads the frames and leaves them stopped, so Play has to
 * follow. While a plain loop runs, TellHost also describes it to the host.
 */
#include "game/widgets/SpriteAnimation.h"

#include <algorithm>

#include "engine/FrameLoop.h"
#include "engine/Math.h"
#include "engine/Resources.h"
#include "engine/Sequence.h"
#include "game/widgets/UI.h"

SpriteAnimation::SpriteAnimation() = default;

engine::Image* SpriteAnimation::Output() {
    // Looked up once and kept, so the element's image must stay in place while this component
    // lives. An outputImage set beforehand is used instead.
    if (!outputImage) {
        auto* e = element();
        if (!e->image) e->image.emplace();
        outputImage = &*e->image;
    }
    return outputImage;
}

void SpriteAnimation::SetSprites(const std::string& location, float fps) {
    frames = engine::Resources::ListPictures(location);
    if (!frames.empty()) {
        auto* img = Output();
        img->picture = frames[0];
        img->size = UI::NaturalSize(frames[0]);
        img->naturalSize = img->size;
    }
    FPS = fps;
    isStopped = true;
}

void SpriteAnimation::Play(float framerate, bool reset) {
    if (reset) currentFrame = 0;
    Output()->enabled = true;
    // A single picture has nothing to step through and stays stopped. After a loopless run has
    // ended, playing again needs reset, or the next frame change stops it at once.
    if (frames.size() >= 2) isStopped = false;
    FPS = framerate;
}

void SpriteAnimation::Stop(bool enable) {
    isStopped = true;
    Output()->enabled = enable;
}

void SpriteAnimation::StartBlink(float speed, float min) {
    isBlinking = true;
    blinkingSpeed = speed;
    blinkingMinAlpha = std::clamp(min, 0.0f, 1.0f);
    // This replaces the frame rate given to SetSprites or Play: speed 2 makes it 0.25.
    FPS = (1.0f / speed) * 0.5f;
}

void SpriteAnimation::PauseBlink(float delay, float alpha) {
    // The values go in as parameters, which the coroutine copies into its own frame, so they
    // outlive this call.
    struct Pause {
        static engine::Sequence Run(SpriteAnimation* self, float d, float a) {
            co_await engine::Wait(d);
            // Blinking ends before the opacity is set, or Update would overwrite it.
            self->isBlinking = false;
            self->Output()->color.a = a;
        }
    };
    if (auto* s = engine::Scheduler::Current()) s->Start(Pause::Run(this, delay, alpha), element()->Self());
}

void SpriteAnimation::FixedUpdate(float dt) {
    if (isStopped || frames.empty()) {
        if (outputImage) outputImage->animation = {};
        return;
    }
    // Fixed steps for each picture: at 0.02 s a step and 10 frames a second, 5. A rate above the
    // step rate still gives 1.
    const int m = std::max(1, int(1.0f / dt / FPS));
    timer = (timer + 1) % m;
    if (timer == 0) {
        // currentFrame is the next picture to show, so the end is noticed only after the last one
        // has had its full time.
        if (currentFrame >= int(frames.size())) {
            if (isLooping) {
                currentFrame = 0;
            } else {
                isStopped = true;
                if (outputImage) outputImage->animation = {};
                return;
            }
        }
        Output()->picture = frames[size_t(currentFrame)];
        if (!isStopped) ++currentFrame;
    }
    TellHost(m, dt);
}

void SpriteAnimation::TellHost(int stepsAFrame, float dt) {
    // A loop of unchanging frames, once past the first (which shows for two frames' time), is
    // one a host may run itself: frame currentFrame - 1 has shown for `timer` steps.
    engine::Image& out = *Output();
    if (!isLooping || isBlinking || frames.size() < 2 || currentFrame == 0) {
        out.animation = {};
        return;
    }
    const double seconds = double(stepsAFrame) * double(dt);
    engine::HostedAnimation& a = out.animation;
    // With 5 steps of 0.02 s a picture, currentFrame 3 and timer 2 give 0.24 s into the cycle.
    a.at = double(currentFrame - 1) * seconds + double(timer) * double(dt);
    // Said whole once; from then on only where in the cycle it is (no copies at every step).
    if (a.kind == engine::HostedAnimation::Kind::Frames && a.seconds == float(seconds) && a.pictures == frames) return;
    a.kind = engine::HostedAnimation::Kind::Frames;
    a.seconds = float(seconds);
    a.pictures = frames;
}

void SpriteAnimation::Update(float) {
    if (!isBlinking) return;
    const float t = float(engine::FrameLoop::Time());
    Output()->color.a = blinkingMinAlpha + engine::Tri(2.0f * t * blinkingSpeed / (1.0f - blinkingMinAlpha));
}
