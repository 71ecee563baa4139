#include "server/player_name.h"

#include <cstdint>
#include <vector>

namespace server {

namespace {

// The next code point of text at *at, strictly decoded (no overlong forms,
// surrogates or values past U+10FFFF); false at bytes that are no UTF-8.
bool NextCodePoint(const std::string& text, size_t* at, uint32_t* code) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t first = byte(*at);
    int more = 0;
    uint32_t min = 0;
    if (first < 0x80) {
        *code = first;
        ++*at;
        return true;
    }
    if ((first & 0xE0) == 0xC0) {
        more = 1, min = 0x80, *code = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        more = 2, min = 0x800, *code = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        more = 3, min = 0x10000, *code = first & 0x07;
    } else {
        return false;
    }
    if (*at + static_cast<size_t>(more) >= text.size()) return false;
    for (int i = 1; i <= more; ++i) {
        const uint8_t next = byte(*at + static_cast<size_t>(i));
        if ((next & 0xC0) != 0x80) return false;
        *code = (*code << 6) | (next & 0x3F);
    }
    if (*code < min || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) return false;
    *at += static_cast<size_t>(more) + 1;
    return true;
}

// Spaces of every kind: trimmed at the ends; inside, only the plain space is kept.
bool IsSpace(uint32_t c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// What a reader cannot see or what rearranges the text around it.
bool IsHidden(uint32_t c) {
    struct Range {
        uint32_t first, last;
    };
    static const Range kHidden[] = {
        {0x0000, 0x001F},    {0x007F, 0x009F},  // control characters
        {0x00AD, 0x00AD},                       // soft hyphen
        {0x034F, 0x034F},                       // combining grapheme joiner
        {0x061C, 0x061C},    {0x0600, 0x0605},  // Arabic letter mark, number signs
        {0x06DD, 0x06DD},    {0x070F, 0x070F},   {0x08E2, 0x08E2},
        {0x115F, 0x1160},    {0x3164, 0x3164},                        // Hangul fillers
        {0xFFA0, 0xFFA0},    {0x17B4, 0x17B5},                        // Khmer inherent vowels
        {0x180B, 0x180F},                                             // Mongolian selectors and vowel separator
        {0x200B, 0x200F},                                             // zero widths, direction marks
        {0x202A, 0x202E},                                             // direction embeddings and overrides
        {0x2060, 0x206F},                                             // word joiner, invisible operators, isolates
        {0x2800, 0x2800},                                             // blank Braille pattern
        {0xE000, 0xF8FF},                                             // private use
        {0xFDD0, 0xFDEF},                                             // noncharacters
        {0xFE00, 0xFE0F},                                             // variation selectors
        {0xFEFF, 0xFEFF},                                             // byte order mark
        {0xFFF0, 0xFFFB},                                             // specials, interlinear annotation
        {0x110BD, 0x110BD},  {0x110CD, 0x110CD}, {0x13430, 0x1343F},  // Egyptian format controls
        {0x1BCA0, 0x1BCA3},                                           // shorthand format controls
        {0x1D173, 0x1D17A},                                           // musical format controls
        {0xE0000, 0xE0FFF},                                           // tags, variation selectors supplement
        {0xF0000, 0x10FFFF},                                          // private use planes
    };
    if ((c & 0xFFFE) == 0xFFFE) return true;  // the noncharacters at each plane's end
    for (const Range& range : kHidden)
        if (c >= range.first && c <= range.last) return true;
    return false;
}

}  // namespace

bool CleanName(const std::string& raw, std::string* name, std::string* error) {
    struct Piece {
        uint32_t code;
        size_t begin, end;  // its bytes in raw
    };
    std::vector<Piece> pieces;
    for (size_t at = 0; at < raw.size();) {
        const size_t begin = at;
        uint32_t code = 0;
        if (!NextCodePoint(raw, &at, &code)) {
            *error = "The name is not readable text (it must be UTF-8).";
            return false;
        }
        pieces.push_back({code, begin, at});
    }
    size_t first = 0, last = pieces.size();
    while (first < last && IsSpace(pieces[first].code)) ++first;
    while (last > first && IsSpace(pieces[last - 1].code)) --last;
    if (first == last) {
        *error = "A name is needed: 1 to " + std::to_string(kMaxNameCharacters) + " characters.";
        return false;
    }
    if (last - first > static_cast<size_t>(kMaxNameCharacters)) {
        *error = "The name is too long: at most " + std::to_string(kMaxNameCharacters) + " characters.";
        return false;
    }
    for (size_t i = first; i < last; ++i) {
        const uint32_t c = pieces[i].code;
        if (IsHidden(c) || (c != 0x20 && IsSpace(c))) {
            *error =
                "The name holds a character that cannot be seen or that changes the text around it; "
                "only printable characters and plain spaces are taken.";
            return false;
        }
    }
    *name = raw.substr(pieces[first].begin, pieces[last - 1].end - pieces[first].begin);
    return true;
}

}  // namespace server
