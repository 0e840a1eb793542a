// Error diffusion to 5-6-5 levels: exact single-precision results.
#include "pixpack/bmp.h"
#include "pixpack/diffuse.h"
#include "pixpack_testkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

using namespace pptest;

namespace {

// Quantised steps, 0 to 31 for blue and red and 0 to 63 for green, not byte values. GoogleTest
// uses the stream operator below to print them when two grids differ.
struct Levels {
    int b, g, r;
    bool operator==(const Levels&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Levels& l)
{
    return os << "(" << l.b << "," << l.g << "," << l.r << ")";
}

// Diffuses a top-down grid laid out as a bottom-up BMP and returns the
// levels of each pixel, top-down.
std::vector<std::vector<Levels>> diffuse(const std::vector<std::vector<Bgr>>& topDown, int pixelSize)
{
    const int32_t h = int32_t(topDown.size());
    const int32_t w = int32_t(topDown[0].size());
    Bytes data;
    for (const Bytes& row : trueColourRows(topDown, pixelSize, 0x5A)) {
        Bytes padded = row;
        // Filler gets 0xEE and the fourth byte of four-byte pixels gets 0x5A, so the checks below
        // can tell whether diffusion wrote outside the three colour bytes.
        padded.resize(pixpack::diffuseRowSize(pixelSize, w), 0xEE);
        data.insert(data.end(), padded.begin(), padded.end());
    }
    const Bytes before = data;
    pixpack::diffuseImage(data.data(), w, h, pixelSize);
    const std::size_t stride = pixpack::diffuseRowSize(pixelSize, w);
    std::vector<std::vector<Levels>> out(std::size_t(h), std::vector<Levels>(static_cast<std::size_t>(w)));
    for (int32_t y = 0; y < h; ++y) {
        const std::size_t fileRow = std::size_t(h - 1 - y);
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = data.data() + fileRow * stride + std::size_t(x) * pixelSize;
            // Diffusion stores a level as level * 8 or level * 4, so a remainder means the byte
            // does not hold a level. Dividing gives the level back: 96 is blue 12 or green 24.
            EXPECT_EQ(p[0] % 8, 0);
            EXPECT_EQ(p[1] % 4, 0);
            EXPECT_EQ(p[2] % 8, 0);
            out[std::size_t(y)][std::size_t(x)] = {p[0] / 8, p[1] / 4, p[2] / 8};
            if (pixelSize == 4) {
                EXPECT_EQ(p[3], 0x5A) << "the fourth byte is never touched";
            }
        }
        // Row filler stays as it was.
        for (std::size_t i = std::size_t(w) * pixelSize; i < stride; ++i)
            EXPECT_EQ(data[fileRow * stride + i], before[fileRow * stride + i]);
    }
    return out;
}

} // namespace

TEST(Quantize, MatchesExactIntegerDivisionForEveryByte)
{
    for (int v = 0; v <= 255; ++v) {
        EXPECT_EQ(pixpack::quantize5(float(v)), v * 31 / 255) << v;
        EXPECT_EQ(pixpack::quantize6(float(v)), v * 63 / 255) << v;
    }
}

TEST(Quantize, ClampsAndThresholds)
{
    // The values straddle a step: 8 * 31 / 255 is just under 1 and 9 * 31 / 255 just over it, as
    // are 4 and 5 for six bits. Values above 255 arise when an error is added to a bright pixel,
    // and must stay at the top level.
    struct Case {
        float x;
        int five, six;
    } cases[] = {
        {-40.0f, 0, 0}, {-0.5f, 0, 0}, {0.0f, 0, 0},  {4.0f, 0, 0},     {5.0f, 0, 1},   {8.0f, 0, 1},
        {9.0f, 1, 2},   {16.0f, 1, 3}, {17.0f, 2, 4}, {85.0f, 10, 21},  {254.0f, 30, 62},
        {255.0f, 31, 63}, {256.0f, 31, 63}, {1000.0f, 31, 63},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pixpack::quantize5(c.x), c.five) << c.x;
        EXPECT_EQ(pixpack::quantize6(c.x), c.six) << c.x;
    }
}

TEST(Quantize, SinglePrecisionConstantKeepsWhiteAndGrey85)
{
    // The same decimal constant taken in double precision lands just below
    // the level for these two values.
    volatile double wide = 0.24705882;
    // The constant is a little under 63 / 255, so the double product is about 20.9999997 and is
    // cut to 20. The single-precision product rounds to 21.
    EXPECT_EQ(int(85.0 * wide), 20);
    EXPECT_EQ(int(255.0 * wide), 62);
    EXPECT_EQ(pixpack::quantize6(85.0f), 21);
    EXPECT_EQ(pixpack::quantize6(255.0f), 63);
    EXPECT_EQ(pixpack::quantize5(255.0f), 31);
}

TEST(Quantize, LevelTables)
{
    // These are the brightnesses the error is measured from, q * 255 / 31 or q * 255 / 63 rounded
    // down: 5 * 255 / 31 gives 41. They differ from the stored bytes, q * 8 and q * 4.
    const int five[] = {0, 8, 16, 24, 32, 41, 49};
    for (int q = 0; q < 7; ++q)
        EXPECT_EQ(pixpack::level5(q), float(five[q]));
    EXPECT_EQ(pixpack::level5(29), 238.0f);
    EXPECT_EQ(pixpack::level5(30), 246.0f);
    EXPECT_EQ(pixpack::level5(31), 255.0f);
    EXPECT_EQ(pixpack::level6(19), 76.0f);
    EXPECT_EQ(pixpack::level6(20), 80.0f);
    EXPECT_EQ(pixpack::level6(21), 85.0f);
    EXPECT_EQ(pixpack::level6(22), 89.0f);
    EXPECT_EQ(pixpack::level6(62), 250.0f);
    EXPECT_EQ(pixpack::level6(63), 255.0f);
}

TEST(Diffuse, WorkedPictures)
{
    const Bgr g8{8, 8, 8};
    const Bgr b8{8, 0, 0};
    // The pictures are small enough to follow by hand. For width 1, the first 8 gives level 0 and
    // error 8; 5 * 8 / 16 lifts the next to 10, level 1, error 2; the third gets 10 / 16, is cut
    // back to 8 and gives level 0.
    struct Case {
        const char* name;
        std::vector<std::vector<Bgr>> picture;
        std::vector<std::vector<Levels>> levels;
    } cases[] = {
        {"1x1 grey 100", {{{100, 100, 100}}}, {{{12, 24, 12}}}},
        {"2x1 blue 8: the right pixel takes 56/16", {{b8, b8}}, {{{0, 0, 0}, {1, 0, 0}}}},
        {"3x1 blue 8", {{b8, b8, b8}}, {{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}}},
        {"2x2 grey 8", {{g8, g8}, {g8, g8}}, {{{0, 1, 0}, {1, 2, 1}}, {{1, 2, 1}, {1, 2, 1}}}},
        {"width 1: only 5/16 goes down", {{b8}, {b8}, {b8}}, {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 0, 0}}}},
        {"the top row goes first", {{b8}, {b8}}, {{{0, 0, 0}}, {{1, 0, 0}}}},
        {"white", {{{255, 255, 255}, {255, 255, 255}}, {{255, 255, 255}, {255, 255, 255}}},
         {{{31, 63, 31}, {31, 63, 31}}, {{31, 63, 31}, {31, 63, 31}}}},
        {"black", {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        for (int pixelSize : {3, 4})
            EXPECT_EQ(diffuse(c.picture, pixelSize), c.levels) << c.name << ", " << pixelSize << "-byte pixels";
    }
}

// The same arithmetic written over a whole error plane, top row first.
std::vector<std::vector<Levels>> planeReference(const std::vector<std::vector<Bgr>>& picture)
{
    const std::size_t h = picture.size(), w = picture[0].size();
    // Errors are kept in sixteenths. Pixel x uses column x + 1, so the shares that fall off the
    // left, right and bottom edges land in spare cells, which are written but never read.
    std::vector<std::vector<std::array<float, 3>>> err(h + 1, std::vector<std::array<float, 3>>(w + 2));
    std::vector<std::vector<Levels>> levels(h, std::vector<Levels>(w));
    for (std::size_t y = 0; y < h; ++y) {
        // Starts at zero for each row: what the last pixel would pass to its right is dropped, not
        // carried into the next row.
        std::array<float, 3> right{};
        for (std::size_t x = 0; x < w; ++x) {
            const uint8_t bytes[3] = {picture[y][x].b, picture[y][x].g, picture[y][x].r};
            int q[3];
            for (int c = 0; c < 3; ++c) {
                // The sum is cut to a whole number before quantising, so each error is whole too
                // and adding up its multiples is exact.
                const int v = int(float(bytes[c]) + (right[c] + err[y][x + 1][c]) / 16.0f);
                q[c] = c == 1 ? std::min(63, std::max(0, v) * 63 / 255) : std::min(31, std::max(0, v) * 31 / 255);
                const float level = c == 1 ? float(q[c] * 255 / 63) : float(q[c] * 255 / 31);
                const float e = float(v) - level;
                // A plain assignment is enough: going left to right, this pixel is the first to
                // reach the cell below and to its right. The weights 1, 3, 5 and 7 add up to 16.
                err[y + 1][x + 2][c] = e;
                err[y + 1][x][c] = err[y + 1][x][c] + 3.0f * e;
                err[y + 1][x + 1][c] = err[y + 1][x + 1][c] + 5.0f * e;
                right[c] = 7.0f * e;
            }
            levels[y][x] = {q[0], q[1], q[2]};
        }
    }
    return levels;
}

TEST(Diffuse, BusyPictureMatchesThePlaneReference)
{
    std::vector<std::vector<Bgr>> picture(31, std::vector<Bgr>(45));
    uint32_t seed = 777;
    for (auto& row : picture)
        for (Bgr& p : row) {
            // Unsigned arithmetic wraps, so the fixed seed gives the same noise on every run.
            seed = seed * 1664525u + 1013904223u;
            p = {uint8_t(seed >> 24), uint8_t(seed >> 13), uint8_t(seed >> 5)};
        }
    const auto want = planeReference(picture);
    EXPECT_EQ(diffuse(picture, 3), want);
    EXPECT_EQ(diffuse(picture, 4), want);
}

TEST(Diffuse, ThirtyTwoBitMatchesTwentyFourBitOnABusyPicture)
{
    // An odd width so the 24-bit rows carry filler.
    std::vector<std::vector<Bgr>> picture(23, std::vector<Bgr>(37));
    uint32_t seed = 12345;
    for (auto& row : picture)
        for (Bgr& p : row) {
            seed = seed * 1103515245u + 12345u;
            p = {uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8)};
        }
    EXPECT_EQ(diffuse(picture, 3), diffuse(picture, 4));
}

TEST(Diffuse, NothingForEmptySizes)
{
    // With a zero or negative side there is no pixel to diffuse, so the buffer must come back
    // unchanged.
    uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    pixpack::diffuseImage(bytes, 0, 1, 3);
    pixpack::diffuseImage(bytes, 1, 0, 3);
    pixpack::diffuseImage(bytes, 1, -3, 4);
    const uint8_t same[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::memcmp(bytes, same, 8), 0);
}
