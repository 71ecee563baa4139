// The sprite drawer's WebAssembly SIMD loops: four pixels at a time, with
// the arithmetic of the AVX2 loops (the filter's sums, the colour and the
// blend as 15-bit fixed-point fractions), so that the page draws the
// desktop's pixels. Compiled only into the web build made with -msimd128;
// the page loads that build where the browser validates SIMD, the build
// without it elsewhere (web/main.js).
#include <wasm_simd128.h>

#include <algorithm>

#include "graphics/sprite_drawer_kernels.h"

namespace gfx::kernels {

namespace {

inline v128_t Load(const uint32_t* p) { return wasm_v128_load(p); }
inline void Store(uint32_t* p, v128_t v) { wasm_v128_store(p, v); }

// x * c / 255 for a 16-bit lane x from 0 to 255 and the colour channel c
// in the form FixedOf255 gives it: c / 255 in 15-bit fixed point (128c +
// c/2 stays below 32768 and is within 1/32768 of c * 32768 / 255), so one
// rounding multiply gives the rounded quotient.
inline v128_t FixedOf255(v128_t c) { return wasm_i16x8_add(wasm_i16x8_shl(c, 7), wasm_u16x8_shr(c, 1)); }

// round(x / 255) in each 16-bit lane, for 0 <= x <= 65025 (the scalar
// loop's Div255).
inline v128_t Div255(v128_t x) {
    x = wasm_i16x8_add(x, wasm_i16x8_splat(128));
    return wasm_u16x8_shr(wasm_i16x8_add(x, wasm_u16x8_shr(x, 8)), 8);
}

// The row's constants, set up once.
struct RowSetup {
    v128_t w00, w10, w01, w11, bias, color, alphaMask, alphaLanes;

    explicit RowSetup(const BlendRow& row)
        : w00(wasm_i16x8_splat(static_cast<int16_t>(row.w00))),
          w10(wasm_i16x8_splat(static_cast<int16_t>(row.w10))),
          w01(wasm_i16x8_splat(static_cast<int16_t>(row.w01))),
          w11(wasm_i16x8_splat(static_cast<int16_t>(row.w11))),
          bias(wasm_i16x8_splat(128)),
          color(FixedOf255(wasm_u16x8_extend_low_u8x16(wasm_i32x4_splat(static_cast<int32_t>(row.color))))),
          alphaMask(wasm_i32x4_splat(static_cast<int32_t>(0xFF000000u))),
          alphaLanes(wasm_i64x2_splat(static_cast<int64_t>(0xFFFF000000000000ull))) {}
};

// Four pixels from their four texels each (a, b upper row left and right,
// c, d lower row), filtered and modulated into 16-bit channels b g r a:
// pixels 0, 1 in *lo and 2, 3 in *hi. filtered = (sum w*t + 128) / 256,
// which stays inside 16 bits because the weights add up to 256: the very
// value of the AVX2 loop's signed multiply-adds. Whole means the weights
// are (256, 0, 0, 0): the texels are used as they are. Modulate multiplies
// by the colour (not needed for white).
template <bool Whole, bool Modulate>
inline void FilterFour(const RowSetup& s, v128_t a, v128_t b, v128_t c, v128_t d, v128_t* lo, v128_t* hi) {
    if (Whole) {
        *lo = wasm_u16x8_extend_low_u8x16(a);
        *hi = wasm_u16x8_extend_high_u8x16(a);
    } else {
        v128_t l = wasm_i16x8_add(wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(a), s.w00),
                                  wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(b), s.w10));
        v128_t h = wasm_i16x8_add(wasm_i16x8_mul(wasm_u16x8_extend_high_u8x16(a), s.w00),
                                  wasm_i16x8_mul(wasm_u16x8_extend_high_u8x16(b), s.w10));
        l = wasm_i16x8_add(l, wasm_i16x8_add(wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(c), s.w01),
                                             wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(d), s.w11)));
        h = wasm_i16x8_add(h, wasm_i16x8_add(wasm_i16x8_mul(wasm_u16x8_extend_high_u8x16(c), s.w01),
                                             wasm_i16x8_mul(wasm_u16x8_extend_high_u8x16(d), s.w11)));
        *lo = wasm_u16x8_shr(wasm_i16x8_add(l, s.bias), 8);
        *hi = wasm_u16x8_shr(wasm_i16x8_add(h, s.bias), 8);
    }
    if (Modulate) {
        *lo = wasm_i16x8_q15mulr_sat(*lo, s.color);
        *hi = wasm_i16x8_q15mulr_sat(*hi, s.color);
    }
}

// True when some of the four filtered pixels has a nonzero alpha. Pixels
// of alpha 0 leave the screen alone.
inline bool Visible(const RowSetup& s, v128_t lo, v128_t hi) {
    return wasm_v128_any_true(wasm_v128_and(wasm_v128_or(lo, hi), s.alphaLanes));
}

// The filtered pixels lo, hi blended over the destination pixels dst; the
// result is opaque. dst + (src - dst) * alpha / 255 per channel, with the
// alpha byte copied into both bytes of every lane of its pixel (257 *
// alpha), halved: the fixed-point alpha / 255 of FixedOf255.
inline v128_t BlendedFour(const RowSetup& s, v128_t lo, v128_t hi, v128_t dst) {
    const v128_t alo =
        wasm_u16x8_shr(wasm_i8x16_shuffle(lo, lo, 6, 6, 6, 6, 6, 6, 6, 6, 14, 14, 14, 14, 14, 14, 14, 14), 1);
    const v128_t ahi =
        wasm_u16x8_shr(wasm_i8x16_shuffle(hi, hi, 6, 6, 6, 6, 6, 6, 6, 6, 14, 14, 14, 14, 14, 14, 14, 14), 1);
    const v128_t dlo = wasm_u16x8_extend_low_u8x16(dst), dhi = wasm_u16x8_extend_high_u8x16(dst);
    const v128_t olo = wasm_i16x8_add(dlo, wasm_i16x8_q15mulr_sat(wasm_i16x8_sub(lo, dlo), alo));
    const v128_t ohi = wasm_i16x8_add(dhi, wasm_i16x8_q15mulr_sat(wasm_i16x8_sub(hi, dhi), ahi));
    return wasm_v128_or(wasm_u8x16_narrow_i16x8(olo, ohi), s.alphaMask);
}

// A row's texels and pixels as plain pointers (kept in locals: the screen
// stores would otherwise make the compiler read the BlendRow again).
struct Span {
    const uint32_t* top;
    const uint32_t* bottom;
    uint32_t* dst;
};

// Eight texels in a row: the even ones (left texels of four pixels at
// scale 1/2) into *even, the odd ones into *odd.
inline void Deinterleave(const uint32_t* p, v128_t* even, v128_t* odd) {
    const v128_t lo = Load(p), hi = Load(p + 4);
    *even = wasm_i32x4_shuffle(lo, hi, 0, 2, 4, 6);
    *odd = wasm_i32x4_shuffle(lo, hi, 1, 3, 5, 7);
}

// The four texel vectors of the four pixels from pixel k on.
template <int Step>
inline void LoadTexels(const Span& p, int k, v128_t* a, v128_t* b, v128_t* c, v128_t* d) {
    const int i = k * Step;
    if (Step == 1) {
        *a = Load(p.top + i);
        *b = Load(p.top + i + 1);
        *c = Load(p.bottom + i);
        *d = Load(p.bottom + i + 1);
    } else {
        Deinterleave(p.top + i, a, b);
        Deinterleave(p.bottom + i, c, d);
    }
}

// Blends the whole vectors of pixels [from, to) (to - from a multiple of 4).
template <bool Whole, int Step, bool Modulate>
inline void BlendSpan(const RowSetup& s, const Span& p, int from, int to) {
    for (int k = from; k < to; k += 4) {
        v128_t a, b, c, d, lo, hi;
        LoadTexels<Step>(p, k, &a, &b, &c, &d);
        // Texels all of alpha 0 filter to alpha 0: skip the filter too.
        if (!wasm_v128_any_true(wasm_v128_and(wasm_v128_or(wasm_v128_or(a, b), wasm_v128_or(c, d)), s.alphaMask)))
            continue;
        FilterFour<Whole, Modulate>(s, a, b, c, d, &lo, &hi);
        // Four pixels that all come out transparent leave the screen alone.
        if (!Visible(s, lo, hi)) continue;
        Store(p.dst + k, BlendedFour(s, lo, hi, Load(p.dst + k)));
    }
}

// Four pixels known to come out opaque: the destination is not read.
template <bool Whole, int Step, bool Modulate>
inline void StoreFour(const RowSetup& s, const Span& p, int k) {
    v128_t a, b, c, d, lo, hi;
    LoadTexels<Step>(p, k, &a, &b, &c, &d);
    FilterFour<Whole, Modulate>(s, a, b, c, d, &lo, &hi);
    Store(p.dst + k, wasm_v128_or(wasm_u8x16_narrow_i16x8(lo, hi), s.alphaMask));
}

// One row (see BlendRow); returns how many leading pixels it drew: all of
// them from four on, none of a shorter row (the caller draws those).
template <bool Whole, int Step, bool Modulate>
int BlendRowImpl(const BlendRow& row) {
    const RowSetup s(row);
    const Span p{row.row0 + row.first, row.row1 + row.first, row.dst};
    const int count = row.count;
    if (count < 4) return 0;
    const int opaqueFirst = row.opaqueFirst, opaqueEnd = row.opaqueEnd;
    if (opaqueEnd - opaqueFirst >= 4) {
        // Blend the parts left and right of the opaque run in whole vectors,
        // letting them reach into the run, then store what they left of it.
        // A blended pixel of the run is the stored one whatever the screen
        // held (its alpha is 255), so the order does not matter and the
        // vectors may overlap.
        const int leftEnd = (opaqueFirst + 3) & ~3;
        BlendSpan<Whole, Step, Modulate>(s, p, 0, leftEnd);
        const int rightFirst = count - ((count - opaqueEnd + 3) & ~3);
        BlendSpan<Whole, Step, Modulate>(s, p, rightFirst, count);
        if (leftEnd >= rightFirst) return count;
        // The stores stay inside the run: the last one ends at rightFirst or,
        // for a gap narrower than a vector, at the run's end.
        const int last = std::max(rightFirst, std::min(leftEnd + 4, opaqueEnd)) - 4;
        for (int k = leftEnd; k < last; k += 4) StoreFour<Whole, Step, Modulate>(s, p, k);
        StoreFour<Whole, Step, Modulate>(s, p, last);
        return count;
    }
    const int n = count & ~3;
    if (n == count) {
        BlendSpan<Whole, Step, Modulate>(s, p, 0, n);
        return count;
    }
    // The last four pixels, overlapping the whole vectors before them:
    // blended from the destination as it is now and stored after those, so
    // the overlapping pixels get the very values the loop gave them.
    v128_t a, b, c, d, lo, hi;
    LoadTexels<Step>(p, count - 4, &a, &b, &c, &d);
    uint32_t* out = p.dst + count - 4;
    FilterFour<Whole, Modulate>(s, a, b, c, d, &lo, &hi);
    const bool draws = Visible(s, lo, hi);
    v128_t result = wasm_i32x4_splat(0);
    if (draws) result = BlendedFour(s, lo, hi, Load(out));
    BlendSpan<Whole, Step, Modulate>(s, p, 0, n);
    if (draws) Store(out, result);
    return count;
}

template <bool Whole, bool Modulate>
int BlendRowStep(const BlendRow& row) {
    return row.step == 1 ? BlendRowImpl<Whole, 1, Modulate>(row) : BlendRowImpl<Whole, 2, Modulate>(row);
}

template <bool Modulate>
int BlendRowWeights(const BlendRow& row) {
    // Weights (256, 0, 0, 0) need no filtering.
    return row.w00 == 256 ? BlendRowStep<true, Modulate>(row) : BlendRowStep<false, Modulate>(row);
}

}  // namespace

int BlendRowSimd128(const BlendRow& row) {
    return row.color == 0xFFFFFFFFu ? BlendRowWeights<false>(row) : BlendRowWeights<true>(row);
}

int CopyRowSimd128(uint32_t* dst, const uint32_t* src, int count, uint32_t color) {
    const v128_t alphaMask = wasm_i32x4_splat(static_cast<int32_t>(0xFF000000u));
    const v128_t m = wasm_u16x8_extend_low_u8x16(wasm_i32x4_splat(static_cast<int32_t>(color)));
    const int n = count & ~3;
    for (int k = 0; k < n; k += 4) {
        const v128_t t = Load(src + k);
        const v128_t lo = Div255(wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(t), m));
        const v128_t hi = Div255(wasm_i16x8_mul(wasm_u16x8_extend_high_u8x16(t), m));
        Store(dst + k, wasm_v128_or(wasm_u8x16_narrow_i16x8(lo, hi), alphaMask));
    }
    return n;
}

}  // namespace gfx::kernels
