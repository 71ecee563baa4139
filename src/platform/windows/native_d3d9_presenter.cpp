// The frames through Direct3D 9, which every Windows has: the frame lives
// in a texture of its size, of which only the parts that changed since the
// last frame are written (LockRect on each changed rectangle of a managed
// texture, which the runtime then brings to the card); each present draws
// it as one quad scaled into a back buffer of the window's inside, with
// black bars around it, and waits for the display's refresh (vsync). The
// pause sign is the same quad dimmed, with two white rectangles.
// A device lost (a locked screen) is reset when it can be; a new window size
// resets it at the next present. A driver error, an adapter removed or hung,
// or a reset that keeps failing makes the device again, and the same frame
// is drawn with it; where that fails, Present says so and the backend shows
// the frames through GDI from then on.
// Needs: d3d9.dll, loaded at run time, so a system without it still starts
// (the GDI presenter then shows the frames, as it does where the adapter is
// Microsoft's software one). Limits: the device is a windowed
// one (full screen is a borderless window, no display mode changes); a
// device lost shows nothing until it can be reset; the device stays on the
// adapter of the monitor the window started on (until it is made again); a
// device made again while paused shows the pause sign over black until the
// next frame. Where a
// driver draws on the CPU without saying so (Wine on Mesa's llvmpipe), each
// frame at 1920x1080 costs some 50 ms of CPU: GDI (d3d9.dll left out) is
// several times cheaper there.
#include "platform/windows/native_d3d9_presenter.h"

#include <windows.h>

// After <windows.h>, whose types it uses.
#include <d3d9.h>

#include <array>
#include <cstring>
#include <vector>

#include "base/com_ref.h"

#include "platform/api/system_clock.h"
#include "platform/api/warning.h"
#include "platform/present/frame_changes.h"
#include "platform/present/frame_pacer.h"
#include "platform/present/frame_scaler.h"
#include "platform/present/pause_sign.h"
#include "platform/present/replay_sign.h"
#include "platform/windows/native_system.h"
#include "platform/windows/native_window.h"

namespace platform {
namespace {

using Direct3DCreate9Function = IDirect3D9*(WINAPI*)(UINT);

// The PCI vendor of Microsoft's Basic Render Driver, the software adapter
// Windows stands in with where a card has no driver of its own.
constexpr DWORD kMicrosoftVendor = 0x1414;

// A corner of the picture's quad: a position in the back buffer's pixels,
// already transformed, and a place in the texture.
struct Vertex {
    float x, y, z, rhw;
    float u, v;
};
constexpr DWORD kVertexFormat = D3DFVF_XYZRHW | D3DFVF_TEX1;

constexpr D3DCOLOR kBlack = D3DCOLOR_XRGB(0, 0, 0);
constexpr D3DCOLOR kWhite = D3DCOLOR_XRGB(255, 255, 255);
// Multiplies each channel by about a half: the paused picture's dimming.
constexpr D3DCOLOR kHalf = D3DCOLOR_XRGB(128, 128, 128);

// Failures of the device's calls that tests ask for (TEST_FailD3d9Call).
struct PlantedFailure {
    HRESULT result = S_OK;
    int times = 0;
};
std::array<PlantedFailure, 4> plantedFailures;

// The device's call's own result, or the failure a test planted for it.
template <typename Work>
HRESULT Call(D3d9Call call, Work work) {
    PlantedFailure& planted = plantedFailures[static_cast<size_t>(call)];
    if (planted.times == 0) return work();
    if (planted.times > 0) --planted.times;
    return planted.result;
}

// The resets that may fail in a row (other than for a device lost again)
// before the device is made again instead.
constexpr int kResetTries = 3;

// A Direct3D error by its name, which the system's messages do not know.
std::string Direct3DError(HRESULT result) {
    switch (result) {
        case D3DERR_DEVICELOST: return "D3DERR_DEVICELOST";
        case D3DERR_DEVICENOTRESET: return "D3DERR_DEVICENOTRESET";
        case D3DERR_DRIVERINTERNALERROR: return "D3DERR_DRIVERINTERNALERROR";
        case D3DERR_DEVICEREMOVED: return "D3DERR_DEVICEREMOVED";
        case D3DERR_DEVICEHUNG: return "D3DERR_DEVICEHUNG";
        case D3DERR_INVALIDCALL: return "D3DERR_INVALIDCALL";
        case D3DERR_NOTAVAILABLE: return "D3DERR_NOTAVAILABLE";
        case D3DERR_OUTOFVIDEOMEMORY: return "D3DERR_OUTOFVIDEOMEMORY";
        default: return SystemMessage(static_cast<unsigned long>(result));
    }
}

HMODULE Direct3DLibrary() {
    static HMODULE library = [] {
        HMODULE loaded = LoadLibraryExW(L"d3d9.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        // Systems without the safe search (Windows 7 before its update) know only the plain one.
        if (loaded == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) loaded = LoadLibraryW(L"d3d9.dll");
        return loaded;
    }();
    return library;
}

int NextPowerOfTwo(int value) {
    int power = 1;
    while (power < value) power *= 2;
    return power;
}

class D3d9Presenter final : public NativePresenter {
public:
    D3d9Presenter(NativeWindow& window, int width, int height)
        : window_(window), frameWidth_(width), frameHeight_(height) {}
    ~D3d9Presenter() override { ReleaseDevice(); }
    D3d9Presenter(const D3d9Presenter&) = delete;
    D3d9Presenter& operator=(const D3d9Presenter&) = delete;

    // Makes Direct3D, the device and the frame's texture; false, and why,
    // when it cannot.
    bool Start(std::string* why);

    bool Present(const uint32_t* pixels, int pitchPixels, std::string* why) override {
        // A device that failed is made again, and this same frame drawn
        // with it: a driver's failure costs no frame.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (failed_ && !MakeAgain(why)) return false;
            Upload(pixels, pitchPixels);
            if (ResetWhereNeeded()) Draw(false);
            if (!failed_) break;
        }
        FollowDisplay();
        pacer_.Pace();
        return true;
    }

    bool ShowPauseSign(std::string* why) override {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (failed_ && !MakeAgain(why)) return false;
            if (ResetWhereNeeded()) Draw(true);
            if (!failed_) break;
        }
        return true;
    }

    // Every present draws the whole back buffer from the texture, which
    // still holds the last frame: nothing to forget.
    void Invalidate() override {}
    void SetReplaySign(bool shown) override { replaySign_ = shown; }

private:
    // Writes the frame's changes into the texture.
    void Upload(const uint32_t* pixels, int pitchPixels);
    // Whether the device can draw now, with a back buffer of the window's
    // inside: resets it after a loss or a new size; notes a failure that
    // needs the device made again.
    bool ResetWhereNeeded();
    bool Reset(int width, int height);
    // The device cannot go on (what failed and how): it is made again
    // before the next drawing.
    void Fail(const char* call, HRESULT result);
    // Lets go of the device and makes it again; false, and why (the
    // failure, then what stopped the new device), when it cannot, or when
    // the device made last time failed before it showed a frame.
    bool MakeAgain(std::string* why);
    void ReleaseDevice();
    // Draws the texture into the back buffer, with the bars (and dimmed,
    // with the pause sign), and presents it.
    void Draw(bool paused);
    // Paces to the rate of the display the window is on now.
    void FollowDisplay();
    D3DPRESENT_PARAMETERS Parameters(int width, int height) const;
    // The adapter that drives the monitor the window is on.
    UINT WindowAdapter() const;

    NativeWindow& window_;
    const int frameWidth_;
    const int frameHeight_;
    ComRef<IDirect3D9> direct3d_;
    ComRef<IDirect3DDevice9> device_;
    ComRef<IDirect3DTexture9> texture_;
    int textureWidth_ = 0;  // at least the frame's, a power of two where the card needs one
    int textureHeight_ = 0;
    int backWidth_ = 0;
    int backHeight_ = 0;
    bool lost_ = false;
    int resetFailures_ = 0;    // in a row
    bool failed_ = false;      // the device must be made again
    std::string failure_;      // what failed it
    bool shown_ = false;       // the device presented a frame since it was made
    bool replaySign_ = false;  // each picture carries the replay sign
    uint64_t refreshChanges_ = 0;
    FrameChanges changes_;
    FramePacer pacer_{&MonotonicNanoseconds, &NativeSleepUntil};
};

bool D3d9Presenter::Start(std::string* why) {
    HMODULE library = Direct3DLibrary();
    if (library == nullptr) {
        *why = "d3d9.dll: " + SystemMessage(GetLastError());
        return false;
    }
    auto create =
        reinterpret_cast<Direct3DCreate9Function>(reinterpret_cast<void*>(GetProcAddress(library, "Direct3DCreate9")));
    if (create == nullptr) {
        *why = "d3d9.dll has no Direct3DCreate9";
        return false;
    }
    *direct3d_.Out() = create(D3D_SDK_VERSION);
    if (!direct3d_) {
        *why = "Direct3DCreate9 failed";
        return false;
    }
    const UINT adapter = WindowAdapter();
    D3DADAPTER_IDENTIFIER9 identity{};
    if (SUCCEEDED(direct3d_->GetAdapterIdentifier(adapter, 0, &identity)) && identity.VendorId == kMicrosoftVendor) {
        // The system's own adapter where the card has no driver: Direct3D
        // would run on the CPU, at many times the cost of our own scaler.
        *why = std::string("Direct3D runs on the CPU here (") + identity.Description + ")";
        return false;
    }
    D3DCAPS9 caps{};
    HRESULT result = direct3d_->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &caps);
    if (FAILED(result)) {
        *why = "no Direct3D 9 hardware device: " + SystemMessage(static_cast<unsigned long>(result));
        return false;
    }
    int width = 0;
    int height = 0;
    window_.ClientSize(&width, &height);
    if (width <= 0 || height <= 0) {
        width = frameWidth_;
        height = frameHeight_;
    }
    D3DPRESENT_PARAMETERS parameters = Parameters(width, height);
    // One quad a frame: vertex processing on the CPU is no cost and works
    // on every card. The FPU is left as the game set it.
    result = Call(D3d9Call::CreateDevice, [&] {
        return direct3d_->CreateDevice(adapter, D3DDEVTYPE_HAL, static_cast<HWND>(window_.Handle()),
                                       D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &parameters,
                                       device_.Out());
    });
    if (FAILED(result)) {
        *why = "CreateDevice: " + Direct3DError(result);
        return false;
    }
    backWidth_ = width;
    backHeight_ = height;

    textureWidth_ = frameWidth_;
    textureHeight_ = frameHeight_;
    if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0 &&
        (caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) == 0) {
        textureWidth_ = NextPowerOfTwo(textureWidth_);
        textureHeight_ = NextPowerOfTwo(textureHeight_);
    }
    if ((caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0) {
        textureWidth_ = textureHeight_ = textureWidth_ > textureHeight_ ? textureWidth_ : textureHeight_;
    }
    if (static_cast<DWORD>(textureWidth_) > caps.MaxTextureWidth ||
        static_cast<DWORD>(textureHeight_) > caps.MaxTextureHeight) {
        *why = "the card's textures are smaller than a frame";
        return false;
    }
    // Managed: the runtime keeps a copy, so the texture outlives a reset
    // and a lost device, and a locked rectangle is all it sends to the card.
    result = device_->CreateTexture(static_cast<UINT>(textureWidth_), static_cast<UINT>(textureHeight_), 1, 0,
                                    D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, texture_.Out(), nullptr);
    if (FAILED(result)) {
        *why = "CreateTexture: " + SystemMessage(static_cast<unsigned long>(result));
        return false;
    }
    refreshChanges_ = window_.RefreshChanges();
    pacer_.Start(window_.RefreshIntervalNs());
    return true;
}

void D3d9Presenter::Upload(const uint32_t* pixels, int pitchPixels) {
    // The texture follows every frame, whether it is shown now or not (a
    // managed texture can be written while the device is lost).
    for (const PixelRect& area : changes_.Compare(pixels, frameWidth_, frameHeight_, pitchPixels)) {
        RECT rect{area.x, area.y, area.Right(), area.Bottom()};
        D3DLOCKED_RECT locked{};
        if (FAILED(texture_->LockRect(0, &locked, &rect, 0))) {
            // The texture missed this change: the next frame goes whole.
            changes_.Forget();
            return;
        }
        auto* row = static_cast<uint8_t*>(locked.pBits);
        const uint32_t* source = pixels + static_cast<ptrdiff_t>(area.y) * pitchPixels + area.x;
        for (int y = 0; y < area.height; ++y) {
            std::memcpy(row, source, static_cast<size_t>(area.width) * sizeof(uint32_t));
            row += locked.Pitch;
            source += pitchPixels;
        }
        texture_->UnlockRect(0);
    }
}

bool D3d9Presenter::ResetWhereNeeded() {
    int width = 0;
    int height = 0;
    window_.ClientSize(&width, &height);
    if (width <= 0 || height <= 0) return false;  // minimised
    if (lost_) {
        const HRESULT state = Call(D3d9Call::TestCooperativeLevel, [&] { return device_->TestCooperativeLevel(); });
        if (state == D3DERR_DEVICELOST) return false;  // still lost: the screen is locked, say
        if (state == D3DERR_DEVICENOTRESET) return Reset(width, height);
        if (FAILED(state)) {
            // A driver error, the adapter removed or hung: this device will not come back.
            Fail("TestCooperativeLevel", state);
            return false;
        }
        lost_ = false;
    }
    if (width != backWidth_ || height != backHeight_) return Reset(width, height);
    return true;
}

bool D3d9Presenter::Reset(int width, int height) {
    D3DPRESENT_PARAMETERS parameters = Parameters(width, height);
    // The managed texture is all the device holds: nothing to let go first.
    const HRESULT result = Call(D3d9Call::Reset, [&] { return device_->Reset(&parameters); });
    if (FAILED(result)) {
        lost_ = true;
        // Lost again meanwhile: tried again once the device can be reset.
        if (result == D3DERR_DEVICELOST) return false;
        // A driver error needs a new device at once; any other failure
        // (no video memory, say) may pass, but not for ever.
        ++resetFailures_;
        if (result == D3DERR_DRIVERINTERNALERROR || result == D3DERR_DEVICEREMOVED || result == D3DERR_DEVICEHUNG ||
            resetFailures_ >= kResetTries) {
            Fail("Reset", result);
        }
        return false;
    }
    lost_ = false;
    resetFailures_ = 0;
    backWidth_ = width;
    backHeight_ = height;
    return true;
}

void D3d9Presenter::Fail(const char* call, HRESULT result) {
    failed_ = true;
    failure_ = std::string(call) + ": " + Direct3DError(result);
}

bool D3d9Presenter::MakeAgain(std::string* why) {
    // A new device that fails before it shows anything would fail again.
    const bool worthIt = shown_;
    ReleaseDevice();
    failed_ = false;
    lost_ = false;
    resetFailures_ = 0;
    shown_ = false;
    // The new texture is empty: the next frame goes whole.
    changes_.Forget();
    std::string reason = "the device made again failed as well";
    if (worthIt && Start(&reason)) return true;
    *why = failure_ + "; " + reason;
    return false;
}

void D3d9Presenter::ReleaseDevice() {
    // The texture before the device, the device before Direct3D.
    texture_.Reset();
    device_.Reset();
    direct3d_.Reset();
    // A test's device broken for good goes with it.
    for (PlantedFailure& planted : plantedFailures) {
        if (planted.times == kFailsUntilMadeAgain) planted = {};
    }
}

void D3d9Presenter::FollowDisplay() {
    // Another monitor, or the display's mode changed, at another rate.
    if (window_.RefreshChanges() == refreshChanges_) return;
    refreshChanges_ = window_.RefreshChanges();
    pacer_.Start(window_.RefreshIntervalNs());
}

void D3d9Presenter::Draw(bool paused) {
    const PixelRect picture = FitPicture(frameWidth_, frameHeight_, backWidth_, backHeight_);
    // Only the bars are cleared: the quad covers the rest (where Direct3D
    // runs on the CPU, clearing the picture as well costs a sixth of the frame).
    const WindowBars bars = BarsAround(picture, backWidth_, backHeight_);
    D3DRECT barRects[4];
    for (int i = 0; i < bars.count; ++i) {
        const PixelRect& bar = bars.rects[i];
        barRects[i] = {bar.x, bar.y, bar.Right(), bar.Bottom()};
    }
    if (bars.count > 0) device_->Clear(static_cast<DWORD>(bars.count), barRects, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    if (picture.width > 0 && picture.height > 0 && SUCCEEDED(device_->BeginScene())) {
        // A reset forgets every state: all are set each time.
        device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        device_->SetRenderState(D3DRS_TEXTUREFACTOR, kHalf);
        device_->SetTexture(0, texture_.Get());
        // Whole multiples of the frame repeat its pixels, as the desktop's
        // scaler does; any other size is filtered.
        const bool repeat = picture.width % frameWidth_ == 0 && picture.height % frameHeight_ == 0 &&
                            picture.width / frameWidth_ == picture.height / frameHeight_;
        const DWORD filter = repeat ? D3DTEXF_POINT : D3DTEXF_LINEAR;
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, paused ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
        device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device_->SetFVF(kVertexFormat);
        // Half a pixel up and left: Direct3D 9 puts texel centres on pixel corners.
        const float left = static_cast<float>(picture.x) - 0.5f;
        const float top = static_cast<float>(picture.y) - 0.5f;
        const float right = static_cast<float>(picture.Right()) - 0.5f;
        const float bottom = static_cast<float>(picture.Bottom()) - 0.5f;
        const float u = static_cast<float>(frameWidth_) / static_cast<float>(textureWidth_);
        const float v = static_cast<float>(frameHeight_) / static_cast<float>(textureHeight_);
        const Vertex quad[4] = {{left, top, 0.0f, 1.0f, 0.0f, 0.0f},
                                {right, top, 0.0f, 1.0f, u, 0.0f},
                                {left, bottom, 0.0f, 1.0f, 0.0f, v},
                                {right, bottom, 0.0f, 1.0f, u, v}};
        device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
        device_->EndScene();
        if (paused) {
            const PauseBars sign = PauseBarsIn(picture);
            const D3DRECT rects[2] = {{sign.left.x, sign.left.y, sign.left.Right(), sign.left.Bottom()},
                                      {sign.right.x, sign.right.y, sign.right.Right(), sign.right.Bottom()}};
            device_->Clear(2, rects, D3DCLEAR_TARGET, kWhite, 1.0f, 0);
        }
        if (replaySign_) {
            std::vector<D3DRECT> rows;
            for (const PixelRect& row : ReplaySignIn(picture))
                rows.push_back({row.x, row.y, row.Right(), row.Bottom()});
            if (!rows.empty()) {
                device_->Clear(static_cast<DWORD>(rows.size()), rows.data(), D3DCLEAR_TARGET, kWhite, 1.0f, 0);
            }
        }
    }
    const HRESULT presented =
        Call(D3d9Call::Present, [&] { return device_->Present(nullptr, nullptr, nullptr, nullptr); });
    if (presented == D3DERR_DEVICELOST) {
        lost_ = true;
    } else if (FAILED(presented)) {
        Fail("Present", presented);
    } else {
        shown_ = true;
    }
}

D3DPRESENT_PARAMETERS D3d9Presenter::Parameters(int width, int height) const {
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = static_cast<UINT>(width);
    parameters.BackBufferHeight = static_cast<UINT>(height);
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;  // the desktop's
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = static_cast<HWND>(window_.Handle());
    // A window even when full screen: a borderless one covering the
    // monitor, with no change of display mode.
    parameters.Windowed = TRUE;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    return parameters;
}

UINT D3d9Presenter::WindowAdapter() const {
    HMONITOR monitor = MonitorFromWindow(static_cast<HWND>(window_.Handle()), MONITOR_DEFAULTTOPRIMARY);
    const UINT count = direct3d_->GetAdapterCount();
    for (UINT adapter = 0; adapter < count; ++adapter) {
        if (direct3d_->GetAdapterMonitor(adapter) == monitor) return adapter;
    }
    return D3DADAPTER_DEFAULT;
}

}  // namespace

std::unique_ptr<NativePresenter> CreateD3d9Presenter(NativeWindow& window, int width, int height, std::string* why) {
    auto presenter = std::make_unique<D3d9Presenter>(window, width, height);
    if (!presenter->Start(why)) return nullptr;
    return presenter;
}

void TEST_FailD3d9Call(D3d9Call call, uint32_t result, int times) {
    plantedFailures[static_cast<size_t>(call)] = {static_cast<HRESULT>(result), times};
}

}  // namespace platform
