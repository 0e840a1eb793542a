#pragma once
// Error diffusion of true-colour pixel rows down to the display's 5-6-5 levels.
// All error arithmetic is single precision on purpose: the scales' pictures
// must come out byte for byte the same on every build.
#include <cstddef>
#include <cstdint>

namespace pixpack {

// One error cell: blue, green, red; the fourth value only pads the cell.
struct ErrCell {
    float b = 0.0f;
    float g = 0.0f;
    float r = 0.0f;
    float pad = 0.0f;
};

int quantize5(float x);   // 0..31
int quantize6(float x);   // 0..63
float level5(int q);      // q * 255 / 31 (integer division)
float level6(int q);      // q * 255 / 63 (integer division)

// Bytes in the file for one row of pixelSize-byte pixels (3 or 4).
std::size_t diffuseRowSize(int pixelSize, int32_t width);

// Diffuses one row in place. `in` and `out` point at cell -1 of their error
// rows (width + 2 cells each): in[x + 1] is the error for column x.
void diffuseRow(uint8_t* row, int32_t width, const ErrCell* in, ErrCell* out, int pixelSize);

// Diffuses a whole picture in place, from the last row in memory to the
// first (top to bottom for a bottom-up BMP). pixelSize is 3 or 4.
void diffuseImage(uint8_t* pixels, int32_t width, int32_t height, int pixelSize);

} // namespace pixpack
