// Where the replays kept for the tests lie (tests/replay/kept/, the folder
// the build names V3_KEPT_REPLAYS): one per version of the game's rules and
// of the file's format, each with the log it plays to.
#pragma once

#include <cstdint>
#include <string>

#include "app/rules_version.h"
#include "replay/replay_file.h"

namespace kept {

// The kept file of these rules in format (the newest by default), ending
// in extension (".v3replay" or ".log").
inline std::string Path(const char* extension, uint16_t format = replay::kFormatVersion) {
    return std::string(V3_KEPT_REPLAYS) + "/rules-" + std::to_string(kRulesVersion) + "-format-" +
           std::to_string(format) + extension;
}

}  // namespace kept
