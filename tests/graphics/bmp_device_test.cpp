/*
 * Checks the game's screenshot path: a 1024x768 A8R8G8B8 system-memory surface is filled from the
 * front buffer and saved as a bitmap with D3DXSaveSurfaceToFileA. The file must match the last
 * presented frame, not a scene still being drawn, and saving into a missing directory must fail
 * and leave no file. ReadFile returns an empty vector when the file cannot be opened.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bmp_font_device_fixture.h"
#include "screenshot_file.h"

namespace {

// The screenshot road of the game: an off-screen system-memory surface,
// the front buffer copied into it, the surface written as a bitmap.
class BmpScreenshotOnDevice : public SoftwareDeviceTest {
protected:
    HRESULT Screenshot(const std::string& path) {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(1024, 768, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface, nullptr),
                  D3D_OK);
        // When creation fails, return E_FAIL before the null surface is used; the EXPECT above has
        // already recorded the failure.
        if (surface == nullptr) return E_FAIL;
        EXPECT_EQ(device->GetFrontBufferData(0, surface), D3D_OK);
        HRESULT hr = D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, surface, nullptr, nullptr);
        // Released whether or not the save succeeded, so a failed save does not leak the surface.
        surface->Release();
        return hr;
    }
    static std::vector<uint8_t> ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(BmpScreenshotOnDevice, FileHoldsTheLastPresentedFrameNotTheSceneBeingDrawn) {
    const std::string path = ::testing::TempDir() + "screen" + std::to_string(::getpid()) + ".bmp";
    Frame(0xFF203040u, "Punkte: 1500", 500, 400);
    // Expected pixels, row-major and 1024 wide, indexed as y * 1024 + x in the comparison loop.
    const std::vector<uint32_t> presented = backend->LastFrame();
    // The next scene is under way but not presented yet.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 0.0f, 0);
    device->BeginScene();
    DrawText(10, 10, "Level: 2", 0xFFFFFFFFu);

    // Taken between BeginScene and EndScene, so the red clear of the unfinished scene must not
    // show up in the file.
    ASSERT_EQ(Screenshot(path), D3D_OK);
    device->EndScene();
    const std::vector<uint8_t> file = ReadFile(path);
    ASSERT_EQ(file.size(), kShotFileSize);
    int differing = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            differing += ShotPixel(file, x, y) != presented[static_cast<size_t>(y) * 1024 + x];
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(ShotPixel(file, 0, 0), 0xFF203040u);
    EXPECT_NE(ShotPixel(file, 0, 0), 0xFFFF0000u);

    // A second screenshot later replaces the first.
    device->Present(nullptr, nullptr, nullptr, nullptr);
    // After the Present the red scene is the front buffer, so this shot must be red down to the
    // bottom-right corner.
    ASSERT_EQ(Screenshot(path), D3D_OK);
    const std::vector<uint8_t> second = ReadFile(path);
    ASSERT_EQ(second.size(), kShotFileSize);
    EXPECT_EQ(ShotPixel(second, 1023, 767), 0xFFFF0000u);
    std::remove(path.c_str());
}

TEST_F(BmpScreenshotOnDevice, MissingDirectoryMeansNoFileAndAFailure) {
    const std::string path = ::testing::TempDir() + "no_such_dir_" + std::to_string(::getpid()) + "/screen0.bmp";
    Frame(0xFF000000u, "x", 0, 0);
    EXPECT_TRUE(FAILED(Screenshot(path)));
    // An empty read confirms that the failed save left no file behind.
    EXPECT_TRUE(ReadFile(path).empty());
}

}  // namespace
