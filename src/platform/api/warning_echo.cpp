// Warnings on Linux and in the page: stderr alone says them (the terminal,
// the journal, the browser's console), so the echo has nothing to add.
#include "platform/api/warning.h"

namespace platform {

void EchoWarning(const std::string& /*line*/) {}

}  // namespace platform
