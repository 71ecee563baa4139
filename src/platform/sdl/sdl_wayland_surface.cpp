#include "platform/sdl/sdl_wayland_surface.h"

#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/api/warning.h"
#include "platform/sdl/wayland_shared_memory.h"

namespace platform {
namespace {

// More than two only while the compositor is slow to give buffers back.
constexpr size_t kMostBuffers = 4;
// Past this many rectangles a buffer is simply written whole.
constexpr size_t kMostStaleRects = 64;

}  // namespace

std::unique_ptr<SdlWaylandSurface> SdlWaylandSurface::Open(SDL_Window* window, std::string* why) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) {
        *why = "not a Wayland window";
        return nullptr;
    }
    std::unique_ptr<SdlWaylandSurface> self(new SdlWaylandSurface());
    self->window_ = window;
    self->display_ = info.info.wl.display;
    self->surface_ = info.info.wl.surface;
    if (self->display_ == nullptr || self->surface_ == nullptr) {
        *why = "SDL gives no Wayland surface";
        return nullptr;
    }
    // Our objects' events go to our own queue, so that SDL's dispatch never
    // runs our listeners and ours never runs SDL's. The registry is made
    // through a wrapper already on that queue: no event can slip onto
    // SDL's queue before it is moved.
    self->queue_ = wl_display_create_queue(self->display_);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(self->display_));
    if (self->queue_ == nullptr || wrapper == nullptr) {
        if (wrapper != nullptr) wl_proxy_wrapper_destroy(wrapper);
        *why = "no Wayland event queue";
        return nullptr;
    }
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), self->queue_);
    self->registry_ = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    static const wl_registry_listener kRegistryListener = {&SdlWaylandSurface::Global,
                                                           &SdlWaylandSurface::GlobalRemoved};
    wl_registry_add_listener(self->registry_, &kRegistryListener, self.get());
    if (wl_display_roundtrip_queue(self->display_, self->queue_) < 0 || self->shm_ == nullptr) {
        *why = "the compositor offers no shared memory (wl_shm)";
        return nullptr;
    }
    return self;
}

SdlWaylandSurface::~SdlWaylandSurface() {
    // The last picture stays in the window until someone draws another.
    for (auto& buffer : buffers_) DestroyBuffer(buffer.get());
    buffers_.clear();
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (display_ != nullptr) wl_display_flush(display_);
    if (queue_ != nullptr) wl_event_queue_destroy(queue_);
    if (picture_ != nullptr) SDL_FreeSurface(picture_);
}

void SdlWaylandSurface::Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                               uint32_t /*version*/) {
    auto* self = static_cast<SdlWaylandSurface*>(data);
    if (self->shm_ == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0) {
        self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
}

void SdlWaylandSurface::GlobalRemoved(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

void SdlWaylandSurface::Released(void* data, wl_buffer* /*buffer*/) { static_cast<Buffer*>(data)->busy = false; }

SDL_Surface* SdlWaylandSurface::Surface() {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (width <= 0 || height <= 0) return nullptr;
    if (picture_ != nullptr && picture_->w == width && picture_->h == height) return picture_;
    if (picture_ != nullptr) SDL_FreeSurface(picture_);
    picture_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888);
    if (picture_ != nullptr) SDL_FillRect(picture_, nullptr, 0);
    // The buffers of the old size go as soon as the compositor lets go.
    for (auto& buffer : buffers_) buffer->retired = true;
    DropRetired();
    return picture_;
}

SdlWaylandSurface::Buffer* SdlWaylandSurface::CreateBuffer(int width, int height) {
    const int stride = width * 4;
    const size_t bytes = static_cast<size_t>(stride) * height;
    // The window stays black without it, the game going on: said once, with
    // the system's reason; the next update tries again.
    const auto fail = [this](const std::string& why) {
        if (!bufferFailureSaid_) platform::Warn("no shared memory for the picture (%s)", why.c_str());
        bufferFailureSaid_ = true;
        return nullptr;
    };
    std::string why;
    const int fd = CreateSharedMemoryFile(bytes, &why);
    if (fd < 0) return fail(why);
    void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        why = std::string("mmap: ") + std::strerror(errno);
        close(fd);
        return fail(why);
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(bytes));
    wl_buffer* wlBuffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the memory; the pool and the descriptor are no longer needed.
    wl_shm_pool_destroy(pool);
    close(fd);
    auto buffer = std::make_unique<Buffer>();
    buffer->buffer = wlBuffer;
    buffer->data = data;
    buffer->bytes = bytes;
    buffer->width = width;
    buffer->height = height;
    static const wl_buffer_listener kListener = {&SdlWaylandSurface::Released};
    wl_buffer_add_listener(wlBuffer, &kListener, buffer.get());
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
}

void SdlWaylandSurface::DestroyBuffer(Buffer* buffer) {
    if (buffer->buffer != nullptr) wl_buffer_destroy(buffer->buffer);
    if (buffer->data != nullptr) munmap(buffer->data, buffer->bytes);
    buffer->buffer = nullptr;
    buffer->data = nullptr;
}

void SdlWaylandSurface::DropRetired() {
    std::erase_if(buffers_, [](const std::unique_ptr<Buffer>& buffer) {
        if (!buffer->retired || buffer->busy) return false;
        DestroyBuffer(buffer.get());
        return true;
    });
}

SdlWaylandSurface::Buffer* SdlWaylandSurface::FreeBuffer() {
    // Releases that SDL's reading of the display has queued for us.
    wl_display_dispatch_queue_pending(display_, queue_);
    DropRetired();
    for (auto& buffer : buffers_) {
        if (!buffer->busy && !buffer->retired) return buffer.get();
    }
    const size_t live = std::count_if(buffers_.begin(), buffers_.end(),
                                      [](const std::unique_ptr<Buffer>& buffer) { return !buffer->retired; });
    if (live >= kMostBuffers) return nullptr;
    return CreateBuffer(picture_->w, picture_->h);
}

void SdlWaylandSurface::CatchUp() {
    if (keptBack_) Update(nullptr, 0);
}

void SdlWaylandSurface::Update(const SDL_Rect* rects, int count) {
    if (picture_ == nullptr) return;
    const SDL_Rect whole{0, 0, picture_->w, picture_->h};
    Buffer* target = FreeBuffer();
    // Every other buffer misses these rectangles until it is written next.
    for (auto& buffer : buffers_) {
        if (buffer.get() == target || buffer->retired) continue;
        if (rects == nullptr || buffer->stale.size() + count > kMostStaleRects) {
            buffer->wholeStale = true;
            buffer->stale.clear();
        } else if (!buffer->wholeStale) {
            buffer->stale.insert(buffer->stale.end(), rects, rects + count);
        }
    }
    // Nothing free (the compositor holds every buffer, or there is no
    // memory for another): the next update brings this one's rectangles
    // along, or CatchUp the whole picture.
    keptBack_ = target == nullptr;
    if (target == nullptr) return;
    const bool all = rects == nullptr || target->wholeStale;
    if (!all) target->stale.insert(target->stale.end(), rects, rects + count);
    const auto copy = [&](const SDL_Rect& r) {
        const auto* from = static_cast<const uint8_t*>(picture_->pixels);
        auto* to = static_cast<uint8_t*>(target->data);
        const int toPitch = target->width * 4;
        for (int y = r.y; y < r.y + r.h; ++y) {
            std::memcpy(to + static_cast<size_t>(y) * toPitch + static_cast<size_t>(r.x) * 4,
                        from + static_cast<size_t>(y) * picture_->pitch + static_cast<size_t>(r.x) * 4,
                        static_cast<size_t>(r.w) * 4);
        }
    };
    const bool bufferDamage = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 4;
    const auto damage = [&](const SDL_Rect& r) {
        // Buffer and surface coordinates agree at scale 1, which SDL keeps
        // for a window that does not ask for high density.
        if (bufferDamage) {
            wl_surface_damage_buffer(surface_, r.x, r.y, r.w, r.h);
        } else {
            wl_surface_damage(surface_, r.x, r.y, r.w, r.h);
        }
    };
    if (all) {
        copy(whole);
        damage(whole);
    } else {
        for (const SDL_Rect& r : target->stale) {
            SDL_Rect clipped{};
            if (SDL_IntersectRect(&r, &whole, &clipped) != SDL_TRUE) continue;
            copy(clipped);
            damage(clipped);
        }
    }
    target->stale.clear();
    target->wholeStale = false;
    target->busy = true;
    wl_surface_attach(surface_, target->buffer, 0, 0);
    wl_surface_commit(surface_);
    wl_display_flush(display_);
}

}  // namespace platform
