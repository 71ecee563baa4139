// The frames through GDI, where Direct3D 9 has no device (no d3d9.dll, no
// driver for the card, a remote session without one): our own scaler keeps
// a picture of the window's size up to date, only where the frame changed
// (PictureUpdater), and StretchDIBits copies only those parts into the
// window, at 1:1; the bars are filled once per layout. A frame pacer waits
// out each refresh interval, as GDI knows no vsync. Needs: gdi32, user32.
// Limits: the copy to the window does not wait for the refresh, so a moving
// picture may tear; the window's resize is seen at the next frame.
#include "platform/windows/native_gdi_presenter.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/api/system_clock.h"
#include "platform/present/frame_pacer.h"
#include "platform/present/frame_scaler.h"
#include "platform/present/pause_sign.h"
#include "platform/present/picture_updater.h"
#include "platform/present/replay_sign.h"
#include "platform/windows/native_system.h"
#include "platform/windows/native_window.h"

namespace platform {
namespace {

class GdiPresenter final : public NativePresenter {
public:
    GdiPresenter(NativeWindow& window, int width, int height)
        : window_(window), frameWidth_(width), frameHeight_(height) {
        // The window class gives the window a device context of its own,
        // kept for the window's life.
        dc_ = GetDC(static_cast<HWND>(window_.Handle()));
        refreshChanges_ = window_.RefreshChanges();
        pacer_.Start(window_.RefreshIntervalNs());
    }
    ~GdiPresenter() override { ReleaseDC(static_cast<HWND>(window_.Handle()), dc_); }
    GdiPresenter(const GdiPresenter&) = delete;
    GdiPresenter& operator=(const GdiPresenter&) = delete;

    // GDI never fails: both always return true.
    bool Present(const uint32_t* pixels, int pitchPixels, std::string* why) override;
    bool ShowPauseSign(std::string* why) override;
    void Invalidate() override { stale_ = true; }
    void SetReplaySign(bool shown) override {
        // Taken down, the sign goes with the next picture, drawn whole.
        if (replaySign_ && !shown) stale_ = true;
        replaySign_ = shown;
    }

private:
    // Whether the window shows anything (not minimised). After a new size
    // of the window, an exposure or Invalidate: lays the picture out again
    // where needed, fills the bars, and has the next update draw it whole.
    bool Layout();
    // Copies the area (picture pixels) of the picture-sized pixels to the window.
    void Copy(const uint32_t* pixels, const PixelRect& area);

    NativeWindow& window_;
    const int frameWidth_;
    const int frameHeight_;
    HDC dc_ = nullptr;
    int clientWidth_ = -1;
    int clientHeight_ = -1;
    uint64_t exposures_ = 0;
    uint64_t refreshChanges_ = 0;
    bool stale_ = true;
    bool replaySign_ = false;
    PixelRect place_;              // the picture in the window
    std::vector<uint32_t> shown_;  // the picture, rows place_.width apart
    std::vector<uint32_t> sign_;   // the picture under the pause sign
    PictureUpdater updater_;
    FramePacer pacer_{&MonotonicNanoseconds, &NativeSleepUntil};
};

bool GdiPresenter::Layout() {
    int width = 0;
    int height = 0;
    window_.ClientSize(&width, &height);
    if (width <= 0 || height <= 0) return false;
    const bool resized = width != clientWidth_ || height != clientHeight_;
    if (!resized && !stale_ && exposures_ == window_.Exposures()) return true;
    if (resized) {
        clientWidth_ = width;
        clientHeight_ = height;
        place_ = FitPicture(frameWidth_, frameHeight_, width, height);
        // A new picture, black until the next frame is drawn into it.
        shown_.assign(static_cast<size_t>(place_.width) * static_cast<size_t>(place_.height), 0);
        updater_.Configure(frameWidth_, frameHeight_, place_.width, place_.height);
    } else {
        // The window lost what it showed: the next frame goes whole.
        updater_.Invalidate();
    }
    stale_ = false;
    exposures_ = window_.Exposures();
    // The bars around the picture, which is drawn whole next.
    const WindowBars bars = BarsAround(place_, width, height);
    for (int i = 0; i < bars.count; ++i) {
        const PixelRect& bar = bars.rects[i];
        const RECT rect{bar.x, bar.y, bar.Right(), bar.Bottom()};
        FillRect(dc_, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    return true;
}

void GdiPresenter::Copy(const uint32_t* pixels, const PixelRect& area) {
    // The area's rows as a top-down bitmap of their own, whole: where the
    // source rectangle starts counts the same in either row order.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = place_.width;
    info.bmiHeader.biHeight = -area.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;  // the alpha byte is not read
    const uint32_t* rows = pixels + static_cast<size_t>(area.y) * static_cast<size_t>(place_.width);
    StretchDIBits(dc_, place_.x + area.x, place_.y + area.y, area.width, area.height, area.x, 0, area.width,
                  area.height, rows, &info, DIB_RGB_COLORS, SRCCOPY);
}

bool GdiPresenter::Present(const uint32_t* pixels, int pitchPixels, std::string* /*why*/) {
    if (Layout() && place_.width > 0 && place_.height > 0) {
        for (const PixelRect& area : updater_.Update(pixels, pitchPixels, shown_.data(), place_.width)) {
            Copy(shown_.data(), area);
        }
        // Over whatever was copied, in the window only: the picture kept
        // for the next changes stays the frame's.
        if (replaySign_) {
            for (const PixelRect& row : ReplaySignIn(place_)) {
                const RECT rect{row.x, row.y, row.Right(), row.Bottom()};
                FillRect(dc_, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            }
        }
        GdiFlush();
    }
    // Another monitor, or the display's mode changed, at another rate.
    if (window_.RefreshChanges() != refreshChanges_) {
        refreshChanges_ = window_.RefreshChanges();
        pacer_.Start(window_.RefreshIntervalNs());
    }
    pacer_.Pace();
    return true;
}

bool GdiPresenter::ShowPauseSign(std::string* /*why*/) {
    if (!Layout() || place_.width <= 0 || place_.height <= 0) return true;
    // Over the picture last drawn; a picture of a new size, not drawn yet,
    // is black.
    sign_ = shown_;
    DrawPauseSign(sign_.data(), place_.width, {0, 0, place_.width, place_.height});
    Copy(sign_.data(), {0, 0, place_.width, place_.height});
    GdiFlush();
    return true;
}

}  // namespace

std::unique_ptr<NativePresenter> CreateGdiPresenter(NativeWindow& window, int width, int height) {
    return std::make_unique<GdiPresenter>(window, width, height);
}

}  // namespace platform
