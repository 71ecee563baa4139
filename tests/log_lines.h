// The log file as lines. The log is a text file: each line ends in the
// system's line end (kTextLineEnd, CR LF on Windows), which is no part of
// the line. A bare line feed on Windows stays inside its line, so a log
// written in binary mode there never matches.
#pragma once

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/open_flags.h"

namespace loglines {

// The whole file at path ("" when it cannot be read).
inline std::string ReadFile(const std::string& path) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return text;
    char buffer[4096];
    for (size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    std::fclose(file);
    return text;
}

// The lines of a log's text; an unended last line is left out.
inline std::vector<std::string> Split(const std::string& text) {
    const std::string end = kTextLineEnd;
    std::vector<std::string> lines;
    for (size_t start = 0, found = 0; (found = text.find(end, start)) != std::string::npos;
         start = found + end.size()) {
        lines.push_back(text.substr(start, found - start));
    }
    return lines;
}

// The lines of the log file at path.
inline std::vector<std::string> Read(const std::string& path) { return Split(ReadFile(path)); }

// The text of a log of these lines.
inline std::string Text(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + kTextLineEnd;
    return text;
}

// The lines of the n-th game (from 0): from its reset on, up to the end of
// the last whole frame (a replay holds its game only, so that is what
// watching it and playing it share).
inline std::vector<std::string> GameLines(const std::vector<std::string>& lines, int n = 0) {
    auto from = lines.begin();
    for (int i = 0; i <= n && from != lines.end(); ++i) {
        if (i > 0) ++from;
        from = std::find(from, lines.end(),
                         "Spiel zur\xFC"
                         "ckgesetzt");
    }
    std::vector<std::string> game(from, lines.end());
    const auto last = std::find(game.rbegin(), game.rend(), "Scene ended");
    game.erase(last.base(), game.end());
    return game;
}

}  // namespace loglines
