// The native build's side of the Windows build's tests: writes what the
// desktop's decoder (libpng) and the desktop's game make, for the Windows
// build to match (the layout is in reference_files.h): the texels of every
// image of the art; PNG files of every kind the format has, written by
// libpng, and their texels; the golden play's record.
//
//   windows_reference_writer OUT_DIR
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/log.h"
#include "golden_play.h"
#include "reference_files.h"
#include "run_directory.h"
#include "temp_directory.h"

namespace {

namespace fs = std::filesystem;

bool WriteBytes(const fs::path& path, const void* data, size_t size) {
    fs::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// Decodes the PNG at png and writes its texels to out.
bool WriteTexels(const fs::path& png, const fs::path& out) {
    UINT width = 0, height = 0;
    std::vector<uint32_t> texels;
    if (!reference::DecodeImage(png.string(), &width, &height, &texels)) {
        std::fprintf(stderr, "windows_reference_writer: %s does not decode\n", png.string().c_str());
        return false;
    }
    return WriteBytes(out, texels.data(), texels.size() * 4);
}

// One kind of PNG file: its colour type and depth, interlacing, a tRNS chunk
// (a palette's alphas, or a grey or RGB colour made transparent), and a
// gamma or sRGB chunk, which the desktop does not apply.
struct Kind {
    const char* name;
    int colourType;
    int depth;
    bool interlaced = false;
    bool transparency = false;
    int gamma = 0;  // gAMA in 1/100000, 0 for none
    bool srgb = false;
    int width = 13;
    int height = 7;
    int paletteEntries = 0;  // a PLTE this short, which indices run past; 0: one for every index
};

const Kind kKinds[] = {
    {"grey1", PNG_COLOR_TYPE_GRAY, 1},
    {"grey2", PNG_COLOR_TYPE_GRAY, 2},
    {"grey4", PNG_COLOR_TYPE_GRAY, 4},
    {"grey8", PNG_COLOR_TYPE_GRAY, 8},
    {"grey16", PNG_COLOR_TYPE_GRAY, 16},
    {"grey2_key", PNG_COLOR_TYPE_GRAY, 2, false, true},
    {"grey8_key", PNG_COLOR_TYPE_GRAY, 8, false, true},
    {"grey16_key", PNG_COLOR_TYPE_GRAY, 16, false, true},
    {"grey_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {"grey_alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
    {"rgb8", PNG_COLOR_TYPE_RGB, 8},
    {"rgb16", PNG_COLOR_TYPE_RGB, 16},
    {"rgb8_key", PNG_COLOR_TYPE_RGB, 8, false, true},
    {"rgb16_key", PNG_COLOR_TYPE_RGB, 16, false, true},
    {"rgba8", PNG_COLOR_TYPE_RGBA, 8},
    {"rgba16", PNG_COLOR_TYPE_RGBA, 16},
    {"palette1", PNG_COLOR_TYPE_PALETTE, 1, false, true},
    {"palette2", PNG_COLOR_TYPE_PALETTE, 2, false, true},
    {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false, true},
    {"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, true},
    {"palette8_opaque", PNG_COLOR_TYPE_PALETTE, 8},
    // Indices past the palette's end are opaque black.
    {"palette4_short", PNG_COLOR_TYPE_PALETTE, 4, false, true, 0, false, 13, 7, 5},
    {"palette8_short_opaque", PNG_COLOR_TYPE_PALETTE, 8, false, false, 0, false, 13, 7, 40},
    {"grey1_interlaced", PNG_COLOR_TYPE_GRAY, 1, true, false, 0, false, 33, 17},
    {"palette4_interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, true, 0, false, 33, 17},
    {"rgb16_interlaced", PNG_COLOR_TYPE_RGB, 16, true, false, 0, false, 33, 17},
    {"rgba8_interlaced", PNG_COLOR_TYPE_RGBA, 8, true, false, 0, false, 33, 17},
    {"rgb8_gamma", PNG_COLOR_TYPE_RGB, 8, false, false, 45455},
    {"rgba8_gamma_linear", PNG_COLOR_TYPE_RGBA, 8, false, false, 100000},
    {"rgba8_srgb", PNG_COLOR_TYPE_RGBA, 8, false, false, 0, true},
};

// A well-mixed 16-bit sample for channel c of pixel (x, y).
uint16_t Sample(int x, int y, int c) {
    uint32_t v =
        static_cast<uint32_t>(x * 73856093) ^ static_cast<uint32_t>(y * 19349663) ^ static_cast<uint32_t>(c * 83492791);
    v ^= v >> 13;
    v *= 0x5BD1E995u;
    v ^= v >> 15;
    return static_cast<uint16_t>(v);
}

// Whether pixel (x, y) takes the transparent colour exactly, or (16-bit
// files) a colour that differs from it only in the low byte.
bool IsKey(int x, int y) { return (x * 7 + y * 3) % 5 == 0; }
bool IsNearKey(int x, int y) { return (x * 7 + y * 3) % 5 == 1; }
constexpr uint16_t kKey[3] = {0x8080, 0x4141, 0xC3C3};

// Writes one kind of PNG with libpng.
bool WritePng(const fs::path& path, const Kind& kind) {
    const int channels = kind.colourType == PNG_COLOR_TYPE_GRAY         ? 1
                         : kind.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                         : kind.colourType == PNG_COLOR_TYPE_RGB        ? 3
                         : kind.colourType == PNG_COLOR_TYPE_RGBA       ? 4
                                                                        : 1;
    const int maxValue = (1 << kind.depth) - 1;
    const size_t rowBytes = (static_cast<size_t>(kind.width) * channels * kind.depth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(kind.height, std::vector<png_byte>(rowBytes, 0));
    for (int y = 0; y < kind.height; ++y) {
        for (int x = 0; x < kind.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                uint32_t value = 0;
                const bool keyed = kind.transparency && kind.colourType != PNG_COLOR_TYPE_PALETTE;
                if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
                    value = Sample(x, y, 0) % (maxValue + 1);
                } else if (keyed && IsKey(x, y)) {
                    value = kKey[c] >> (16 - kind.depth);
                } else if (keyed && kind.depth == 16 && IsNearKey(x, y)) {
                    value = kKey[c] ^ 0x0001;
                } else {
                    value = Sample(x, y, c) >> (16 - kind.depth);
                }
                const size_t bit = (static_cast<size_t>(x) * channels + c) * kind.depth;
                png_byte* row = rows[y].data();
                if (kind.depth == 16) {
                    row[bit / 8] = static_cast<png_byte>(value >> 8);
                    row[bit / 8 + 1] = static_cast<png_byte>(value);
                } else {
                    row[bit / 8] |= static_cast<png_byte>(value << (8 - kind.depth - bit % 8));
                }
            }
        }
    }

    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, kind.width, kind.height, kind.depth, kind.colourType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
        const int entries = kind.paletteEntries != 0 ? kind.paletteEntries : maxValue + 1;
        // libpng refuses to write an index past the palette unless told not to check.
        if (kind.paletteEntries != 0) png_set_check_for_invalid_index(png, 0);
        std::vector<png_color> palette(entries);
        std::vector<png_byte> alphas(entries);
        for (int i = 0; i < entries; ++i) {
            palette[i] = {static_cast<png_byte>(Sample(i, 100, 0) >> 8), static_cast<png_byte>(Sample(i, 100, 1) >> 8),
                          static_cast<png_byte>(Sample(i, 100, 2) >> 8)};
            alphas[i] = static_cast<png_byte>(i % 3 == 0 ? 0 : i % 3 == 1 ? 128 : 255);
        }
        png_set_PLTE(png, info, palette.data(), entries);
        // Alphas for the first half of the palette only: the rest is opaque.
        if (kind.transparency) png_set_tRNS(png, info, alphas.data(), (entries + 1) / 2, nullptr);
    } else if (kind.transparency) {
        png_color_16 key{};
        key.gray = static_cast<png_uint_16>(kKey[0] >> (16 - kind.depth));
        key.red = static_cast<png_uint_16>(kKey[0] >> (16 - kind.depth));
        key.green = static_cast<png_uint_16>(kKey[1] >> (16 - kind.depth));
        key.blue = static_cast<png_uint_16>(kKey[2] >> (16 - kind.depth));
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    if (kind.gamma != 0) png_set_gAMA_fixed(png, info, kind.gamma);
    if (kind.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// Plays the golden play in a run directory of its own and writes its
// record and log lines to out.
bool WritePlay(const fs::path& out) {
    const std::string root = tempdir::Make("vantora3-golden");
    if (root.empty()) return false;
    rundir::Make(root);
    const fs::path previous = fs::current_path();
    fs::current_path(root + "/bin");
    auto backend = platform::InstallHeadlessBackend();
    std::vector<std::string> record = golden::Play(*backend);
    // The desktop's log ends its lines in a line feed.
    const std::string log = golden::ReadBytes("../log/log.txt");
    for (size_t start = 0, end = 0; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
        record.push_back("log " + log.substr(start, end - start));
    fs::current_path(previous);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    std::string text;
    for (const std::string& line : record) text += line + "\n";
    return WriteBytes(out, text.data(), text.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: windows_reference_writer OUT_DIR\n");
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    fs::remove_all(out);
    bool ok = true;
    const fs::path art = fs::path(V3_RUN_DIR) / V3_ART_FOLDER;
    for (const auto& entry : fs::recursive_directory_iterator(art)) {
        if (entry.path().extension() != ".png") continue;
        const fs::path relative = fs::relative(entry.path(), art);
        ok = WriteTexels(entry.path(), out / reference::kArt / (relative.string() + reference::kTexelsExtension)) && ok;
    }
    for (const Kind& kind : kKinds) {
        const fs::path png = out / reference::kFormats / (std::string(kind.name) + ".png");
        fs::create_directories(png.parent_path());
        if (!WritePng(png, kind)) {
            std::fprintf(stderr, "windows_reference_writer: cannot write %s\n", png.string().c_str());
            ok = false;
            continue;
        }
        ok = WriteTexels(png, out / reference::kFormats / (std::string(kind.name) + reference::kTexelsExtension)) && ok;
    }
    ok = WritePlay(out / reference::kPlay) && ok;
    return ok ? 0 : 1;
}
