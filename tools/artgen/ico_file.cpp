#include "ico_file.h"

#include "png_file.h"

namespace artgen {

namespace {

constexpr int kPngFrom = 256;
constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kBitmapHeaderSize = 40;

void Put16(std::vector<std::uint8_t>* out, std::uint32_t value) {
  out->push_back(static_cast<std::uint8_t>(value));
  out->push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>* out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A bitmap as an icon holds it: the header (whose height counts the colour
// rows and the mask rows together), the BGRA rows bottom-up, then the mask,
// one bit per pixel (set where the picture is transparent), each row padded
// to 32 bits, bottom-up as well.
std::vector<std::uint8_t> IconBitmap(const Canvas& picture) {
  const int size = picture.Width();
  const std::vector<std::uint8_t> rgba = picture.ToRgba8();
  const std::size_t maskRow = static_cast<std::size_t>((size + 31) / 32) * 4;
  const std::size_t colourBytes = static_cast<std::size_t>(size) * size * 4;
  std::vector<std::uint8_t> out;
  Put32(&out, kBitmapHeaderSize);
  Put32(&out, static_cast<std::uint32_t>(size));
  Put32(&out, static_cast<std::uint32_t>(2 * size));
  Put16(&out, 1);   // planes
  Put16(&out, 32);  // bits per pixel
  Put32(&out, 0);   // uncompressed
  Put32(&out, static_cast<std::uint32_t>(colourBytes + maskRow * size));
  for (int i = 0; i < 4; ++i) Put32(&out, 0);  // resolution and palette: none
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(maskRow, 0);
    for (int x = 0; x < size; ++x) {
      if (rgba[(static_cast<std::size_t>(y) * size + x) * 4 + 3] == 0) {
        row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace

bool EncodeIco(const std::vector<Canvas>& pictures, std::vector<std::uint8_t>* ico, std::string* error) {
  std::vector<std::vector<std::uint8_t>> images;
  for (const Canvas& picture : pictures) {
    const int size = picture.Width();
    if (picture.Height() != size || size < 16 || size > kPngFrom) {
      *error = "an icon picture is square, 16 to 256 pixels, not " + std::to_string(picture.Width()) + "x" +
               std::to_string(picture.Height());
      return false;
    }
    images.emplace_back();
    if (size >= kPngFrom) {
      if (!EncodePng(picture, false, &images.back(), error)) return false;
    } else {
      images.back() = IconBitmap(picture);
    }
  }
  ico->clear();
  Put16(ico, 0);  // reserved
  Put16(ico, 1);  // an icon, not a cursor
  Put16(ico, static_cast<std::uint32_t>(images.size()));
  std::size_t offset = kDirectorySize + kEntrySize * images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    // 256 does not fit the size bytes: 0 stands for it.
    const auto size = static_cast<std::uint8_t>(pictures[i].Width() % 256);
    ico->insert(ico->end(), {size, size, 0, 0});  // width, height, no palette, reserved
    Put16(ico, 1);                                // planes
    Put16(ico, 32);                               // bits per pixel
    Put32(ico, static_cast<std::uint32_t>(images[i].size()));
    Put32(ico, static_cast<std::uint32_t>(offset));
    offset += images[i].size();
  }
  for (const std::vector<std::uint8_t>& image : images) ico->insert(ico->end(), image.begin(), image.end());
  return true;
}

}  // namespace artgen
