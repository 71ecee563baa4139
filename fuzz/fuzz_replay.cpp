// Fuzzes the replay reader: the input as a whole file, and the input as
// the body of a file whose header, coding and check sum are right (so that
// the records themselves are reached, not only the sum). A file read must
// write back to the same frames, and play to its end through the playback
// backend when asked exactly what it holds. And the body's entropy coder:
// the input codes and decodes to itself, and decoding the input as a coding
// ends cleanly either way.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/range_coder.h"
#include "platform/headless/headless_backend.h"
#include "platform/replay/playback_backend.h"
#include "platform/replay/replay_file.h"

namespace {

#define FUZZ_CHECK(condition)                                                                        \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            std::fprintf(stderr, "fuzz_replay: check failed: %s (line %d)\n", #condition, __LINE__); \
            std::abort();                                                                            \
        }                                                                                            \
    } while (false)

uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 1u) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> WithHeader(const uint8_t* body, size_t size) {
    static const char kMagic[] = "VANTORA3 REPLAY\r\n\x1a\n";
    std::vector<uint8_t> file(kMagic, kMagic + sizeof kMagic - 1);
    const std::vector<uint8_t> coded = RangeCoder::Encode(body, size);
    const uint32_t fields[] = {platform::ReplayFile::kVersion | (platform::ReplayFile::kFramesPerCheck << 16),
                               static_cast<uint32_t>(size), Crc32(body, size), static_cast<uint32_t>(coded.size())};
    for (uint32_t v : fields) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    file.insert(file.end(), coded.begin(), coded.end());
    return file;
}

// The input codes to what decodes to the input; the rest, as a coding of
// a length its first two bytes give, decodes to that length or fails, empty.
void CheckCoder(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> coded = RangeCoder::Encode(data, size);
    std::vector<uint8_t> decoded;
    FUZZ_CHECK(RangeCoder::Decode(coded.data(), coded.size(), size, &decoded));
    FUZZ_CHECK(decoded == std::vector<uint8_t>(data, data + size));
    if (size < 2) return;
    // Up to 4095 bytes, so that each input stays quick.
    const size_t claim = data[0] | static_cast<size_t>(data[1] & 0x0Fu) << 8;
    if (RangeCoder::Decode(data + 2, size - 2, claim, &decoded)) {
        FUZZ_CHECK(decoded.size() == claim);
    } else {
        FUZZ_CHECK(decoded.empty());
    }
}

// Asks the player exactly what the file holds, for a bounded number of calls.
void PlayThrough(const platform::ReplayFile& replay) {
    auto screen = std::make_shared<platform::HeadlessBackend>();
    auto player = std::make_shared<platform::PlaybackBackend>(screen, replay, nullptr);
    std::vector<platform::NativeEvent> events;
    int budget = 20000;
    uint64_t frame = 0;
    for (const platform::ReplayFile::Frames& run : replay.FrameRuns()) {
        for (uint64_t i = 0; i < run.count && budget > 0; ++i) {
            ++frame;
            --budget;  // frames without calls count too
            for (const platform::ReplayCall& call : replay.CallsOf(run)) {
                --budget;
                switch (call.kind) {
                    case platform::ReplayCall::Kind::Pump: player->PumpEvents(&events); break;
                    case platform::ReplayCall::Kind::Wait: player->WaitEvents(&events); break;
                    case platform::ReplayCall::Kind::KeyState: player->QueryKeyState(call.virtualKey); break;
                    case platform::ReplayCall::Kind::Milliseconds: player->Milliseconds(); break;
                    default: player->CounterNanoseconds(); break;
                }
            }
            // The last frame is what came after the last present.
            if (frame < replay.FrameCount()) player->EndFrame();
            events.clear();
        }
        if (budget <= 0) return;
    }
    FUZZ_CHECK(player->PlaybackState() != platform::PlaybackBackend::State::Diverged);
}

void Check(const std::vector<uint8_t>& file) {
    platform::ReplayFile replay;
    std::string error;
    if (!platform::ReplayFile::Decode(file.data(), file.size(), &replay, &error)) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    const std::vector<uint8_t> again = replay.Encode();
    platform::ReplayFile reread;
    FUZZ_CHECK(platform::ReplayFile::Decode(again.data(), again.size(), &reread, &error));
    FUZZ_CHECK(reread.FrameCount() == replay.FrameCount());
    FUZZ_CHECK(reread.Checks().size() == replay.Checks().size());
    FUZZ_CHECK(reread.GameStarts() == replay.GameStarts());
    PlayThrough(replay);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(std::vector<uint8_t>(data, data + size));
    Check(WithHeader(data, size));
    CheckCoder(data, size);
    return 0;
}
