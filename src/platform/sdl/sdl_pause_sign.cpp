// The sign of a paused game (pause_sign.h): the last picture in the window
// dimmed to half, with the two bars of a pause symbol in its middle. It is drawn into the
// window only (the window's surface or the renderer's target), never into
// the game's frame, so screenshots and the game's pixels stay the game's.
// On resume the next frame draws the whole picture again. Limits: a window
// resized while paused (the surface is new and empty) shows the sign on
// black until play resumes.
#include "platform/present/pause_sign.h"
#include "platform/sdl/sdl_backend_impl.h"

namespace platform {
namespace {

// The pause symbol's bars (pause_sign.h) as SDL's rectangles.
struct SdlPauseBars {
    SDL_Rect left;
    SDL_Rect right;
};

SdlPauseBars BarsIn(const SDL_Rect& picture) {
    const PauseBars bars = PauseBarsIn({picture.x, picture.y, picture.w, picture.h});
    return {{bars.left.x, bars.left.y, bars.left.width, bars.left.height},
            {bars.right.x, bars.right.y, bars.right.width, bars.right.height}};
}

}  // namespace

void SdlBackend::SetPaused(bool paused) {
    if (paused) {
        // Keys held when the pause began are let go, as on focus loss.
        input_.LetGo();
        paused_ = true;
        surface_.dimmed = false;
        ShowPauseSign();
        return;
    }
    paused_ = false;
    // The dimmed picture is not what the updater last drew: the next frame
    // draws it whole. (A renderer draws it whole each frame anyway.)
    surface_.stale = true;
}

void SdlBackend::ShowPauseSign() {
    if (window_ == nullptr) return;
    if (renderer_ != nullptr && texture_ != nullptr) {
        // The texture still holds the last frame.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 128);
        const SDL_Rect whole{0, 0, textureWidth_, textureHeight_};
        SDL_RenderFillRect(renderer_, &whole);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
        const SdlPauseBars bars = BarsIn(whole);
        SDL_RenderFillRect(renderer_, &bars.left);
        SDL_RenderFillRect(renderer_, &bars.right);
        SDL_RenderPresent(renderer_);
        return;
    }
    if (!surface_.active) return;
    SurfacePresentation& s = surface_;
    SDL_Surface* surface = WindowSurface();
    if (surface == nullptr) return;
    // Dimmed once per picture: on the same surface (an expose) it is only
    // shown again.
    const bool samePicture =
        surface == s.surface && surface->pixels == s.pixels && surface->w == s.width && surface->h == s.height;
    if (!samePicture) {
        // A new surface holds no picture: black, and the sign on it.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        s.surface = surface;
        s.pixels = surface->pixels;
        s.width = surface->w;
        s.height = surface->h;
        s.picture = FitPicture(textureWidth_, textureHeight_, surface->w, surface->h);
        s.dimmed = true;
    }
    const SDL_Rect picture{s.picture.x, s.picture.y, s.picture.width, s.picture.height};
    if (!s.dimmed) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        const SDL_PixelFormat* format = surface->format;
        for (int y = picture.y; y < picture.y + picture.h; ++y) {
            auto* row = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
            for (int x = picture.x; x < picture.x + picture.w; ++x) {
                Uint32 pixel = 0;
                SDL_memcpy(&pixel, row + static_cast<size_t>(x) * format->BytesPerPixel, format->BytesPerPixel);
                Uint8 r = 0, g = 0, b = 0;
                SDL_GetRGB(pixel, format, &r, &g, &b);
                pixel = SDL_MapRGB(format, r / 2, g / 2, b / 2);
                SDL_memcpy(row + static_cast<size_t>(x) * format->BytesPerPixel, &pixel, format->BytesPerPixel);
            }
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        s.dimmed = true;
    }
    const SdlPauseBars bars = BarsIn(picture);
    const Uint32 white = SDL_MapRGB(surface->format, 255, 255, 255);
    SDL_FillRect(surface, &bars.left, white);
    SDL_FillRect(surface, &bars.right, white);
    UpdateWindowSurface(nullptr, 0);
    // Shown; while paused, stale means a window event asks for it again.
    s.stale = false;
}

}  // namespace platform
