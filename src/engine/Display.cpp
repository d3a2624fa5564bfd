/*
 * Owns the SDL window, or an off-screen surface when headless, together with the renderer that
 * draws into it, and turns SDL's events into pointer, key and controller input. On the desktop a
 * window's frame is drawn into a texture that outlives the frame, so BeginFrame can clear just
 * some rectangles and EndFrame can show just those. Drawing goes between BeginFrame and EndFrame.
 * MakeTarget sets the frame's size and makes that texture again when PollEvents sees a new size or
 * a lost target, and counts the frame as lost so that it can be drawn whole.
 */
#include "engine/Display.h"

#include <SDL.h>
#include <SDL_image.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>
#include <cctype>
#include <cstring>
#include <string>
#include <system_error>

#include "engine/Log.h"
#include "engine/PngFile.h"

namespace engine {

namespace {

// Values outside 0 to 1 are clamped, and the added half rounds to the nearest step: 0.5 gives
// 127.5 + 0.5 = 128, and 1 gives 255.5, cut to 255.
uint8_t Byte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// What the OpenGL behind an SDL renderer calls itself (GL_RENDERER); empty for any other renderer.
std::string OpenGlRendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    // Only the first six letters are compared, so SDL's OpenGL ES renderers, whose names start the
    // same way, count too.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || SDL_strncasecmp(info.name, "opengl", 6) != 0)
        return {};
    constexpr unsigned kGlRenderer = 0x1F01;
    using GetString = const unsigned char* (*)(unsigned);
    // The function is looked up through SDL, so the engine need not link OpenGL itself. If the
    // lookup or the call gives null, the name stays empty and the renderer is taken for a hardware
    // one.
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? std::string(reinterpret_cast<const char*>(name)) : std::string();
}

}  // namespace

// Looks for the known CPU renderers anywhere in the name and in any case, as drivers add other
// details around them. An empty name gives false.
bool IsSoftwareOpenGl(const std::string& glRenderer) {
    std::string name = glRenderer;
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char can hold.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* cpu : {"llvmpipe", "softpipe", "software rasterizer", "swiftshader"})
        if (name.find(cpu) != std::string::npos) return true;
    return false;
}

// Tries an accelerated renderer first and falls back to SDL's software one. Returns nullptr when
// there is no video, window or renderer; a missing frame texture or missing controllers do not
// stop it. On an early return the destructor of d releases what was opened so far.
std::unique_ptr<Display> Display::OpenWindow(const std::string& title, int widthPx, int heightPx,
                                             bool resizable) {
    // SDL reads this hint when a texture is created, so it is set before any exists; "1" asks for
    // linear sampling.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        engine::Log(engine::LogLevel::Warning, std::string("display: no window can be opened: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<Display> d(new Display());
    // Set at once, so that the destructor shuts the subsystem down even when a later step fails.
    d->_videoStarted = true;
    // With high DPI allowed, the frame can have more pixels than the window has units; PollEvents
    // scales mouse positions for that.
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (resizable) flags |= SDL_WINDOW_RESIZABLE;
    d->_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(1, widthPx), std::max(1, heightPx), flags);
    if (!d->_window) {
        engine::Log(engine::LogLevel::Warning, std::string("display: cannot create the window: ") + SDL_GetError());
        return nullptr;
    }
    // Drawn in software, the window's pixels go to the screen as they are: SDL would otherwise
    // show them through an OpenGL texture, drawn whole (in software too, on Mesa) every frame.
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    // The hint may also come from the environment variable of the same name. When software was
    // asked for, falling back to it below is not logged as a warning.
    bool softwareAsked = driver && SDL_strcasecmp(driver, "software") == 0;
    // This has to be set before the renderer is made. The default priority lets a value set
    // elsewhere with more weight, or in the environment, win.
    if (softwareAsked) SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    d->_renderer = SDL_CreateRenderer(d->_window, -1,
                                      SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
#ifndef __EMSCRIPTEN__
    // A driver that was named explicitly is kept, even if its OpenGL runs on the CPU.
    if (d->_renderer && !driver) {
        // An OpenGL that draws on the CPU (Mesa's llvmpipe or softpipe: no graphics card, a
        // remote or virtual screen) shows every frame by drawing it whole again, however
        // little changed; SDL's software renderer puts only the changed pixels on the screen,
        // and they are the same pixels.
        const std::string glRenderer = OpenGlRendererName(d->_renderer);
        if (IsSoftwareOpenGl(glRenderer)) {
            engine::Log(engine::LogLevel::Info, "display: OpenGL is drawn on the CPU (" + glRenderer + "), drawing in software");
            // SDL allows one renderer per window, so this one must go before the software renderer
            // can be made.
            SDL_DestroyRenderer(d->_renderer);
            d->_renderer = nullptr;
            // The reason has just been logged, so the warning about a missing accelerated renderer
            // is skipped.
            softwareAsked = true;
        }
    }
#endif
    if (!d->_renderer) {
        if (!softwareAsked)
            engine::Log(engine::LogLevel::Warning, std::string("display: no accelerated renderer (") + SDL_GetError() + "), drawing in software");
        // Repeated here for the paths on which software was not asked for at the start.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        d->_renderer = SDL_CreateRenderer(d->_window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (!d->_renderer) {
        engine::Log(engine::LogLevel::Warning, std::string("display: cannot create a renderer: ") + SDL_GetError());
        return nullptr;
    }
    // Lets filled shapes with alpha mix with what lies below; textures carry a blend mode of their
    // own.
    SDL_SetRenderDrawBlendMode(d->_renderer, SDL_BLENDMODE_BLEND);
#ifdef __EMSCRIPTEN__
    // Asks the WebGL context whether its drawing buffer survives being shown. Without a context
    // the answer is 0.
    d->_canvasKeepsFrame = EM_ASM_INT({
        const gl = typeof GLctx !== "undefined" ? GLctx : null;
        const attributes = gl && gl.getContextAttributes();
        return attributes && attributes.preserveDrawingBuffer ? 1 : 0;
    }) != 0;
#endif
    // The result is not checked: without the texture, frames are drawn straight into the window.
    // The call also sets _size, which is needed either way.
    d->MakeTarget();
    // A game controller plays too; without one (or without the subsystem) the window still does.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) d->_controllersStarted = true;
    else engine::Log(engine::LogLevel::Warning, std::string("display: no game controllers: ") + SDL_GetError());
    return d;
}

// Width and height are each the largest found, so they may come from different screens: 1920 x
// 1080 beside 1080 x 1920 gives 1920 x 1920. Gives nullopt when video cannot start or no screen
// reports usable bounds.
std::optional<PixelSize> Display::LargestScreen() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::nullopt;
    std::optional<PixelSize> largest;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0 || bounds.w < 1 || bounds.h < 1) continue;
        if (!largest) largest = PixelSize{};
        largest->w = std::max(largest->w, bounds.w);
        largest->h = std::max(largest->h, bounds.h);
    }
    // SDL counts the starts of a subsystem, so this undoes only the one above and leaves an open
    // window's video running.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return largest;
}

// Returns false without a window, or when the picture cannot be opened or decoded.
bool Display::SetIcon(const std::filesystem::path& picture) {
    if (!_window) return false;
    constexpr int kIconPixels = 64;
    SDL_RWops* rw = SDL_RWFromFile(picture.string().c_str(), "rb");
    SDL_Surface* icon = nullptr;
    // An SVG is drawn at 64 x 64, while other pictures load at their own size. The 0 tells
    // SDL_image to leave the stream open, since it is closed below for both kinds.
    if (rw) icon = picture.extension() == ".svg" ? IMG_LoadSizedSVG_RW(rw, kIconPixels, kIconPixels) : IMG_Load_RW(rw, 0);
    if (rw) SDL_RWclose(rw);
    if (!icon) {
        engine::Log(engine::LogLevel::Warning, "display: no window icon from " + picture.string() + ": " + IMG_GetError());
        return false;
    }
    SDL_SetWindowIcon(_window, icon);
    // SDL keeps its own copy of the icon, so the surface can go.
    SDL_FreeSurface(icon);
    return true;
}

// Does nothing when headless or already in the wanted state. If SDL refuses, _fullscreen stays as
// it was, so a later call can try again.
void Display::SetFullscreen(bool fullscreen) {
    if (!_window || fullscreen == _fullscreen) return;
    // Saved before the switch, while the window still has its own size. PollEvents leaves the
    // saved size alone as long as _fullscreen is set.
    if (fullscreen) SDL_GetWindowSize(_window, &_windowedSize.w, &_windowedSize.h);
    // The desktop kind of full screen covers the screen without changing its video mode.
    if (SDL_SetWindowFullscreen(_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        engine::Log(engine::LogLevel::Warning, std::string("display: cannot ") + (fullscreen ? "go full screen: " : "leave full screen: ") + SDL_GetError());
        return;
    }
    _fullscreen = fullscreen;  // the frame follows at the size-changed event
    // Back at the size it had: not every desktop restores it.
    if (!fullscreen && _windowedSize.w > 0 && _windowedSize.h > 0)
        SDL_SetWindowSize(_window, _windowedSize.w, _windowedSize.h);
}

// In full screen this is the size saved on entering it, the one the window goes back to. It is in
// window units, not frame pixels.
PixelSize Display::WindowedSize() const {
    if (!_window) return {};
    if (_fullscreen) return _windowedSize;
    PixelSize size;
    SDL_GetWindowSize(_window, &size.w, &size.h);
    return size;
}

// Makes a display without a window: SDL's software renderer draws into a surface in memory. No
// subsystem is started and no target texture is made, so the surface itself holds the frame from
// one drawing to the next.
std::unique_ptr<Display> Display::OpenHeadless(int widthPx, int heightPx) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    std::unique_ptr<Display> d(new Display());
    d->_size = {std::max(1, widthPx), std::max(1, heightPx)};
    // FramePixels hands out its pointer only for this pixel format, so the two must change
    // together.
    d->_surface = SDL_CreateRGBSurfaceWithFormat(0, d->_size.w, d->_size.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!d->_surface) {
        engine::Log(engine::LogLevel::Warning, std::string("display: cannot make an off-screen surface: ") + SDL_GetError());
        return nullptr;
    }
    // The frame starts as opaque black.
    SDL_FillRect(d->_surface, nullptr, SDL_MapRGBA(d->_surface->format, 0, 0, 0, 255));
    d->_renderer = SDL_CreateSoftwareRenderer(d->_surface);
    if (!d->_renderer) {
        engine::Log(engine::LogLevel::Warning, std::string("display: cannot make a software renderer: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetRenderDrawBlendMode(d->_renderer, SDL_BLENDMODE_BLEND);
    return d;
}

// Takes things down in the reverse order of their making: the texture belongs to the renderer, and
// the renderer draws into the window or surface. Only subsystems this display started are shut
// down, and they go last.
Display::~Display() {
    _alive.reset();
    if (_target) SDL_DestroyTexture(_target);
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_window) SDL_DestroyWindow(_window);
    if (_surface) SDL_FreeSurface(_surface);
    if (_controllersStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Ignores joysticks for which SDL has no controller mapping. The argument is a device index, as
// the device-added event carries it.
void Display::OpenController(int deviceIndex) {
    if (!_controllersStarted || !SDL_IsGameController(deviceIndex)) return;
    // SDL keeps the opened controller for the subsystem's life; its presses arrive as events.
    if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex))
        engine::Log(engine::LogLevel::Info, std::string("display: game controller ") + (SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "?"));
    else
        engine::Log(engine::LogLevel::Warning, std::string("display: cannot open a game controller: ") + SDL_GetError());
}

// Returns whether the event was a key or controller button press, even if it added nothing, as
// with a repeated key or a button without a name.
bool Display::AddPress(const SDL_Event& e, DisplayEvents& out) {
    if (e.type == SDL_KEYDOWN) {
        // A key held down counts once, at its first press.
        if (e.key.repeat) return true;
        const SDL_Keycode key = e.key.keysym.sym;
        if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT))
            out.keys.emplace_back("Alt+Return");  // the window's full-screen key, never a spin
        else
            out.keys.emplace_back(SDL_GetKeyName(key));
        return true;
    }
    if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(e.cbutton.button));
        if (name) out.pad.emplace_back(name);
        return true;
    }
    return false;
}

// Makes the texture for the window's present pixel size and drops the old one. Returns false only
// when the texture cannot be made; _target is then null, and frames go straight to the window.
// Headless there is nothing to do.
bool Display::MakeTarget() {
    if (!_window) return true;
    int w = 0, h = 0;
    // The renderer's output size is in real pixels; the window's size stands in when it cannot be
    // read. At least 1 x 1 is kept, since a texture cannot be empty.
    if (SDL_GetRendererOutputSize(_renderer, &w, &h) != 0) SDL_GetWindowSize(_window, &w, &h);
    _size = {std::max(1, w), std::max(1, h)};
    // A new texture holds nothing of the last frame, so it counts as lost even when the size is
    // unchanged.
    ++_framesLost;
    if (_target) SDL_DestroyTexture(_target);
    _target = nullptr;
#ifdef __EMSCRIPTEN__
    // In the browser the frame is drawn straight onto the canvas, which holds it until the
    // browser's current event has run (long enough for a screenshot of it). Drawing into a
    // texture would make WebGL check that framebuffer every frame: a round trip that waits for
    // the GPU to finish the frame before, so the whole drawing time of a frame would be spent
    // blocked.
    return true;
#endif
    _target = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, _size.w, _size.h);
    // Shown at its own size: nearest sampling gives the same pixels as linear, for less work.
    if (_target) SDL_SetTextureScaleMode(_target, SDL_ScaleModeNearest);
    if (!_target) {
        engine::Log(engine::LogLevel::Warning, std::string("display: no off-screen frame (") + SDL_GetError() +
                "); screenshots only work while a frame is being drawn");
        return false;
    }
    return true;
}

PixelSize Display::Size() const { return _size; }

// Empties SDL's queue and gathers what the game needs from it, with pointer positions in frame
// pixels. Headless nothing is polled and the result is empty.
DisplayEvents Display::PollEvents() {
    DisplayEvents out;
    if (!_window) return out;
    int ww = 1, wh = 1;
    SDL_GetWindowSize(_window, &ww, &wh);
    // Mouse positions come in window units. With a window 800 wide and a frame of 1600 pixels, sx
    // is 2 and a click at 100 becomes 200.
    const float sx = float(_size.w) / float(std::max(1, ww));
    const float sy = float(_size.h) / float(std::max(1, wh));
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                out.quit = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    // Keeps the windowed size up to date, but not in full screen, where it would
                    // overwrite the size to go back to.
                    if (!_fullscreen) SDL_GetWindowSize(_window, &_windowedSize.w, &_windowedSize.h);
                    const PixelSize before = _size;
                    MakeTarget();
                    // The event can arrive without a change in pixels; the target is made again,
                    // but no resize is reported.
                    if (!(before == _size)) out.resized = true;
                } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    ++_framesLost;  // what the screen showed may be gone: the next frame is drawn whole
                } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    out.quit = true;
                } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) {
                    // Each of the two flags clears the other, so the last event of a poll decides:
                    // hidden and then restored reports only shown.
                    out.hidden = true;
                    out.shown = false;
                } else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
                    out.shown = true;
                    out.hidden = false;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                out.hidden = true;
                out.shown = false;
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                out.shown = true;
                out.hidden = false;
                break;
            case SDL_RENDER_TARGETS_RESET:
                // The contents of target textures are lost here while other textures survive, so
                // _generation stays as it is.
                MakeTarget();
                break;
            case SDL_RENDER_DEVICE_RESET:
                MakeTarget();
                // After a device reset SDL wants every texture made again, not just the frame's;
                // _generation counts these resets.
                ++_generation;
                break;
            case SDL_MOUSEBUTTONDOWN:
                // SDL also makes mouse events out of touches. They are skipped because the finger
                // events below report the same touch, which would otherwise count twice.
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                    _mouseDown = true;
                    out.pointer.push_back({PointerEvent::Kind::Down, float(e.button.x) * sx, float(e.button.y) * sy});
                }
                break;
            case SDL_MOUSEBUTTONUP:
                // An Up is reported only after a Down seen here, so each release has its press.
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && _mouseDown) {
                    _mouseDown = false;
                    out.pointer.push_back({PointerEvent::Kind::Up, float(e.button.x) * sx, float(e.button.y) * sy});
                }
                break;
            case SDL_MOUSEMOTION:
                // Motion matters only while the button is held; hovering is not reported.
                if (e.motion.which != SDL_TOUCH_MOUSEID && _mouseDown)
                    out.pointer.push_back({PointerEvent::Kind::Move, float(e.motion.x) * sx, float(e.motion.y) * sy});
                break;
            case SDL_FINGERDOWN:
                // One finger at a time acts as the pointer. Others that touch meanwhile are
                // ignored until the first is lifted, which its id tells.
                if (!_fingerActive) {
                    _fingerActive = true;
                    _fingerId = (long long)e.tfinger.fingerId;
                    // Finger positions run from 0 to 1 across the window, so they are multiplied
                    // by the frame's size: 0.25 of 1080 pixels is 270.
                    out.pointer.push_back({PointerEvent::Kind::Down, e.tfinger.x * float(_size.w), e.tfinger.y * float(_size.h)});
                }
                break;
            case SDL_FINGERUP:
                if (_fingerActive && (long long)e.tfinger.fingerId == _fingerId) {
                    _fingerActive = false;
                    out.pointer.push_back({PointerEvent::Kind::Up, e.tfinger.x * float(_size.w), e.tfinger.y * float(_size.h)});
                }
                break;
            case SDL_FINGERMOTION:
                if (_fingerActive && (long long)e.tfinger.fingerId == _fingerId)
                    out.pointer.push_back({PointerEvent::Kind::Move, e.tfinger.x * float(_size.w), e.tfinger.y * float(_size.h)});
                break;
            case SDL_KEYDOWN:
            case SDL_CONTROLLERBUTTONDOWN:
                AddPress(e, out);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                OpenController(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                // Here the event carries an instance id, not the device index of the added event,
                // so the controller is looked up by it. The lookup gives null for one that was not
                // opened.
                if (SDL_GameController* c = SDL_GameControllerFromInstanceID(e.cdevice.which)) SDL_GameControllerClose(c);
                break;
            default:
                break;
        }
    }
    return out;
}

void Display::WaitForEvent(double seconds) {
    // Waits between 0 and 10 seconds, rounded to the nearest millisecond: 0.0166 gives 16.6 + 0.5,
    // cut to 17.
    const int ms = int(std::clamp(seconds, 0.0, 10.0) * 1000.0 + 0.5);
    if (_window) SDL_WaitEventTimeout(nullptr, ms);  // the event stays queued for PollEvents
    else SDL_Delay(Uint32(ms));
}

// Starts a frame that is drawn whole. Drawing goes to the texture if there is one, otherwise
// straight to the window or the headless surface.
void Display::BeginFrame(Color clear) {
    if (!_renderer) return;
    if (_target) SDL_SetRenderTarget(_renderer, _target);
    SDL_RenderSetClipRect(_renderer, nullptr);
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(_renderer, Byte(clear.r), Byte(clear.g), Byte(clear.b), Byte(clear.a));
    SDL_RenderClear(_renderer);
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    _inFrame = true;
}

// Clears just the given rectangles and keeps the last frame's pixels everywhere else, so what is
// drawn into must still hold that frame. No clip is left set: keeping the drawing inside the
// rectangles is up to the caller.
void Display::BeginFrame(Color clear, const std::vector<PixelRect>& rects) {
    if (!_renderer) return;
    if (_target) SDL_SetRenderTarget(_renderer, _target);
    // A clip left from earlier drawing would cut the fills below.
    SDL_RenderSetClipRect(_renderer, nullptr);
    // Without blending the clear colour replaces the old pixels; a transparent one would otherwise
    // let them show through.
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(_renderer, Byte(clear.r), Byte(clear.g), Byte(clear.b), Byte(clear.a));
    for (const PixelRect& r : rects) {
        const SDL_Rect area{r.x, r.y, r.w, r.h};
        SDL_RenderFillRect(_renderer, &area);
    }
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    _inFrame = true;
}

// Shows only the given rectangles where the window's surface keeps its pixels, that is with a
// software renderer and a target texture. In other cases the whole frame is shown.
void Display::EndFrame(const std::vector<PixelRect>& rects) {
    if (!_renderer) return;
    SDL_RendererInfo info{};
    const bool software = SDL_GetRendererInfo(_renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (!_window || !_target || !software) {
        EndFrame();  // a GPU's back buffer holds nothing of the frame before: it is copied whole
        return;
    }
    // The window's surface keeps what it showed: only the rectangles are copied and updated.
    _inFrame = false;
    ++_frames;
    SDL_RenderSetClipRect(_renderer, nullptr);
    // The copies below must land in the window, and a texture cannot be copied onto itself.
    SDL_SetRenderTarget(_renderer, nullptr);
    std::vector<SDL_Rect> areas;
    areas.reserve(rects.size());
    for (const PixelRect& r : rects) {
        areas.push_back({r.x, r.y, r.w, r.h});
        // The same rectangle serves as source and destination, since the texture has the size of
        // the renderer's output.
        SDL_RenderCopy(_renderer, _target, &areas.back(), &areas.back());
    }
    // SDL queues drawing commands; the copies must have reached the window's surface before it is
    // put on the screen.
    SDL_RenderFlush(_renderer);
    // If the partial update fails, the whole surface is presented instead.
    if (SDL_UpdateWindowSurfaceRects(_window, areas.data(), int(areas.size())) != 0) SDL_RenderPresent(_renderer);
}

void Display::EndFrame() {
    if (!_renderer) return;
    _inFrame = false;
    ++_frames;
    SDL_RenderSetClipRect(_renderer, nullptr);
    if (!_window) {
        SDL_RenderPresent(_renderer);  // the software renderer writes into _surface
        return;
    }
    if (_target) {
        // Back to the window before the copy, as the texture is now the source.
        SDL_SetRenderTarget(_renderer, nullptr);
        SDL_RenderCopy(_renderer, _target, nullptr, nullptr);
    }
    SDL_RenderPresent(_renderer);
}

// Returns a new surface that the caller must free, or nullptr. RGBA32 means the bytes lie in the
// order red, green, blue, alpha on any machine.
SDL_Surface* Display::CaptureSurface() {
    if (!_renderer) return nullptr;
    if (!_window) {
        // Runs the queued drawing first, so that the copy of _surface contains it.
        SDL_RenderFlush(_renderer);
        return SDL_ConvertSurfaceFormat(_surface, SDL_PIXELFORMAT_RGBA32, 0);
    }
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, _size.w, _size.h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return nullptr;
    // The current target is remembered and restored, so a capture in the middle of a frame does
    // not send later drawing elsewhere.
    SDL_Texture* before = SDL_GetRenderTarget(_renderer);
    if (_target) SDL_SetRenderTarget(_renderer, _target);
    const int rc = SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out->pixels, out->pitch);
    SDL_SetRenderTarget(_renderer, before);
    if (rc != 0) {
        engine::Log(engine::LogLevel::Warning, std::string("display: cannot read the frame back: ") + SDL_GetError());
        SDL_FreeSurface(out);
        return nullptr;
    }
    return out;
}

// Fills rgba with rows from top to bottom, four bytes a pixel and no padding. When the capture
// fails, both outputs stay untouched. Rows are copied one by one because the surface's pitch may
// be longer than a row's pixels.
bool Display::ReadPixels(std::vector<uint8_t>& rgba, PixelSize& size) {
    SDL_Surface* s = CaptureSurface();
    if (!s) return false;
    size = {s->w, s->h};
    rgba.resize(size_t(s->w) * size_t(s->h) * 4);
    for (int y = 0; y < s->h; ++y)
        std::memcpy(rgba.data() + size_t(y) * size_t(s->w) * 4, static_cast<uint8_t*>(s->pixels) + y * s->pitch,
                    size_t(s->w) * 4);
    SDL_FreeSurface(s);
    return true;
}

// Gives direct access to the headless frame, not a copy: writing through the pointer changes the
// picture, and it lasts as long as the display. Returns nullptr for a window, a surface that needs
// locking or another pixel format, and then leaves pitchPixels alone.
uint32_t* Display::FramePixels(int& pitchPixels) const {
    if (_window || !_surface || SDL_MUSTLOCK(_surface) || _surface->format->format != SDL_PIXELFORMAT_ARGB8888)
        return nullptr;
    // SDL's pitch is in bytes and a pixel takes four, so 2560 bytes are 640 pixels.
    pitchPixels = _surface->pitch / 4;
    return static_cast<uint32_t*>(_surface->pixels);
}

bool Display::Screenshot(const std::filesystem::path& path) {
    // Only into a folder that is there: a mistyped path must not make folders.
    std::error_code ec;
    // A bare file name has no parent path and goes into the current folder.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    // With the error code given, a folder that cannot be examined counts as missing instead of
    // throwing.
    if (!std::filesystem::is_directory(folder, ec)) {
        engine::Log(engine::LogLevel::Warning, "display: cannot save " + path.string() + ": no folder " + folder.string());
        return false;
    }
    SDL_Surface* s = CaptureSurface();
    if (!s) return false;
    std::string error;
    // The file is written only once the surface is locked. A failed lock leaves error empty, and
    // the message below then takes SDL's own text.
    const bool ok = SDL_LockSurface(s) == 0 &&
                    WritePngFile(path, static_cast<const uint8_t*>(s->pixels), s->w, s->h, s->pitch, error);
    // Unlocked only if the lock above took hold.
    if (s->locked) SDL_UnlockSurface(s);
    if (!ok) engine::Log(engine::LogLevel::Warning, "display: cannot save " + path.string() + ": " + (error.empty() ? SDL_GetError() : error));
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace engine
