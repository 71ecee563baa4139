// The child process that checks one replay for the server: the server
// starts its own program again with kVerifyChildOption FILE, under limits
// (Verifier); the child plays the file with the headless game (the game's
// globals serve one run, so one file per process) and prints one line of
// JSON: {"verified":true,"score":S,"level":L,"seconds":T,"frames":F} or
// {"verified":false,"reason":"..."}. No line, or a crash, is the
// checker's failure, never the player's.
#pragma once

#include <string>

namespace server {

inline constexpr const char* kVerifyChildOption = "--verify-child";

// Checks the file at path as the child; the process's exit code. Runs in
// the folder of the program itself (the game's bin folder, beside its art).
int RunVerifyChild(const std::string& path);

// The line the child prints, read back: false when it is not one (then the
// check failed for our own reasons).
struct ChildAnswer {
    bool verified = false;
    int score = 0;
    int level = 0;
    double seconds = 0;
    std::string reason;
};
bool ReadChildLine(const std::string& line, ChildAnswer* answer);

}  // namespace server
