#include "platform/ui/SdlHost.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cmath>
#include <cstdint>

#include "platform/core/BuildInfo.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/LaunchMarks.h"

namespace plat {
namespace {

// Posted from other threads so that the waiting loop looks at the run loop again; one at a time,
// so that a burst of posts does not fill SDL's event queue.
Uint32 wakeEventType() {
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

std::atomic<bool> wakeQueued{false};

void pushWake() {
    if (wakeQueued.exchange(true)) return;
    SDL_Event event{};
    event.type = wakeEventType();
    if (SDL_PushEvent(&event) != 1) wakeQueued = false;
}

}  // namespace

bool SdlHost::initVideo(std::string& error) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // The application handles SIGINT and SIGTERM itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // An ordinary application window: the desktop's compositor stays on.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Cairo draws every frame into the window's surface; a GL framebuffer behind it would only copy
    // it to the screen and costs tens of megabytes of driver memory. The environment can still choose.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

std::unique_ptr<SdlHost> SdlHost::open(int scale, std::string& error) {
    if (!initVideo(error)) return nullptr;
    const int width = static_cast<int>(std::lround(Screen::kWidth * scale));
    const int height = static_cast<int>(std::lround(Screen::kHeight * scale));
    SDL_Window* window = SDL_CreateWindow(buildinfo::displayName(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height, 0);
    if (!window || !SDL_GetWindowSurface(window)) {
        error = SDL_GetError();
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return nullptr;
    }
    wakeEventType();
    return std::unique_ptr<SdlHost>(new SdlHost(scale, window));
}

SdlHost::SdlHost(int scale, SDL_Window* window)
    : scale_(scale),
      window_(window),
      frames_(scale),
      input_(scale),
      opened_(std::chrono::steady_clock::now()),
      reportIdle_(!buildinfo::environment("REPORT_IDLE").empty()) {
    attachSurface();
    LOG_INFO("window: {} x {} pixels, scale {}, {} {} frames, {} video", Screen::kWidth * scale,
             Screen::kHeight * scale, scale,
             surface_ ? SDL_GetPixelFormatName(surface_->format->format) : "?",
             inPlace_ ? "drawn in place" : "copied",
             SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?");
    // Text input (and with it the input method) is on only while a text input is being edited.
    SDL_StopTextInput();
}

SdlHost::~SdlHost() {
    RunLoop::main().setWakeHandler(nullptr);
    SDL_StopTextInput();
    // The window's pixels go with it.
    frames_.drawInto(nullptr, 0, 0, 0, false);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

void SdlHost::requestQuit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

void SdlHost::run(RunUntil until) {
    RunLoop& loop = RunLoop::main();
    // Tasks posted from other threads end the wait; the main thread looks at the loop before waiting.
    loop.setWakeHandler([] {
        if (!RunLoop::main().isMainThread()) pushWake();
    });
    while (!quit_) {
        loop.runPending();
        if (quit_) break;
        std::optional<Seconds> wait = frames_.timeUntilNextFrame();
        if (wait && wait->count() <= 0) {
            const bool pointerDrawn = pointerUnreported_;
            const bool ready = launchmarks::readyAt().has_value();
            present(true);
            if (ready && !readyScreenShown_) readyScreenShown_ = std::chrono::steady_clock::now();
            if (until == RunUntil::FirstFrame || (until == RunUntil::ReadyScreenShown && readyScreenShown_))
                break;
            if (pointerDrawn) reportIdle();
            // On a busy machine an animation's next frame can be due as soon as one is on the window:
            // the waiting events are handled in between, or none ever would be.
            SDL_Event event;
            while (!quit_ && SDL_PollEvent(&event)) {
                handle(event);
                followTextInput();
            }
            continue;
        }
        followTextInput();
        if (auto timer = loop.timeUntilNextTimer()) wait = wait ? std::min(*wait, *timer) : *timer;
        if (!wait || wait->count() > 0) reportIdle();
        SDL_Event event;
        bool got = false;
        if (!wait) {
            got = SDL_WaitEvent(&event) == 1;
        } else {
            const int ms = static_cast<int>(std::ceil(wait->count() * 1000));
            got = SDL_WaitEventTimeout(&event, ms) == 1;
        }
        if (!got) continue;
        // Text input follows each event, so that keys behind the click that focused a field are text.
        handle(event);
        followTextInput();
        while (!quit_ && SDL_PollEvent(&event)) {
            handle(event);
            followTextInput();
        }
    }
    loop.setWakeHandler(nullptr);
}

// Everything posted has run and the frame after the pointer's last event is on the window (an
// animation may go on).
void SdlHost::reportIdle() {
    if (!reportIdle_ || !pointerUnreported_) return;
    pointerUnreported_ = false;
    LOG_INFO("window: idle, pointer at {},{} {}", pointerX_, pointerY_, pointerDown_ ? "down" : "up");
}

void SdlHost::drawFrame() {
    present(true);
    SDL_Event event;
    while (!quit_ && SDL_PollEvent(&event)) handle(event);
}

// The window's surface is made again when the window's size changes; true when the frames moved.
bool SdlHost::attachSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == surface_ && (!surface || surface->pixels == surfacePixels_)) return false;
    surface_ = surface;
    surfacePixels_ = surface ? surface->pixels : nullptr;
    const Uint32 format = surface ? surface->format->format : Uint32(SDL_PIXELFORMAT_UNKNOWN);
    inPlace_ = (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
               frames_.drawInto(static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h,
                                surface->pitch, format == SDL_PIXELFORMAT_RGB888);
    if (!inPlace_) frames_.drawInto(nullptr, 0, 0, 0, false);
    return true;
}

void SdlHost::present(bool redraw) {
    if (attachSurface() && frames_.frameCount() > 0) redraw = true;
    if (!surface_) return;
    if (redraw) {
        frames_.draw();
        if (frames_.frameCount() == 1) {
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened_).count();
            LOG_INFO("window: first frame drawn {:.0f} ms after the window opened", ms);
        }
    }
    if (!inPlace_) {
        const auto pixels = frames_.pixels();
        SDL_Surface* frame =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(pixels.data), pixels.width,
                                               pixels.height, 32, pixels.stride, SDL_PIXELFORMAT_RGB888);
        if (frame && pixels.data) {
            SDL_BlitScaled(frame, nullptr, surface_, nullptr);
            SDL_FreeSurface(frame);
        }
    }
    SDL_UpdateWindowSurface(window_);
    if (!firstFrameShown_ && frames_.frameCount() > 0) firstFrameShown_ = std::chrono::steady_clock::now();
}

void SdlHost::followTextInput() {
    auto rect = input_.textInputRect();
    if (rect == textInputRect_) return;
    const bool wasEditing = textInputRect_.has_value();
    textInputRect_ = rect;
    if (!rect) {
        SDL_StopTextInput();
        input_.textEditing("");
        return;
    }
    if (!wasEditing) {
        // Keys read from the display before this are not text: whoever types waits for this line.
        SDL_StartTextInput();
        LOG_INFO("window: text input started");
    }
    SDL_Rect area{static_cast<int>(rect->x()), static_cast<int>(rect->y()), static_cast<int>(rect->width()),
                  static_cast<int>(rect->height())};
    SDL_SetTextInputRect(&area);
}

void SdlHost::notePointer(int x, int y, bool down) {
    pointerUnreported_ = true;
    pointerX_ = x;
    pointerY_ = y;
    pointerDown_ = down;
}

void SdlHost::handle(const SDL_Event& event) {
    using State = ApplicationCore::State;
    auto& app = Application::sharedApplication();
    // Taken: the next post from another thread wakes the wait again. Left set, every later answer,
    // decoded picture or worker's result would wait for the next input or timer.
    if (event.type == wakeEventType()) {
        wakeQueued = false;
        return;
    }
    switch (event.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            notePointer(event.button.x, event.button.y,
                        event.button.button == SDL_BUTTON_LEFT || pointerDown_);
            if (event.button.button == SDL_BUTTON_LEFT)
                input_.pointerDown({double(event.button.x), double(event.button.y)});
            break;
        case SDL_MOUSEMOTION:
            notePointer(event.motion.x, event.motion.y, event.motion.state & SDL_BUTTON_LMASK);
            if (event.motion.state & SDL_BUTTON_LMASK)
                input_.pointerMoved({double(event.motion.x), double(event.motion.y)});
            break;
        case SDL_MOUSEBUTTONUP:
            notePointer(event.button.x, event.button.y,
                        event.button.button != SDL_BUTTON_LEFT && pointerDown_);
            if (event.button.button == SDL_BUTTON_LEFT)
                input_.pointerUp({double(event.button.x), double(event.button.y)});
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            const double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            input_.wheel({double(x), double(y)}, event.wheel.preciseX * flip, event.wheel.preciseY * flip);
            break;
        }
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_BACKSPACE) input_.key(DesktopInput::Key::Backspace);
            if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
                input_.key(DesktopInput::Key::Return);
            break;
        case SDL_TEXTINPUT:
            input_.textInput(event.text.text);
            break;
        case SDL_TEXTEDITING:
            input_.textEditing(event.edit.text);
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (ApplicationCore::shared().applicationState() == State::Inactive)
                        app.transitionTo(State::Active);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    input_.pointerCancelled();
                    if (ApplicationCore::shared().applicationState() == State::Active)
                        app.transitionTo(State::Inactive);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    app.transitionTo(State::Background);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    app.transitionTo(State::Active);
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    if (frames_.frameCount() > 0) present(false);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

}  // namespace plat
