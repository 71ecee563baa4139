// Writing a Canvas as a PNG file with libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace artgen {

// Encodes canvas as PNG bytes into *png: 8-bit RGBA, or 8-bit RGB when opaque
// is true. Returns true on success; on failure returns false and puts the
// reason into *error.
bool EncodePng(const Canvas& canvas, bool opaque, std::vector<std::uint8_t>* png, std::string* error);

// Writes canvas to path as EncodePng encodes it. Returns true on success; on
// failure returns false and puts the reason into *error. The caller creates
// the directory.
bool WritePng(const std::string& path, const Canvas& canvas, bool opaque, std::string* error);

// Writes bytes to path, replacing the file. Returns false and sets *error on
// failure.
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error);

}  // namespace artgen
