// Fuzzes the replay reader: the input as a whole file, and the input as the
// plain bytes of a file's one chunk of inputs, with a right header,
// beginning and check sum (so that the inputs' coding itself is reached,
// not only the sum). Whatever the reader takes plays through the player to
// its end when asked exactly what it holds, without going apart. And the
// entropy coder: the input codes and decodes to itself, in one coding and
// in two with one context, and decoding the input as a coding ends cleanly
// either way.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/range_coder.h"
#include "platform/replay/game_player.h"
#include "replay/replay_file.h"

namespace {

#define FUZZ_CHECK(condition)                                                                        \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            std::fprintf(stderr, "fuzz_replay: check failed: %s (line %d)\n", #condition, __LINE__); \
            std::abort();                                                                            \
        }                                                                                            \
    } while (false)

constexpr uint32_t kRules = 1;

std::vector<uint8_t> WithHeader(const uint8_t* plain, size_t size) {
    std::vector<uint8_t> file = replay::FileHeader(kRules);
    const std::vector<uint8_t> begins = replay::BeginningChunk(replay::Beginning{1, 2, {3}});
    file.insert(file.end(), begins.begin(), begins.end());
    RangeCoder::Context context;
    const std::vector<uint8_t> inputs = replay::InputsChunk(std::vector<uint8_t>(plain, plain + size), 0, context);
    file.insert(file.end(), inputs.begin(), inputs.end());
    const std::vector<uint8_t> end = replay::EndChunk(replay::kEnded);
    file.insert(file.end(), end.begin(), end.end());
    return file;
}

// The input codes to what decodes to the input, alone and as two codings
// with one context; the rest, as a coding of a length its first two bytes
// give, decodes to that length or fails, empty.
void CheckCoder(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> coded = RangeCoder::Encode(data, size);
    std::vector<uint8_t> decoded;
    FUZZ_CHECK(RangeCoder::Decode(coded.data(), coded.size(), size, &decoded));
    FUZZ_CHECK(decoded == std::vector<uint8_t>(data, data + size));
    const size_t half = size / 2;
    RangeCoder::Context encoding, decoding;
    const std::vector<uint8_t> first = RangeCoder::Encode(data, half, &encoding);
    const std::vector<uint8_t> second = RangeCoder::Encode(data + half, size - half, &encoding);
    FUZZ_CHECK(RangeCoder::Decode(first.data(), first.size(), half, &decoded, &decoding));
    FUZZ_CHECK(decoded == std::vector<uint8_t>(data, data + half));
    FUZZ_CHECK(RangeCoder::Decode(second.data(), second.size(), size - half, &decoded, &decoding));
    FUZZ_CHECK(decoded == std::vector<uint8_t>(data + half, data + size));
    if (size < 2) return;
    // Up to 4095 bytes, so that each input stays quick.
    const size_t claim = data[0] | static_cast<size_t>(data[1] & 0x0Fu) << 8;
    if (RangeCoder::Decode(data + 2, size - 2, claim, &decoded)) {
        FUZZ_CHECK(decoded.size() == claim);
    } else {
        FUZZ_CHECK(decoded.empty());
    }
}

// Asks the player exactly what the file holds, for a bounded number of inputs.
void PlayThrough(const replay::File& file) {
    std::vector<replay::Input> inputs;
    {
        replay::InputStream stream(file);
        for (replay::Input input; inputs.size() < 20000 && stream.Next(&input);) inputs.push_back(input);
    }
    // A recording begins with the message that started its game, and its
    // checks come before the loop's next message or frame; a file that
    // does not is read, but no game asks what it holds.
    using Kind = replay::Input::Kind;
    auto loop = [](const replay::Input& input) { return input.kind == Kind::Frame || input.kind == Kind::Message; };
    if (inputs.empty() || !loop(inputs[0])) return;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i].kind == Kind::Check && (i + 1 == inputs.size() || !loop(inputs[i + 1]))) {
            inputs.resize(i);
            break;
        }
    }
    platform::GamePlayer player(
        file, platform::PlayedGame{[](const std::vector<uint8_t>&) { return true; }, nullptr, nullptr});
    MSG msg{};
    for (const replay::Input& input : inputs) {
        switch (input.kind) {
            case Kind::Frame:
            case Kind::Message: player.LoopMessage(false, &msg, nullptr); break;
            case Kind::KeyState: player.KeyState(static_cast<int>(input.message), 0); break;
            case Kind::Counter: player.Counter(0); break;
            case Kind::Milliseconds: player.Milliseconds(0); break;
            case Kind::Check: break;  // taken with the loop's turn after it
        }
    }
    FUZZ_CHECK(player.PlaybackState() != platform::GamePlayer::State::Diverged);
}

void Check(const std::vector<uint8_t>& bytes) {
    replay::File file;
    std::string error;
    if (!replay::File::Read(bytes.data(), bytes.size(), kRules, &file, &error)) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    PlayThrough(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(std::vector<uint8_t>(data, data + size));
    Check(WithHeader(data, size));
    CheckCoder(data, size);
    return 0;
}
