// The least a program can do to show the application's first frame: open an SDL2 window of the
// same size as the application's, draw one frame with Cairo and Pango straight into the window's
// surface (as the application's window does when the surface's pixels suit Cairo), put it on the
// screen, print when it got there, and end. The launch benchmark compares the application with it.
#include <SDL2/SDL.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const int scale = argc > 1 ? std::atoi(argv[1]) : 2;
    const int width = 375 * scale, height = 667 * scale;
    // The same hints and window as the application's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow("Velmora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
    SDL_Surface* target = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!target) return 1;
    const Uint32 format = target->format->format;
    // Where the surface's pixels do not suit Cairo the application draws into a bitmap and blits it:
    // so does the floor.
    const bool inPlace = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    cairo_surface_t* surface =
        inPlace ? cairo_image_surface_create_for_data(static_cast<unsigned char*>(target->pixels),
                                                      CAIRO_FORMAT_RGB24, target->w, target->h, target->pitch)
                : cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_set_source_rgb(cr, 238 / 255.0, 238 / 255.0, 238 / 255.0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 220 / 255.0, 84 / 255.0, 97 / 255.0);
    cairo_rectangle(cr, 0, 0, 375, 64);
    cairo_fill(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("sans-serif Bold 17");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "城市 Velmora", -1);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, 60, 30);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_surface_flush(surface);

    if (!inPlace) {
        SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
            cairo_image_surface_get_data(surface), width, height, 32, cairo_image_surface_get_stride(surface),
            SDL_PIXELFORMAT_RGB888);
        if (frame) {
            SDL_BlitScaled(frame, nullptr, target, nullptr);
            SDL_FreeSurface(frame);
        }
    }
    SDL_UpdateWindowSurface(window);
    // When the frame got to the window, as the application prints it.
    std::printf("first frame on the window at %lld ns of the monotonic clock\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count()));
    std::fflush(stdout);

    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
