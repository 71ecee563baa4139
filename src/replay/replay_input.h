// One input a game was given, as a replay keeps it: a message its loop
// took, a frame its loop ran because no message was waiting, a key state it
// read, a clock reading, or a check of its state kept beside them.
#pragma once

#include <cstdint>

namespace replay {

struct Input {
    enum class Kind : uint8_t {
        Frame,         // the loop found no message and ran a frame
        Message,       // the loop took a message: message, wParam, value = lParam
        KeyState,      // GetAsyncKeyState(key): value = the answer
        Counter,       // QueryPerformanceCounter: value = the reading in nanoseconds
        Milliseconds,  // timeGetTime: value = the reading
        Check,         // the game's state hash (value), taken before the Frame that follows
    };
    Kind kind = Kind::Frame;
    uint32_t message = 0;  // Message: the message; KeyState: the virtual key
    uint64_t wParam = 0;   // Message: its wParam
    int64_t value = 0;

    bool operator==(const Input&) const = default;
};

}  // namespace replay
