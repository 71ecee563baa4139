// Writing Canvases as one Windows icon file (.ico), the form Windows shows a
// program by: one picture per size, each as the system reads it best.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace artgen {

// Encodes square pictures of 16 to 256 pixels as the bytes of an icon file,
// in the order given: a 256-pixel picture as PNG (which Windows reads at
// that size and keeps small), smaller ones as 32-bit bitmaps with their
// transparency mask (which every Windows reads). Returns false and sets
// *error for a picture of another shape or size.
bool EncodeIco(const std::vector<Canvas>& pictures, std::vector<std::uint8_t>* ico, std::string* error);

}  // namespace artgen
