#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/RenderTiles.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

// A press, release or move of the mouse or a finger, in pixels from the top-left.
struct PointerEvent {
    enum class Kind { Down, Up, Move };
    Kind kind = Kind::Down;
    float x = 0, y = 0;
};

// What happened since the last PollEvents.
struct DisplayEvents {
    std::vector<PointerEvent> pointer;
    std::vector<std::string> keys;  // keys pressed, by SDL key name: "Escape", "AC Back", "Space", "F12";
                                    // Enter with Alt held is "Alt+Return"
    std::vector<std::string> pad;   // game controller buttons pressed, by SDL's name: "a", "b", "start"
    bool quit = false;              // the window was closed or the program was asked to end
    bool resized = false;           // PixelSize() changed
    bool hidden = false;            // the window was minimised or hidden: the app left the screen
    bool shown = false;             // it was restored or shown again
};

struct PixelSize {
    int w = 0, h = 0;
    bool operator==(const PixelSize&) const = default;
};

// Whether an OpenGL that calls itself glRenderer (its GL_RENDERER) draws on the CPU.
bool IsSoftwareOpenGl(const std::string& glRenderer);

// Where frames are drawn: a window, or an off-screen surface drawn by SDL's software
// renderer (no display, no video driver needed). Each frame goes
// BeginFrame → drawing on NativeRenderer() → EndFrame; the last finished frame can be
// saved with Screenshot or read back with ReadPixels.
class Display {
public:
    // nullptr (and one log line) when no window can be made.
    static std::unique_ptr<Display> OpenWindow(const std::string& title, int widthPx, int heightPx,
                                               bool resizable = true);
    static std::unique_ptr<Display> OpenHeadless(int widthPx, int heightPx);
    // The widest and the highest of the screens attached, in the desktop's units; nullopt
    // when the video driver can't say.
    static std::optional<PixelSize> LargestScreen();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool IsHeadless() const { return _window == nullptr; }

    // The window's icon, drawn from an SVG or PNG picture; false (and a log line) when it
    // can't be read. Nothing for a headless display.
    bool SetIcon(const std::filesystem::path& picture);
    // Full screen at the desktop's resolution, or back to the window.
    void SetFullscreen(bool fullscreen);
    bool IsFullscreen() const { return _fullscreen; }
    // The window's size out of full screen, in the desktop's units: what to remember for
    // the next start. The zero pair for a headless display.
    PixelSize WindowedSize() const;
    PixelSize Size() const;
    Vec2 PixelSizeF() const { auto s = Size(); return {float(s.w), float(s.h)}; }

    // Mouse and touch presses become pointer events in pixels; key presses and quit
    // requests are reported. A headless display has no events.
    DisplayEvents PollEvents();
    // A key or game controller button press in event becomes a name in out.keys or out.pad;
    // false for any other event.
    static bool AddPress(const SDL_Event& event, DisplayEvents& out);

    // Waits until an event comes or seconds have passed (a headless display only sleeps).
    void WaitForEvent(double seconds);

    void BeginFrame(Color clear);
    void EndFrame();
    // A frame that redraws only rects of the kept one: they are cleared, drawn, then shown (a
    // software window updates only them on the screen).
    void BeginFrame(Color clear, const std::vector<PixelRect>& rects);
    void EndFrame(const std::vector<PixelRect>& rects);
    // Whether a finished frame stays for the next one to draw over: headless and in a window
    // (drawn into a texture of its own); on a browser's canvas only when its WebGL context
    // preserves its drawing buffer (else the frame is gone once shown).
    bool KeepsFrame() const { return _surface != nullptr || _target != nullptr || _canvasKeepsFrame; }
    // Changes whenever the kept frame no longer holds what was drawn (a new size, the window
    // exposed or its device reset): the next frame is drawn whole.
    uint64_t FramesLost() const { return _framesLost; }
    // Frames shown on the screen (or finished headless) since the display was made.
    long FramesPresented() const { return _frames; }

    // PNG of the last finished frame (the current one if called between Begin and End).
    bool Screenshot(const std::filesystem::path& path);
    // The last finished frame as RGBA bytes, row by row from the top.
    bool ReadPixels(std::vector<uint8_t>& rgba, PixelSize& size);

    SDL_Renderer* NativeRenderer() const { return _renderer; }
    // Headless: the frame's own ARGB8888 pixels (pitch counted in pixels), for drawing into
    // directly once the renderer's queued drawing has been flushed; nullptr for a window.
    uint32_t* FramePixels(int& pitchPixels) const;
    // Changes whenever textures made with NativeRenderer() have been lost.
    uint64_t Generation() const { return _generation; }
    long FramesDrawn() const { return _frames; }
    // Expires when this display (and with it every texture of its renderer) is gone.
    std::weak_ptr<const int> AliveToken() const { return _alive; }

private:
    Display() = default;
    bool MakeTarget();
    SDL_Surface* CaptureSurface();

    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    SDL_Surface* _surface = nullptr;  // headless: what the software renderer draws into
    SDL_Texture* _target = nullptr;   // window: frames are drawn here, then shown
    PixelSize _size;
    uint64_t _generation = 1;
    uint64_t _framesLost = 0;
    bool _canvasKeepsFrame = false;
    long _frames = 0;
    bool _inFrame = false;
    bool _fullscreen = false;
    PixelSize _windowedSize;  // the last size out of full screen
    bool _videoStarted = false;
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
    bool _fingerActive = false;  // a finger is pressing; only that one counts
    long long _fingerId = 0;
    bool _mouseDown = false;
    bool _controllersStarted = false;
    void OpenController(int deviceIndex);
};

}  // namespace engine
