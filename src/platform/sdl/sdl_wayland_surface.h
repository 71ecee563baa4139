// A window surface for SDL's Wayland driver, which has none of its own: the
// picture lives in our memory, and each update copies the changed
// rectangles into a shared-memory buffer (wl_shm) that is attached to the
// window's wl_surface. The compositor then shows the frame without any
// renderer, as the X server does with the window's shared image, where
// Mesa's software OpenGL would otherwise rasterise every frame. Needs
// libwayland-client and a window of SDL's Wayland driver; the buffers'
// events go to a queue of our own, read whenever SDL reads the display.
// The buffers' memory is reserved whole when it is made
// (wayland_shared_memory.h). Limits: at most four buffers; when the
// compositor holds all of them an update is kept back for the next one;
// when the system gives no memory for one, the window stays as it was
// (said once on stderr) while the game goes on, and each update tries again.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_shm;
struct wl_surface;

namespace platform {

class SdlWaylandSurface {
public:
    // The surface for window, or null (with why set) when the window is not
    // a Wayland one or the compositor offers no shared memory.
    static std::unique_ptr<SdlWaylandSurface> Open(SDL_Window* window, std::string* why);
    ~SdlWaylandSurface();
    SdlWaylandSurface(const SdlWaylandSurface&) = delete;
    SdlWaylandSurface& operator=(const SdlWaylandSurface&) = delete;

    // The picture's pixels (32-bit RGB) at the window's size, kept between
    // updates as a window surface is; a new one after the size changed;
    // null for a window of no size.
    SDL_Surface* Surface();
    // Shows the given rectangles of Surface() in the window; all of it when
    // rects is null.
    void Update(const SDL_Rect* rects, int count);
    // Shows the picture whole when an update had to be kept back (no buffer
    // free, or no memory for one) and none has followed since; for a frame
    // with nothing new.
    void CatchUp();

private:
    struct Buffer {
        wl_buffer* buffer = nullptr;
        void* data = nullptr;
        size_t bytes = 0;
        int width = 0;
        int height = 0;
        bool busy = false;     // the compositor still reads it
        bool retired = false;  // of an old size: destroyed once released
        bool wholeStale = true;
        std::vector<SDL_Rect> stale;  // what changed since it was last written
    };

    SdlWaylandSurface() = default;
    Buffer* FreeBuffer();
    Buffer* CreateBuffer(int width, int height);
    static void DestroyBuffer(Buffer* buffer);
    void DropRetired();
    static void Released(void* data, wl_buffer* buffer);
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void GlobalRemoved(void* data, wl_registry* registry, uint32_t name);

    SDL_Window* window_ = nullptr;
    wl_display* display_ = nullptr;
    wl_surface* surface_ = nullptr;
    wl_event_queue* queue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_shm* shm_ = nullptr;
    SDL_Surface* picture_ = nullptr;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    bool bufferFailureSaid_ = false;
    bool keptBack_ = false;  // the window does not show the picture yet
};

}  // namespace platform
