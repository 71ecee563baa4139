/*
 * Decodes form-style query strings. ParseQuery splits the query on '&' and each piece at its first
 * '='. It runs both halves through PercentDecode with '+' read as a space, and stops at the first
 * escape that does not decode.
 */
#include "server/url_query.h"

#include <sstream>

namespace server {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool PercentDecode(const std::string& text, bool plusIsSpace, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+' && plusIsSpace) {
            *out += ' ';
        } else if (text[i] == '%') {
            // A '%' needs two characters after it: "%41" decodes, while "%4" at the end fails
            // instead of reading past the text.
            if (i + 2 >= text.size()) return false;
            const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0) return false;
            *out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            *out += text[i];
        }
    }
    return true;
}

bool ParseQuery(const std::string& query, std::map<std::string, std::string>* pairs) {
    std::istringstream in(query);
    for (std::string pair; std::getline(in, pair, '&');) {
        // Empty pieces, as in "a=1&&b=2" or after a trailing '&', are skipped.
        if (pair.empty()) continue;
        const size_t equals = pair.find('=');
        std::string name, value;
        // *pairs is not cleared, and pairs decoded before a failing one stay in it.
        if (!PercentDecode(pair.substr(0, equals), true, &name)) return false;
        // A piece with no '=' gets an empty value, so "x" and "x=" both store x with an empty
        // value.
        if (equals != std::string::npos && !PercentDecode(pair.substr(equals + 1), true, &value)) return false;
        pairs->emplace(std::move(name), std::move(value));
    }
    return true;
}

}  // namespace server
