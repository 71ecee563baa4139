// A request target's query, read as a form would send it: name=value pairs
// joined by '&', percent-encoded, '+' a space. (The HTTP message itself is
// Boost.Beast's to read; this is only the target's last part.)
#pragma once

#include <map>
#include <string>

namespace server {

// Decodes %XX escapes (and '+' as a space where plusIsSpace) of text into
// *out; false at a malformed escape.
bool PercentDecode(const std::string& text, bool plusIsSpace, std::string* out);

// The query's pairs (the first of a repeated name kept); false when one
// does not decode.
bool ParseQuery(const std::string& query, std::map<std::string, std::string>* pairs);

}  // namespace server
