// A player's name as the table shows it: 1 to 16 characters of UTF-8 after
// the spaces around it are trimmed, with nothing a reader cannot see or
// that changes how the text around it shows (control and format
// characters, invisible fillers, private use). Unicode's tables are not
// linked: the refused code points are listed here, by block.
#pragma once

#include <string>

namespace server {

constexpr int kMaxNameCharacters = 16;

// The name raw makes into *name; false and why in *error (a sentence).
bool CleanName(const std::string& raw, std::string* name, std::string* error);

}  // namespace server
