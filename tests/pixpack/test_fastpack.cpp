// The one-pass packer against the reference: the in-place single-precision
// diffusion followed by the plain packing. Same bytes for every depth, size
// and path (scalar and vector lanes), the file's bytes left alone.
#include "pixpack/bmp.h"
#include "pixpack/fastpack.h"
#include "pixpack/walk.h"
#include "pixpack_testkit.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pptest;

namespace {

const pixpack::Lanes kAllLanes[] = {pixpack::Lanes::Scalar, pixpack::Lanes::Sse2};

const char* laneName(pixpack::Lanes l) { return l == pixpack::Lanes::Scalar ? "scalar" : "sse2"; }

struct Collect : pixpack::WordSink {
    Bytes bytes;
    bool put(const uint8_t* b, std::size_t n) override
    {
        bytes.insert(bytes.end(), b, b + n);
        return true;
    }
};

// What the in-place converter gives, on its own copy of the file.
Bytes reference(const Bytes& file, bool diffuse)
{
    Bytes copy = file;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(pixpack::convertBitmap(copy.data(), copy.size(), nullptr, w, h, diffuse));
    Bytes out(std::size_t(w) * std::size_t(h) * 2, 0xCD);
    EXPECT_TRUE(pixpack::convertBitmap(copy.data(), copy.size(), out.data(), w, h, diffuse));
    return out;
}

// A picture whose rows mix noise, runs of extremes (which push the errors
// to their largest) and smooth ramps.
Bytes picture(int32_t w, int32_t h, int depth, uint32_t seed, bool padLastRow = true)
{
    BmpBuilder b;
    b.width = w;
    b.height = h;
    b.depth = uint16_t(depth);
    b.padLastRow = padLastRow;
    b.compression = depth == 16 && seed % 2 ? 3 : 0;
    if (depth <= 8) {
        for (int i = 0; i < (1 << depth); ++i) {
            seed = seed * 1664525u + 1013904223u;
            b.palette.push_back({uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8)});
        }
    }
    const std::size_t used = (std::size_t(w) * std::size_t(depth) + 7) / 8;
    static const uint8_t extremes[] = {0, 1, 4, 5, 8, 9, 84, 85, 86, 170, 250, 254, 255};
    for (int32_t y = 0; y < h; ++y) {
        Bytes row(used);
        for (std::size_t i = 0; i < used; ++i) {
            seed = seed * 1664525u + 1013904223u;
            switch ((std::size_t(y) + i / 16) % 3) {
            case 0: row[i] = uint8_t(seed >> 24); break;
            case 1: row[i] = extremes[(seed >> 24) % sizeof extremes]; break;
            default: row[i] = uint8_t(i * 255 / std::max<std::size_t>(1, used) + std::size_t(y)); break;
            }
        }
        b.rows.push_back(row);
    }
    return b.build();
}

// Where two outputs part, or "" when they are the same.
std::string firstDifference(const Bytes& got, const Bytes& want)
{
    if (got == want)
        return "";
    const auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) + ", first difference at byte "
         + std::to_string(at.first - got.begin());
}

} // namespace

TEST(FastPack, ArithmeticStepsMatchTheTables)
{
    // The vector lanes work the level out by multiplying and shifting; the
    // scalar path looks it up in tables the diffusion's quantiser filled.
    for (int v = 0; v <= pixpack::kMaxValue; ++v) {
        const auto t5 = pixpack::tableStep5(v), a5 = pixpack::arithmeticStep5(v);
        const auto t6 = pixpack::tableStep6(v), a6 = pixpack::arithmeticStep6(v);
        EXPECT_EQ(a5.level, t5.level) << v;
        EXPECT_EQ(a5.error, t5.error) << v;
        EXPECT_EQ(a6.level, t6.level) << v;
        EXPECT_EQ(a6.error, t6.error) << v;
        EXPECT_EQ(t5.level, std::min(31, v * 31 / 255)) << v;
        EXPECT_EQ(t6.level, std::min(63, v * 63 / 255)) << v;
        // No error is above 9, so no value is above 255 + 9: the tables
        // cover every value the diffusion can reach.
        EXPECT_LE(t5.error, 9) << v;
        EXPECT_LE(t6.error, 9) << v;
    }
    EXPECT_EQ(pixpack::kMaxValue, 255 + 9);
    EXPECT_EQ(pixpack::tableStep5(41).error, 9) << "41 is still level 4, 32";
}

TEST(FastPack, SameBytesAsTheReferenceForEverySizeAndDepth)
{
    // Sizes around the eight lanes and the sixteen-step ramps, single rows
    // and columns, a last row without its filler, and a width past the
    // range of a 16-bit number.
    struct Size {
        int32_t w, h;
    };
    const Size sizes[] = {{1, 1},   {1, 9},   {9, 1},   {2, 2},    {7, 8},   {8, 7},     {8, 8},   {15, 17},
                          {16, 16}, {17, 9},  {33, 23}, {100, 1},  {1, 100}, {3, 41},    {801, 13}, {800, 480},
                          {40001, 3}};
    uint32_t seed = 1;
    for (int depth : {1, 4, 8, 16, 24, 32}) {
        for (const Size& s : sizes) {
            for (bool padLastRow : {true, false}) {
                const Bytes file = picture(s.w, s.h, depth, ++seed, padLastRow);
                const Bytes untouched = file;
                for (bool diffuse : {true, false}) {
                    const Bytes want = reference(file, diffuse);
                    pixpack::BmpInfo bi;
                    ASSERT_EQ(pixpack::readBmpInfo(file.data(), file.size(), bi), pixpack::BmpError::None);
                    for (pixpack::Lanes lanes : kAllLanes) {
                        Collect got;
                        ASSERT_TRUE(pixpack::packRows(file.data(), file.size(), bi, diffuse, got, lanes));
                        EXPECT_EQ(firstDifference(got.bytes, want), "")
                            << depth << "-bit " << s.w << "x" << s.h << " padded " << padLastRow << " diffused "
                            << diffuse << " " << laneName(lanes);
                    }
                }
                EXPECT_EQ(file, untouched) << "the file is only read";
            }
        }
    }

}

TEST(FastPack, RowsAskedForInAnyPortions)
{
    // Blocks need not hold whole bands: the errors still pass from one
    // block's last row to the next block's first.
    const Bytes file = picture(37, 29, 24, 4242);
    const Bytes want = reference(file, true);
    pixpack::BmpInfo bi;
    ASSERT_EQ(pixpack::readBmpInfo(file.data(), file.size(), bi), pixpack::BmpError::None);
    for (pixpack::Lanes lanes : kAllLanes) {
        for (int32_t portion : {1, 3, 5, 8, 11, 29, 40}) {
            pixpack::DiffusePacker packer(file.data() + bi.dataOffset, bi.rowSize, bi.width, bi.height, 3, lanes);
            Bytes got(want.size(), 0xCD);
            for (int32_t row = 0; row < bi.height; row += portion)
                packer.next(got.data() + std::size_t(row) * 37 * 2, portion);
            EXPECT_EQ(firstDifference(got, want), "") << laneName(lanes) << ", " << portion << " rows at a time";
        }
    }
}

TEST(FastPack, SinkRefusalStopsThePacking)
{
    struct Refuse : pixpack::WordSink {
        int calls = 0;
        bool put(const uint8_t*, std::size_t) override
        {
            ++calls;
            return false;
        }
    } sink;
    const Bytes file = picture(300, 300, 24, 5);
    pixpack::BmpInfo bi;
    ASSERT_EQ(pixpack::readBmpInfo(file.data(), file.size(), bi), pixpack::BmpError::None);
    EXPECT_FALSE(pixpack::packRows(file.data(), file.size(), bi, true, sink));
    EXPECT_EQ(sink.calls, 1);
}
