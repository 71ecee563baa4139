// One game played the same way on every build, on the headless backend with
// the clocks fixed (timeGetTime, and so the seed, at 4242; the counter one
// 60 Hz frame per present from 0) and the keys scripted frame by frame: a
// screenshot on the start screen, play with the fire held and the ship
// steered by a fixed random sequence, a screenshot in play, a lost game and
// its automatic screenshot, then Escape. Its record (every frame's picture
// as a hash, the screenshots' bytes as hashes, the exit code, the log's
// lines) is written by the native build and must come out alike on Windows.
// Call Play with the working directory in bin/ of a run directory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/win_main.h"
#include "platform/headless/headless_backend.h"

namespace golden {

// 64-bit FNV-1a over size bytes.
inline uint64_t Hash(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint64_t hash = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    return hash;
}

inline std::string Hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The whole file at path, "" when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
        std::fclose(file);
    }
    return bytes;
}

// The frame on which the game is lost, and how long the game-over screen
// runs after it (its automatic screenshot falls on the tenth frame).
constexpr uint64_t kLoseAt = 2400;
constexpr uint64_t kEndAfterLoss = 20;

// Plays the game in the current run directory (cwd in its bin/) and returns
// its record, one entry a line: "frame N HASH" for every present, then
// "exit CODE", then "screenshot NAME HASH" for every file in SCREENSHOTS in
// name order. The log's lines are added by the caller, which knows how the
// log ends its lines on its system.
inline std::vector<std::string> Play(platform::HeadlessBackend& backend) {
    constexpr int64_t kFrameNs = 1000000000 / 60;
    backend.SetCounter(0);
    backend.SetMilliseconds(4242);
    std::vector<std::string> record;
    std::mt19937 steering(20261210);
    int held = 0;
    backend.SetFrameHook([&](platform::HeadlessBackend& b, uint64_t presentIndex) {
        const uint64_t frame = presentIndex + 1;
        const std::vector<uint32_t>& pixels = b.LastFrame();
        record.push_back("frame " + std::to_string(frame) + " " + Hex(Hash(pixels.data(), pixels.size() * 4)));
        b.AdvanceCounter(kFrameNs);
        if (frame == 3) b.QueueKeyDown(VK_F1);
        if (frame == 6) b.QueueKeyDown(VK_SPACE);
        if (frame > 6 && frame < kLoseAt) {
            b.SetKeyHeld(VK_SPACE, true);
            if (frame % 40 == 0) {
                static const int kSideways[] = {VK_LEFT, VK_RIGHT, 0};
                if (held != 0) b.SetKeyHeld(held, false);
                held = kSideways[steering() % 3];
                if (held != 0) b.SetKeyHeld(held, true);
            }
        }
        if (frame == 600) b.QueueKeyDown(VK_F1);
        if (frame == kLoseAt) {
            for (int vk : {VK_SPACE, VK_LEFT, VK_RIGHT}) b.SetKeyHeld(vk, false);
            game.TEST_SetHealth(0);
        }
        if (frame == kLoseAt + kEndAfterLoss) b.QueueKeyDown(VK_ESCAPE);
    });
    backend.SetKeepFrames(true);
    const int code = WinMain(nullptr, nullptr, nullptr, 0);
    record.push_back("exit " + std::to_string(code));
    std::vector<std::string> shots;
    for (const auto& entry : std::filesystem::directory_iterator("../SCREENSHOTS"))
        shots.push_back(entry.path().filename().string());
    std::sort(shots.begin(), shots.end());
    for (const std::string& name : shots) {
        const std::string bytes = ReadBytes("../SCREENSHOTS/" + name);
        record.push_back("screenshot " + name + " " + Hex(Hash(bytes.data(), bytes.size())));
    }
    return record;
}

}  // namespace golden
