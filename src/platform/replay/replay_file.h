// A replay: every answer the platform gave a game (the native events
// pumped, the key states queried, both clocks), frame by frame from
// start-up, with a check of the game's state every kFramesPerCheck frames.
// One format on every system, little-endian:
//   "VANTORA3 REPLAY\r\n\x1a\n"  a header a person can read (the line ends
//                               catch a transfer that changed them)
//   u16 format version, u16 frames per check, u32 body length, u32 CRC-32
//   of the body, u32 length of the coded body, then the body entropy coded
//   (base/range_coder.h). The body: varint length of the records, the
//   records, then every frame's counter changes in order.
// A frame is its shape (its calls, a counter reading's kind but not its
// change) and its counter changes. The records, of one byte's kind each:
//     'F' a frame of a new shape: varint call count, the calls
//     'D' a frame of a new shape, as changes to the frame before's: 0xF0
//       keeps the next call of that shape, 0xF1 leaves it out, a call's
//       kind begins a new call, 0xF2 ends (the calls not kept are left out)
//     0x80 + i (i < 128): a frame of the i-th most recent of the different
//       shapes (0: the frame before's)
//     'S' u32: the state check after the frames so far
//     'G' a game began after the frames so far
//     'E' the end of the records
// A call is its kind's byte and its value (a key's code and state, a pump's
// events, Milliseconds' change); a counter reading is kind 1, its change
// in nanoseconds, or kind 7, its change in whole steps of a real backend's
// counter (kCounterGrainNanoseconds, system_clock.h); CounterSame has none.
// Each counter change is a signed varint among the counter changes.
// Clocks are kept as differences (the counter's from its previous step, so
// a steady clock costs a zero, and a reading equal to the one before costs
// its kind alone). Steady play alternates between a few shapes (a key's
// repeat, a shot's sound reading the clock once more), each named by a
// byte, and a real clock's changes are -1, 0 or 1 step in a rhythm; the
// coder learns both, which keeps ten minutes of play under 20 KB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/api/backend.h"
#include "platform/replay/replay_clocks.h"

namespace platform {

// One answer of the platform, in the order the game asked.
struct ReplayCall {
    enum class Kind : uint8_t {
        Counter = 1,   // CounterNanoseconds; value: the change of its step
        Milliseconds,  // Milliseconds; value: the change since the previous reading
        KeyState,      // QueryKeyState(virtualKey); value: the answer
        Pump,          // PumpEvents; events: what it gave
        Wait,          // WaitEvents; events: what it gave
        CounterSame,   // CounterNanoseconds, the same reading as the one before
    };
    Kind kind = Kind::Counter;
    int virtualKey = 0;
    int64_t value = 0;
    std::vector<NativeEvent> events;

    bool operator==(const ReplayCall& other) const;
};

class ReplayFile {
public:
    static constexpr uint16_t kVersion = 1;
    static constexpr uint16_t kFramesPerCheck = 60;  // a second at 60 frames a second

    // A frame's calls: everything asked before its present; the last
    // frame: what was asked after the last present.
    using Calls = std::vector<ReplayCall>;
    // The frame DistinctFrames()[frame], `count` times in a row.
    struct Frames {
        size_t frame = 0;
        uint64_t count = 1;
    };
    // A check of the game's state taken after `frame` frames were presented.
    struct Check {
        uint64_t frame = 0;
        uint32_t hash = 0;
    };

    // Adds one frame's calls after the others.
    void AddFrame(std::vector<ReplayCall> calls);
    // Adds a state check after the frames added so far.
    void AddCheck(uint32_t hash);
    // Marks that a game began after the frames added so far.
    void AddGameStart();
    // The frames in order, runs of equal ones together.
    const std::vector<Frames>& FrameRuns() const { return runs_; }
    // The calls of a run's frame.
    const Calls& CallsOf(const Frames& run) const { return distinct_[run.frame]; }
    // The state checks in order.
    const std::vector<Check>& Checks() const { return checks_; }
    // The frame counts at which games began, in order.
    const std::vector<uint64_t>& GameStarts() const { return gameStarts_; }
    // How many frames there are.
    uint64_t FrameCount() const { return frameCount_; }
    // The file's bytes.
    std::vector<uint8_t> Encode() const;
    // Reads a file's bytes; on failure false, and why in *error (never a
    // crash or a hang on any input).
    static bool Decode(const uint8_t* data, size_t size, ReplayFile* out, std::string* error);

private:
    static constexpr size_t kRecentFrames = 16;

    // Adds a run of the distinct frame `frame`, after the others.
    void AddRun(size_t frame);

    std::vector<Calls> distinct_;  // every different frame once (nearly: see AddFrame)
    std::vector<size_t> recent_;   // the most recent different frames, the latest first
    std::vector<Frames> runs_;
    std::vector<Check> checks_;
    std::vector<uint64_t> gameStarts_;
    uint64_t frameCount_ = 0;
};

// What a replay being written is called until it is whole: its name and this.
constexpr const char* kPartSuffix = ".part";

// Writes a replay to path, whole or not at all (a file of that name stays as
// it was until the new one is whole); false, and why in *error, when it
// cannot.
bool WriteReplayFile(const std::string& path, const ReplayFile& replay, std::string* error);
// Reads a replay from path; false, and a message naming the file in *error,
// when it cannot or the file is not a whole replay this game can read.
bool ReadReplayFile(const std::string& path, ReplayFile* out, std::string* error);

}  // namespace platform
