// The frames through Direct3D 9, which every Windows has: the frame lives
// in a texture of its size, of which only the parts that changed since the
// last frame are written (LockRect on each changed rectangle of a managed
// texture, which the runtime then brings to the card); each present draws
// it as one quad scaled into a back buffer of the window's inside, with
// black bars around it, and waits for the display's refresh (vsync). The
// pause sign is the same quad dimmed, with two white rectangles.
// Needs: d3d9.dll, loaded at run time, so a system without it still starts
// (the GDI picture then shows the frames, as it does where the adapter is
// Microsoft's software one). Limits: the device is a windowed
// one (full screen is a borderless window, no display mode changes); a
// device lost (a locked screen, a driver update) shows nothing until it can
// be reset; a new window size resets the device at the next present; the
// device stays on the adapter of the monitor the window started on. Where a
// driver draws on the CPU without saying so (Wine on Mesa's llvmpipe), each
// frame at 1920x1080 costs some 50 ms of CPU: GDI (d3d9.dll left out) is
// several times cheaper there.
#include "platform/windows/native_d3d9_picture.h"

#include <windows.h>

// After <windows.h>, whose types it uses.
#include <d3d9.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/api/system_clock.h"
#include "platform/api/warning.h"
#include "platform/present/frame_changes.h"
#include "platform/present/frame_pacer.h"
#include "platform/present/frame_scaler.h"
#include "platform/present/pause_sign.h"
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

template <typename Interface>
void Release(Interface*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

// d3d9.dll from the system's own folder only, never one placed beside the
// program; null (GetLastError says why) where there is none.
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

class D3d9Picture final : public NativePicture {
public:
    D3d9Picture(NativeWindow& window, int width, int height)
        : window_(window), frameWidth_(width), frameHeight_(height) {}
    ~D3d9Picture() override {
        Release(texture_);
        Release(device_);
        Release(direct3d_);
    }
    D3d9Picture(const D3d9Picture&) = delete;
    D3d9Picture& operator=(const D3d9Picture&) = delete;

    // Makes the device and the frame's texture; false, and why, when it cannot.
    bool Start(std::string* why);

    void Present(const uint32_t* pixels, int pitchPixels) override {
        Upload(pixels, pitchPixels);
        if (Ready()) Draw(false);
        pacer_.Pace();
    }

    void ShowPauseSign() override {
        if (Ready()) Draw(true);
    }

    // Every present draws the whole back buffer from the texture, which
    // still holds the last frame: nothing to forget.
    void Invalidate() override {}

private:
    // Writes the frame's changes into the texture.
    void Upload(const uint32_t* pixels, int pitchPixels);
    // Whether the device can draw now, with a back buffer of the window's
    // inside: resets it after a loss or a new size.
    bool Ready();
    bool Reset(int width, int height);
    // Draws the texture into the back buffer, with the bars (and dimmed,
    // with the pause sign), and presents it.
    void Draw(bool paused);
    D3DPRESENT_PARAMETERS Parameters(int width, int height) const;
    // The adapter that drives the monitor the window is on.
    UINT WindowAdapter() const;

    NativeWindow& window_;
    const int frameWidth_;
    const int frameHeight_;
    IDirect3D9* direct3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    IDirect3DTexture9* texture_ = nullptr;
    int textureWidth_ = 0;  // at least the frame's, a power of two where the card needs one
    int textureHeight_ = 0;
    int backWidth_ = 0;
    int backHeight_ = 0;
    bool lost_ = false;
    bool resetFailureSaid_ = false;
    FrameChanges changes_;
    FramePacer pacer_{&MonotonicNanoseconds, &NativeSleepUntil};
};

bool D3d9Picture::Start(std::string* why) {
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
    direct3d_ = create(D3D_SDK_VERSION);
    if (direct3d_ == nullptr) {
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
    result =
        direct3d_->CreateDevice(adapter, D3DDEVTYPE_HAL, static_cast<HWND>(window_.Handle()),
                                D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &parameters, &device_);
    if (FAILED(result)) {
        *why = "CreateDevice: " + SystemMessage(static_cast<unsigned long>(result));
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
                                    D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr);
    if (FAILED(result)) {
        *why = "CreateTexture: " + SystemMessage(static_cast<unsigned long>(result));
        return false;
    }
    pacer_.Start(window_.RefreshIntervalNs());
    return true;
}

void D3d9Picture::Upload(const uint32_t* pixels, int pitchPixels) {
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

bool D3d9Picture::Ready() {
    int width = 0;
    int height = 0;
    window_.ClientSize(&width, &height);
    if (width <= 0 || height <= 0) return false;  // minimised
    if (lost_) {
        const HRESULT state = device_->TestCooperativeLevel();
        if (state == D3DERR_DEVICENOTRESET) return Reset(width, height);
        if (FAILED(state)) return false;  // still lost
        lost_ = false;
    }
    if (width != backWidth_ || height != backHeight_) return Reset(width, height);
    return true;
}

bool D3d9Picture::Reset(int width, int height) {
    D3DPRESENT_PARAMETERS parameters = Parameters(width, height);
    // The managed texture is all the device holds: nothing to let go first.
    const HRESULT result = device_->Reset(&parameters);
    if (FAILED(result)) {
        lost_ = true;
        if (result != D3DERR_DEVICELOST && !resetFailureSaid_) {
            platform::Warn("the Direct3D device cannot be reset: %s",
                           SystemMessage(static_cast<unsigned long>(result)).c_str());
            resetFailureSaid_ = true;
        }
        return false;
    }
    lost_ = false;
    backWidth_ = width;
    backHeight_ = height;
    // The window may be on another monitor now, at another rate.
    pacer_.Start(window_.RefreshIntervalNs());
    return true;
}

void D3d9Picture::Draw(bool paused) {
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
        device_->SetTexture(0, texture_);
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
    }
    if (device_->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) lost_ = true;
}

D3DPRESENT_PARAMETERS D3d9Picture::Parameters(int width, int height) const {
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

UINT D3d9Picture::WindowAdapter() const {
    HMONITOR monitor = MonitorFromWindow(static_cast<HWND>(window_.Handle()), MONITOR_DEFAULTTOPRIMARY);
    const UINT count = direct3d_->GetAdapterCount();
    for (UINT adapter = 0; adapter < count; ++adapter) {
        if (direct3d_->GetAdapterMonitor(adapter) == monitor) return adapter;
    }
    return D3DADAPTER_DEFAULT;
}

}  // namespace

std::unique_ptr<NativePicture> CreateD3d9Picture(NativeWindow& window, int width, int height, std::string* why) {
    auto picture = std::make_unique<D3d9Picture>(window, width, height);
    if (!picture->Start(why)) return nullptr;
    return picture;
}

}  // namespace platform
