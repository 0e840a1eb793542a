#include "fastpack.h"

#include "diffuse.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#define PIXPACK_HAVE_SSE2 1
#endif

namespace pixpack {

namespace {

struct Step {
    uint8_t level;
    uint8_t error;
};

// Filled by the very quantiser and level formula of the diffusion.
struct Table {
    Step five[kMaxValue + 1];
    Step six[kMaxValue + 1];
    Table()
    {
        for (int v = 0; v <= kMaxValue; ++v) {
            const int q5 = quantize5(float(v)), q6 = quantize6(float(v));
            five[v] = {uint8_t(q5), uint8_t(int(float(v) - level5(q5)))};
            six[v] = {uint8_t(q6), uint8_t(int(float(v) - level6(q6)))};
        }
    }
};

const Table kTable;

// Multiply-and-shift forms of v * 31 div 255 (v * 63 div 255), then of the
// level's q * 255 div 31 = q * 2106 div 256 (q * 255 div 63 = 4q + q div 21),
// exact for every v up to kMaxValue: each product errs by far less than the
// smallest gap to the next whole number.
constexpr unsigned kMul5 = 7968, kMul6 = 16192, kLevel5 = 2106, kDiv21 = 3121;

inline unsigned mulHigh(unsigned a, unsigned b) { return (a * b) >> 16; }

inline void putWord(uint8_t* out, unsigned word)
{
    out[0] = uint8_t(word & 0xFF);
    out[1] = uint8_t(word >> 8);
}

} // namespace

LevelAndError tableStep5(int v) { return {kTable.five[v].level, kTable.five[v].error}; }
LevelAndError tableStep6(int v) { return {kTable.six[v].level, kTable.six[v].error}; }

LevelAndError arithmeticStep5(int v)
{
    const unsigned q = std::min(mulHigh(unsigned(v), kMul5), 31u);
    return {int(q), v - int((q * kLevel5) >> 8)};
}

LevelAndError arithmeticStep6(int v)
{
    const unsigned q = std::min(mulHigh(unsigned(v), kMul6), 63u);
    return {int(q), v - int(q * 4 + mulHigh(q, kDiv21))};
}

Lanes fastestLanes()
{
#if PIXPACK_HAVE_SSE2
    return Lanes::Sse2;
#else
    return Lanes::Scalar;
#endif
}

struct DiffusePacker::State {
    const uint8_t* pixels;
    std::size_t rowSize;
    int32_t width, height, pixelSize;
    Lanes lanes;
    int32_t done = 0;   // output rows written so far

    // Scalar: the errors the previous row sends down, three a column, from
    // column -1 to column width.
    std::vector<int32_t> in, out;

    // Vector: per channel, the errors the previous band's last row sends to
    // this band's first row, column by column (zero past the width); the
    // band's pixels and words in step order, eight lanes a step.
    std::vector<int16_t> bandIn;
    std::vector<uint32_t> stage;
    std::vector<uint16_t> words;
    std::vector<int16_t> downs;   // each step's errors for the lane below, per channel

    const uint8_t* fileRow(int32_t outRow) const
    {
        return pixels + rowSize * std::size_t(height - 1 - outRow);
    }

    void scalarRow(const uint8_t* src, uint8_t* dst);
    void scalarRows(uint8_t* dst, int32_t rows);
#if PIXPACK_HAVE_SSE2
    void vectorBand(uint8_t* dst, int32_t rows);
#endif
};

DiffusePacker::DiffusePacker(const uint8_t* pixels, std::size_t rowSize, int32_t width, int32_t height,
                             int pixelSize, Lanes lanes)
    : s_(std::make_unique<State>())
{
    State& s = *s_;
    s.pixels = pixels;
    s.rowSize = rowSize;
    s.width = width;
    s.height = height;
    s.pixelSize = pixelSize;
#if PIXPACK_HAVE_SSE2
    s.lanes = lanes;
#else
    s.lanes = Lanes::Scalar;
#endif
    if (s.lanes == Lanes::Scalar) {
        s.in.assign((std::size_t(width) + 2) * 3, 0);
        s.out.assign((std::size_t(width) + 2) * 3, 0);
    } else {
        const std::size_t steps = std::size_t(width) + 15;
        s.bandIn.assign(3 * (std::size_t(width) + 16), 0);
        s.stage.resize(steps * kBand);
        s.words.resize((steps + kBand) * kBand);   // whole blocks of eight steps
        s.downs.resize(steps * 3 * kBand);
    }
}

DiffusePacker::~DiffusePacker() = default;

void DiffusePacker::State::scalarRow(const uint8_t* src, uint8_t* dst)
{
    const int ps = pixelSize;
    int32_t hb = 0, hg = 0, hr = 0;   // 7 x the left pixel's error
    int32_t* o = out.data();          // cell -1 at o[0..2]
    const int32_t* i = in.data();
    o[0] = o[1] = o[2] = o[3] = o[4] = o[5] = 0;
    for (int32_t x = 0; x < width; ++x, src += ps, dst += 2) {
        const std::size_t c = std::size_t(x) * 3;
        const Step sb = kTable.five[src[0] + ((hb + i[c + 3]) >> 4)];
        const Step sg = kTable.six[src[1] + ((hg + i[c + 4]) >> 4)];
        const Step sr = kTable.five[src[2] + ((hr + i[c + 5]) >> 4)];
        putWord(dst, unsigned(sb.level) * 2048 + unsigned(sg.level) * 32 + sr.level);
        const int32_t eb = sb.error, eg = sg.error, er = sr.error;
        o[c + 6] = eb;
        o[c + 7] = eg;
        o[c + 8] = er;
        o[c + 0] += 3 * eb;
        o[c + 1] += 3 * eg;
        o[c + 2] += 3 * er;
        o[c + 3] += 5 * eb;
        o[c + 4] += 5 * eg;
        o[c + 5] += 5 * er;
        hb = 7 * eb;
        hg = 7 * eg;
        hr = 7 * er;
    }
    in.swap(out);
}

void DiffusePacker::State::scalarRows(uint8_t* dst, int32_t rows)
{
    for (int32_t r = 0; r < rows; ++r, dst += std::size_t(width) * 2)
        scalarRow(fileRow(done + r), dst);
}

#if PIXPACK_HAVE_SSE2

namespace {

// One channel's running values across the steps of a band.
struct Lane {
    __m128i left = _mm_setzero_si128();   // 7 x the error of the pixel before
    __m128i prev = _mm_setzero_si128();   // the error of the step before
    __m128i part = _mm_setzero_si128();   // 5 x the step before + 1 x the one before it
    __m128i down = _mm_setzero_si128();   // errors for the lane below, for its next step
};

// A row's pixels, three bytes in the low bits of a 32-bit value, one every
// kBand values; the top byte marks a pixel inside the picture (0 is left
// for the steps where a lane is outside its row).
constexpr uint32_t kInside = 0xFF000000u;

template <int PixelSize>
void stageRow(const uint8_t* src, int32_t width, uint32_t* at)
{
    const int32_t last = width - 1;   // the file may end right after it
    for (int32_t x = 0; x < last; ++x, src += PixelSize, at += DiffusePacker::kBand) {
        uint32_t pixel;
        std::memcpy(&pixel, src, 4);
        *at = pixel | kInside;
    }
    *at = uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16 | kInside;
}

// Eight vectors of eight 16-bit values: out[r][k] = in[k][r].
inline void transpose(const __m128i* in, __m128i* out)
{
    const __m128i a0 = _mm_unpacklo_epi16(_mm_load_si128(in), _mm_load_si128(in + 1));
    const __m128i a1 = _mm_unpackhi_epi16(_mm_load_si128(in), _mm_load_si128(in + 1));
    const __m128i a2 = _mm_unpacklo_epi16(_mm_load_si128(in + 2), _mm_load_si128(in + 3));
    const __m128i a3 = _mm_unpackhi_epi16(_mm_load_si128(in + 2), _mm_load_si128(in + 3));
    const __m128i a4 = _mm_unpacklo_epi16(_mm_load_si128(in + 4), _mm_load_si128(in + 5));
    const __m128i a5 = _mm_unpackhi_epi16(_mm_load_si128(in + 4), _mm_load_si128(in + 5));
    const __m128i a6 = _mm_unpacklo_epi16(_mm_load_si128(in + 6), _mm_load_si128(in + 7));
    const __m128i a7 = _mm_unpackhi_epi16(_mm_load_si128(in + 6), _mm_load_si128(in + 7));
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    _mm_store_si128(out, _mm_unpacklo_epi64(b0, b4));
    _mm_store_si128(out + 1, _mm_unpackhi_epi64(b0, b4));
    _mm_store_si128(out + 2, _mm_unpacklo_epi64(b1, b5));
    _mm_store_si128(out + 3, _mm_unpackhi_epi64(b1, b5));
    _mm_store_si128(out + 4, _mm_unpacklo_epi64(b2, b6));
    _mm_store_si128(out + 5, _mm_unpackhi_epi64(b2, b6));
    _mm_store_si128(out + 6, _mm_unpacklo_epi64(b3, b7));
    _mm_store_si128(out + 7, _mm_unpackhi_epi64(b3, b7));
}

// One channel of one step: lane r holds column t - 2r of the band's row r.
// The row above (lane r - 1) finished columns up to t - 2r + 1 a step
// earlier, so `down`, moved one lane up, is all this column receives.
template <bool Six>
inline __m128i channelStep(Lane& c, __m128i byte, int16_t fromAbove, __m128i mask, __m128i* down)
{
    __m128i in = _mm_insert_epi16(_mm_slli_si128(c.down, 2), fromAbove, 0);
    const __m128i v = _mm_add_epi16(byte, _mm_srli_epi16(_mm_add_epi16(c.left, in), 4));
    __m128i q, level;
    if (Six) {
        q = _mm_min_epi16(_mm_mulhi_epu16(v, _mm_set1_epi16(int16_t(kMul6))), _mm_set1_epi16(63));
        level = _mm_add_epi16(_mm_slli_epi16(q, 2), _mm_mulhi_epu16(q, _mm_set1_epi16(int16_t(kDiv21))));
    } else {
        q = _mm_min_epi16(_mm_mulhi_epu16(v, _mm_set1_epi16(int16_t(kMul5))), _mm_set1_epi16(31));
        level = _mm_srli_epi16(_mm_mullo_epi16(q, _mm_set1_epi16(int16_t(kLevel5))), 8);
    }
    const __m128i e = _mm_and_si128(_mm_sub_epi16(v, level), mask);
    c.left = _mm_sub_epi16(_mm_slli_epi16(e, 3), e);
    c.down = _mm_add_epi16(c.part, _mm_add_epi16(_mm_add_epi16(e, e), e));
    c.part = _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(e, 2), e), c.prev);
    c.prev = e;
    _mm_store_si128(down, c.down);
    return q;
}

} // namespace

void DiffusePacker::State::vectorBand(uint8_t* dst, int32_t rows)
{
    const int32_t w = width;
    const std::size_t steps = std::size_t(w) + 15;
    const std::size_t cols = std::size_t(w) + 16;

    // Each row's pixels at the step its lane reaches them; zero where the
    // lane is outside its row.
    std::fill(stage.begin(), stage.end(), 0u);
    for (int32_t r = 0; r < rows; ++r) {
        uint32_t* at = stage.data() + std::size_t(2 * r) * kBand + std::size_t(r);
        if (pixelSize == 3)
            stageRow<3>(fileRow(done + r), w, at);
        else
            stageRow<4>(fileRow(done + r), w, at);
    }

    const __m128i byteMask = _mm_set1_epi32(0xFF);
    Lane b, g, r;
    const int16_t* inB = bandIn.data();
    const int16_t* inG = inB + cols;
    const int16_t* inR = inG + cols;
    __m128i* down = reinterpret_cast<__m128i*>(downs.data());
    for (std::size_t t = 0; t < steps; ++t, down += 3) {
        const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(stage.data() + t * kBand));
        const __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i*>(stage.data() + t * kBand + 4));
        const __m128i mask = _mm_packs_epi32(_mm_srai_epi32(lo, 24), _mm_srai_epi32(hi, 24));
        const __m128i blue = _mm_packs_epi32(_mm_and_si128(lo, byteMask), _mm_and_si128(hi, byteMask));
        const __m128i green = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 8), byteMask),
                                              _mm_and_si128(_mm_srli_epi32(hi, 8), byteMask));
        const __m128i red = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 16), byteMask),
                                            _mm_and_si128(_mm_srli_epi32(hi, 16), byteMask));
        const __m128i qb = channelStep<false>(b, blue, inB[t], mask, down);
        const __m128i qg = channelStep<true>(g, green, inG[t], mask, down + 1);
        const __m128i qr = channelStep<false>(r, red, inR[t], mask, down + 2);
        const __m128i word = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(qb, 11), _mm_slli_epi16(qg, 5)), qr);
        _mm_store_si128(reinterpret_cast<__m128i*>(words.data() + t * kBand), word);
    }

    // The band's last row sends column x down at step x + 2 x lastLane + 1,
    // to the next band's first row.
    if (done + rows < height) {
        const std::size_t lastLane = std::size_t(rows) - 1;
        const int16_t* from = downs.data() + (2 * lastLane + 1) * 3 * kBand + lastLane;
        int16_t* out = bandIn.data();
        for (std::size_t x = 0; x < std::size_t(w); ++x, from += 3 * kBand) {
            out[x] = from[0];
            out[cols + x] = from[kBand];
            out[2 * cols + x] = from[2 * kBand];
        }
    }

    // Eight steps at a time turned into eight words of each row: row r's
    // columns t - 2r to t - 2r + 7. x86 keeps its words low byte first, as
    // the output does.
    for (std::size_t t = 0; t < steps; t += kBand) {
        alignas(16) uint16_t rowWords[kBand][kBand];
        transpose(reinterpret_cast<const __m128i*>(words.data() + t * kBand),
                  reinterpret_cast<__m128i*>(rowWords));
        for (int32_t row = 0; row < rows; ++row) {
            const std::ptrdiff_t col = std::ptrdiff_t(t) - 2 * row;
            uint8_t* to = dst + std::size_t(row) * std::size_t(w) * 2;
            if (col >= 0 && col + kBand <= w) {
                std::memcpy(to + 2 * col, rowWords[row], 2 * kBand);
                continue;
            }
            for (int k = 0; k < kBand; ++k) {
                if (col + k >= 0 && col + k < w)
                    std::memcpy(to + 2 * (col + k), &rowWords[row][k], 2);
            }
        }
    }
}

#endif

void DiffusePacker::next(uint8_t* dst, int32_t rows)
{
    State& s = *s_;
    rows = std::min(rows, s.height - s.done);
#if PIXPACK_HAVE_SSE2
    if (s.lanes == Lanes::Sse2) {
        while (rows > 0) {
            const int32_t band = std::min(rows, kBand);
            s.vectorBand(dst, band);
            s.done += band;
            rows -= band;
            dst += std::size_t(band) * std::size_t(s.width) * 2;
        }
        return;
    }
#endif
    s.scalarRows(dst, rows);
    s.done += rows;
}

} // namespace pixpack
