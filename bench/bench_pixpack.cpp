// Conversion speed of one 800x480 display picture, in process.
#include "pixpack/bmp.h"
#include "pixpack/diffuse.h"
#include "pixpack/walk.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Builds synthetic BMP files in memory and times pixpack on them at three levels: convertBitmap
// from buffer to buffer, packRows into a sink that drops its output, and convertFile through the
// file system. Each picture is made before the timed loop starts. All have the same 800 x 480
// pixels, so the item rates can be compared across colour depths.
constexpr int32_t kW = 800, kH = 480;

// Stores v with its lowest byte first, as BMP headers require: 40 becomes 28 00 00 00 in hex. The
// caller must leave four bytes of room at that position.
void put32(std::vector<uint8_t>& b, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// A BMP with smooth gradients and some noise, like a photo.
std::vector<uint8_t> picture(int depth)
{
    // BMP rows are padded to a multiple of four bytes. At 24 bits this gives (19200 + 31) / 32 * 4
    // = 2400 bytes, at 1 bit 100.
    const std::size_t stride = (std::size_t(kW) * depth + 31) / 32 * 4;
    // Four bytes for each palette colour: 1,024 bytes at depth 8, 8 at depth 1, none above 8.
    const std::size_t paletteBytes = depth <= 8 ? (std::size_t(4) << depth) : 0;
    std::vector<uint8_t> b(54 + paletteBytes + stride * kH, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, uint32_t(b.size()));
    // Offset of the pixels: 54 without a palette, 1078 at depth 8.
    put32(b, 10, uint32_t(54 + paletteBytes));
    put32(b, 14, 40);
    put32(b, 18, kW);
    put32(b, 22, kH);
    // Single bytes are enough for planes and depth because the buffer starts zeroed. The
    // compression field also stays 0, which means uncompressed.
    b[26] = 1;
    b[28] = uint8_t(depth);
    for (std::size_t i = 0; i < paletteBytes; ++i)
        b[54 + i] = uint8_t(i * 37);
    // A fixed seed makes the picture identical on every run, so timings stay comparable.
    uint32_t seed = 1;
    uint8_t* px = b.data() + 54 + paletteBytes;
    for (int32_t y = 0; y < kH; ++y)
        for (std::size_t i = 0; i < stride; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // A ramp along the row, a slower one down the picture and noise of 0 to 7 from the top
            // three bits of seed. At 24 bits, i = 1200 and y = 100 give 127 + 50 plus the noise;
            // sums above 255 wrap round.
            px[std::size_t(y) * stride + i] = uint8_t((i * 255 / stride + std::size_t(y) / 2 + (seed >> 29)) & 0xFF);
        }
    return b;
}

void convert(benchmark::State& state, int depth, bool diffuse)
{
    const std::vector<uint8_t> original = picture(depth);
    std::vector<uint8_t> file = original;
    // Two output bytes for each pixel, 768,000 in all.
    std::vector<uint8_t> out(std::size_t(kW) * kH * 2);
    for (auto _ : state) {
        // The diffusion works in the file's bytes: start each round afresh.
        std::memcpy(file.data(), original.data(), file.size());
        int32_t w = 0, h = 0;
        benchmark::DoNotOptimize(pixpack::convertBitmap(file.data(), file.size(), out.data(), w, h, diffuse));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
    // Bytes are those of the input file, header and palette included, not those of the output.
    state.SetBytesProcessed(state.iterations() * int64_t(original.size()));
}

void BM_Convert24Diffused(benchmark::State& s) { convert(s, 24, true); }
void BM_Convert24Plain(benchmark::State& s) { convert(s, 24, false); }
void BM_Convert32Diffused(benchmark::State& s) { convert(s, 32, true); }
void BM_Convert16(benchmark::State& s) { convert(s, 16, false); }
void BM_Convert8(benchmark::State& s) { convert(s, 8, false); }
void BM_Convert1(benchmark::State& s) { convert(s, 1, false); }

// The program's own path: one pass from the read-only file bytes.
void packRows(benchmark::State& state, pixpack::Lanes lanes)
{
    const std::vector<uint8_t> file = picture(24);
    pixpack::BmpInfo bi;
    pixpack::readBmpInfo(file.data(), file.size(), bi);
    // Accepts everything and keeps nothing, so no output cost enters the timing; DoNotOptimize
    // stops the compiler from treating the packed bytes as unused.
    struct Discard : pixpack::WordSink {
        bool put(const uint8_t* bytes, std::size_t) override
        {
            benchmark::DoNotOptimize(bytes);
            return true;
        }
    } sink;
    for (auto _ : state)
        benchmark::DoNotOptimize(pixpack::packRows(file.data(), file.size(), bi, true, sink, lanes));
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

// Both variants pack the same 24-bit picture, so the choice of lanes is their only difference.
void BM_PackRows24Vector(benchmark::State& s) { packRows(s, pixpack::fastestLanes()); }
void BM_PackRows24Scalar(benchmark::State& s) { packRows(s, pixpack::Lanes::Scalar); }

void BM_ConvertFile24(benchmark::State& state)
{
    // Read, convert and write through the file system, as the program does.
    const auto dir = std::filesystem::temp_directory_path() / "pixpack-bench";
    std::filesystem::create_directories(dir);
    const auto in = dir / "TEMP.bmp";
    const auto outPath = dir / "TEMP.bin";
    const std::vector<uint8_t> file = picture(24);
    // The input is written once, off the clock; each round then reads it again.
    if (std::FILE* f = std::fopen(in.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(pixpack::convertFile(in.string(), outPath.string(), false));
    state.SetItemsProcessed(state.iterations() * kW * kH);
    std::filesystem::remove_all(dir);
}

} // namespace

BENCHMARK(BM_Convert24Diffused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert24Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert32Diffused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackRows24Vector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackRows24Scalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertFile24)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
