// The most memory this process has held so far, for tests that check a
// step costs no more than it should.
#pragma once

#include <cstdint>

// The peak resident set (the peak working set on Windows), in KiB.
int64_t PeakMemoryKilobytes();
