#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/ScreenFrames.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace plat {

// The desktop window that shows the phone's screen (375 x 667 points at `scale` pixels per point)
// and the one loop that serves both SDL's events and the main run loop: it sleeps until the next
// event, posted task or timer, and draws a frame only when the screen changed or animates. Frames
// are drawn straight into the window's own pixels (SDL's window surface, shared with the display
// server where it can) when their format is Cairo's; otherwise into a bitmap of their own, copied.
class SdlHost {
public:
    // Connects to the display; false with `error` set when there is none. open() does it when it has
    // not been done.
    static bool initVideo(std::string& error);
    // Opens the window; null with `error` set when there is no display or SDL fails.
    static std::unique_ptr<SdlHost> open(int scale, std::string& error);
    ~SdlHost();
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    enum class RunUntil {
        Closed,
        FirstFrame,
        // The first frame drawn once the launch flow said its screen is ready (plat::launchmarks).
        ReadyScreenShown,
    };
    // Runs until the window is closed or quit is requested, or until `until` is on the window.
    void run(RunUntil until);
    // Ends run() from any thread.
    static void requestQuit();
    ScreenFrames& frames() { return frames_; }
    // For a caller that runs the main run loop itself, on a clock of its own (the memory benchmark):
    // draws a frame, puts it on the window and handles the window's waiting events.
    void drawFrame();
    // When the first frame was put on the window, on the monotonic clock every process shares.
    std::optional<std::chrono::steady_clock::time_point> firstFrameShown() const { return firstFrameShown_; }
    // When the first frame drawn after the launch flow's screen was ready got to the window.
    std::optional<std::chrono::steady_clock::time_point> readyScreenShown() const {
        return readyScreenShown_;
    }

private:
    SdlHost(int scale, SDL_Window* window);
    bool attachSurface();
    void handle(const SDL_Event& event);
    void present(bool redraw);
    void followTextInput();
    void notePointer(int x, int y, bool down);
    void reportIdle();

    int scale_;
    SDL_Window* window_;
    SDL_Surface* surface_ = nullptr;  // the window's, SDL's to keep
    void* surfacePixels_ = nullptr;
    bool inPlace_ = false;  // frames are drawn into surface_ itself
    ScreenFrames frames_;
    DesktopInput input_;
    bool quit_ = false;
    std::optional<Rect> textInputRect_;
    std::chrono::steady_clock::time_point opened_;
    // With VELMORA_REPORT_IDLE set (tests that drive the window with real X events), a line each time
    // the loop has nothing left to do after a pointer event, naming where the pointer was then.
    bool reportIdle_ = false;
    bool pointerUnreported_ = false;
    int pointerX_ = -1, pointerY_ = -1;
    bool pointerDown_ = false;
    std::optional<std::chrono::steady_clock::time_point> firstFrameShown_;
    std::optional<std::chrono::steady_clock::time_point> readyScreenShown_;
};

}  // namespace plat
