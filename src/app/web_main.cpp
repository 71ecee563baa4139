// The process entry of the web build: the page's file system holds the
// desktop's run directory under /vantora3 (the art in GFX and the sounds in
// SFX, packed into the page's data; log, SCREENSHOTS and REPLAYS made here;
// the page reads the kept replays into REPLAYS before, web/replay-store.js),
// the game runs in its bin/, on the browser backend,
// recording every game into REPLAYS as the desktop program does. Started
// with the arguments --replay FILE (the page's viewer, web/replays.js) it
// watches that replay instead, as the desktop's --replay does.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <emscripten.h>

#include "app/globals.h"
#include "app/replay_program.h"
#include "app/win_main.h"
#include "graphics/d3dx9.h"
#include "platform/api/pause.h"
#include "platform/api/sound.h"
#include "platform/api/warning.h"
#include "platform/api/win32.h"
#include "platform/browser/web_backend.h"

// For the page's speaker button: mutes everything, or brings it back, as M
// does (the page then shows it through the link's showMuted).
extern "C" EMSCRIPTEN_KEEPALIVE void v3_ToggleMute() { platform::ToggleMute(); }

// For the browser tests: the difficulty chosen on the start screen.
extern "C" EMSCRIPTEN_KEEPALIVE int TEST_Difficulty() { return difficulty; }

// For the browser tests: the frame rate the play screen's status line shows.
extern "C" EMSCRIPTEN_KEEPALIVE int TEST_ShownFramerate() { return shownFramerate; }

// For the browser tests: the game's clock (what QueryPerformanceCounter
// would read) now, in milliseconds; read beside the game, so a replay
// records nothing of it.
extern "C" EMSCRIPTEN_KEEPALIVE double TEST_GameClockMilliseconds() {
    const auto backend = platform::InstalledBackend();
    const int64_t raw = backend ? backend->CounterNanoseconds() : 0;
    return static_cast<double>(platform::GameClock().Read(raw)) / 1e6;
}

// For the browser tests: where the ship is, to see a held arrow move it.
extern "C" EMSCRIPTEN_KEEPALIVE float TEST_PlayerX() { return player.GetPosition().x; }

// For the browser tests: the player's health, to see a hit land.
extern "C" EMSCRIPTEN_KEEPALIVE int TEST_Health() { return game.GetHealth(); }

// For the browser tests, on a page that does not start the game: decodes
// the PNG file at path through the image service and copies up to maxCount
// of its A8R8G8B8 texels to out. Returns the texel count, or the failure's
// HRESULT (negative).
extern "C" EMSCRIPTEN_KEEPALIVE int TEST_DecodeImage(const char* path, uint32_t* out, int maxCount) {
    D3DXIMAGE_INFO info{};
    HRESULT result = D3DXGetImageInfoFromFileA(path, &info);
    if (FAILED(result)) return result;
    IDirect3DTexture9* texture = nullptr;
    result =
        D3DXCreateTextureFromFileExA(nullptr, path, info.Width, info.Height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                     D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr, &texture);
    if (FAILED(result)) return result;
    D3DLOCKED_RECT locked{};
    int count = 0;
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (UINT y = 0; y < info.Height; ++y)
            for (UINT x = 0; x < info.Width && count < maxCount; ++x)
                out[count++] = static_cast<const uint32_t*>(locked.pBits)[y * (locked.Pitch / 4) + x];
        texture->UnlockRect(0);
    }
    texture->Release();
    return count;
}

namespace {

int RunGame() { return WinMain(nullptr, nullptr, nullptr, 0); }

}  // namespace

int main(int argc, char** argv) {
    for (const char* dir :
         {"/vantora3", "/vantora3/bin", "/vantora3/log", "/vantora3/SCREENSHOTS", "/vantora3/REPLAYS"})
        mkdir(dir, 0755);
    if (chdir("/vantora3/bin") != 0) platform::Warn("/vantora3/bin: %s", std::strerror(errno));
    // Play (not the start or game-over screen) pauses, and tells the replays a game is on.
    platform::SetPlayQuery(&IsGamePlayed);
    const int code = RunCommand(ReadCommandLine(argc, argv, false), &platform::CreateWebBackend, &RunGame);
    // An explicit exit: the runtime runs the static destructors as a
    // process end does on the desktop, then tells the page (Module.onExit).
    std::exit(code);
}
