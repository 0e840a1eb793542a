#include "diffuse.h"

#include <bit>
#include <utility>
#include <vector>

namespace pixpack {

namespace {

// Nearest floats to 31/255 and 63/255. A double constant would round white
// (255) and grey 85 one level down.
constexpr float kScale5 = std::bit_cast<float>(0x3DF8F8F9u);
constexpr float kScale6 = std::bit_cast<float>(0x3E7CFCFDu);

inline int quantize(float x, float scale, int top)
{
    const float y = x * scale;
    if (y <= 0.0f)
        return 0;
    if (y >= float(top))
        return top;
    return int(y);
}

// A pixel's value after taking its errors is a whole number, so its level
// and its error (value - level) are looked up, worked out once by the very
// same quantize() and level formula; the table keeps them off the chain of
// dependent steps from one pixel to the next.
struct Channel {
    int top;
    uint8_t level[256];
    float error[256];
};

Channel makeChannel(float scale, int top)
{
    Channel c{};
    c.top = top;
    for (int v = 0; v < 256; ++v) {
        const int q = quantize(float(v), scale, top);
        c.level[v] = uint8_t(q);
        c.error[v] = float(v) - float(q * 255 / top);
    }
    return c;
}

const Channel kFive = makeChannel(kScale5, 31);
const Channel kSix = makeChannel(kScale6, 63);

struct Step {
    int level;
    float error;
};

inline Step step(const Channel& c, int v)
{
    if (v >= 0 && v < 256) [[likely]]
        return {c.level[v], c.error[v]};
    // Past white the level is the top one; below black (never reached, as
    // errors are never negative) it is 0.
    const int q = v < 0 ? 0 : c.top;
    return {q, float(v) - float(q * 255 / c.top)};
}

template <int PixelSize>
void diffuseRowT(uint8_t* row, int32_t width, const ErrCell* in, ErrCell* out)
{
    float hb = 0.0f, hg = 0.0f, hr = 0.0f;   // 7 x the left pixel's error
    out[0].b = out[0].g = out[0].r = 0.0f;   // cell -1
    out[1].b = out[1].g = out[1].r = 0.0f;   // cell 0
    uint8_t* p = row;
    for (int32_t x = 0; x < width; ++x, p += PixelSize) {
        const ErrCell& e_in = in[x + 1];
        const Step sb = step(kFive, int(float(p[0]) + (hb + e_in.b) / 16.0f));
        const Step sg = step(kSix, int(float(p[1]) + (hg + e_in.g) / 16.0f));
        const Step sr = step(kFive, int(float(p[2]) + (hr + e_in.r) / 16.0f));

        p[0] = uint8_t(sb.level * 8);
        p[1] = uint8_t(sg.level * 4);
        p[2] = uint8_t(sr.level * 8);

        // The order of these additions is part of the result: keep it.
        ErrCell& right = out[x + 2];
        ErrCell& left = out[x];
        ErrCell& below = out[x + 1];
        right.b = sb.error;
        right.g = sg.error;
        right.r = sr.error;
        left.b = left.b + 3.0f * sb.error;
        left.g = left.g + 3.0f * sg.error;
        left.r = left.r + 3.0f * sr.error;
        below.b = below.b + 5.0f * sb.error;
        below.g = below.g + 5.0f * sg.error;
        below.r = below.r + 5.0f * sr.error;
        hb = 7.0f * sb.error;
        hg = 7.0f * sg.error;
        hr = 7.0f * sr.error;
    }
}

} // namespace

int quantize5(float x) { return quantize(x, kScale5, 31); }
int quantize6(float x) { return quantize(x, kScale6, 63); }

float level5(int q) { return float(q * 255 / 31); }
float level6(int q) { return float(q * 255 / 63); }

std::size_t diffuseRowSize(int pixelSize, int32_t width)
{
    if (pixelSize == 4)
        return std::size_t(width) * 4;
    return (std::size_t(width) * 3 + 3) / 4 * 4;
}

void diffuseRow(uint8_t* row, int32_t width, const ErrCell* in, ErrCell* out, int pixelSize)
{
    if (pixelSize == 4)
        diffuseRowT<4>(row, width, in, out);
    else
        diffuseRowT<3>(row, width, in, out);
}

void diffuseImage(uint8_t* pixels, int32_t width, int32_t height, int pixelSize)
{
    if (width <= 0 || height <= 0)
        return;
    const std::size_t rowBytes = diffuseRowSize(pixelSize, width);
    const std::size_t cells = std::size_t(width) + 2;
    std::vector<ErrCell> block(2 * cells);
    ErrCell* in = block.data();
    ErrCell* out = block.data() + cells;
    // Last row in memory first; the last row may lack its filler bytes.
    for (int32_t y = height - 1; y >= 0; --y) {
        diffuseRow(pixels + rowBytes * std::size_t(y), width, in, out, pixelSize);
        std::swap(in, out);
    }
}

} // namespace pixpack
