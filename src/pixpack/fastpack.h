#pragma once
// Error diffusion and 5-6-5 packing of true-colour rows in one pass, without
// changing the file's bytes, so the input can stay a read-only mapping.
//
// It gives exactly the words of diffuseImage() followed by the plain packing.
// Every error there is a whole number from 0 to 9: a pixel's value v is a
// whole number, its level is at most 9 below it (4 for green), and the
// errors it takes in (7 + 1 + 5 + 3 sixteenths of its neighbours') add at
// most 9 to its byte, so above 255 it stays within 9 as well. So every
// single-precision step is exact, the truncation of
// byte + (7 x left + in) / 16 is byte + floor((7 x left + in) / 16), and the
// same values fit 16-bit integers, which lets eight rows run side by side in
// vector lanes.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pixpack {

enum class Lanes {
    Scalar,   // one pixel at a time; any processor
    Sse2,     // eight rows side by side; every x86-64 processor
};

// The fastest code this processor runs.
Lanes fastestLanes();

class DiffusePacker {
public:
    // `pixels` is the first pixel row in the file (the bottom of the
    // picture); `height` rows of `rowSize` bytes, the last one possibly
    // without its filler. pixelSize is 3 or 4.
    DiffusePacker(const uint8_t* pixels, std::size_t rowSize, int32_t width, int32_t height, int pixelSize,
                  Lanes lanes);
    ~DiffusePacker();
    DiffusePacker(const DiffusePacker&) = delete;
    DiffusePacker& operator=(const DiffusePacker&) = delete;

    // Writes the next `rows` output rows, top first, width x 2 bytes each.
    // Asking for multiples of kBand rows keeps the lanes full.
    void next(uint8_t* dst, int32_t rows);

    static constexpr int32_t kBand = 8;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Quantisation of a diffused value 0..kMaxValue: its 5- or 6-bit level and
// its error, as the converter's tables hold them (exposed for the tests).
inline constexpr int kMaxValue = 255 + 9;
struct LevelAndError {
    int level, error;
};
LevelAndError tableStep5(int v);
LevelAndError tableStep6(int v);
// The same worked out with the vector path's multiply-and-shift arithmetic.
LevelAndError arithmeticStep5(int v);
LevelAndError arithmeticStep6(int v);

} // namespace pixpack
