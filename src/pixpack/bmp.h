#pragma once
// Reader of the BMP subset the scales' pictures come in, and the packer of
// its pixels into the display's 16-bit words (blue 15-11, green 10-5,
// red 4-0, low byte first, top row first).
#include "fastpack.h"

#include <cstddef>
#include <cstdint>

namespace pixpack {

// Past these a file is refused: the "-i" header holds 16 bits per side, and
// nothing the scales show comes near the pixel count.
inline constexpr int32_t kMaxSide = 65535;
inline constexpr int64_t kMaxPixels = int64_t(1) << 26;

inline constexpr std::size_t kFileHeaderSize = 14;
inline constexpr std::size_t kInfoHeaderSize = 40;
inline constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;

enum class BmpError {
    None,
    NotBitmap,       // does not begin with "BM"
    Truncated,       // shorter than its headers or its pixel rows
    BadDepth,        // a depth that is not packed
    BadCompression,  // 16 bits per pixel with neither 0 nor 3
    BadSize,         // width or height of 0 or below
    TooLarge,        // past kMaxSide / kMaxPixels
    BadOffset,       // pixel data placed inside the headers
};

const char* bmpErrorText(BmpError e);

struct BmpInfo {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t depth = 0;
    uint32_t compression = 0;
    uint32_t dataOffset = 0;
    std::size_t rowSize = 0;   // bytes of one row in the file, filler included
};

// Row size in the file for a depth (0 for a depth that is not packed).
std::size_t bmpRowSize(uint16_t depth, int32_t width);

// Reads the headers and checks every size and offset against the file's
// length. Width and height are filled in whenever both headers are there,
// also when the file is then refused.
BmpError readBmpInfo(const uint8_t* file, std::size_t len, BmpInfo& info);

// Packs the picture into out (width * height words). With `diffuse`, 24- and
// 32-bit pixels are first error-diffused in place, so the file bytes change.
// out may be null: then only the headers are read and checked.
// Returns false, leaving out untouched, for a file it cannot pack; width and
// height are set as readBmpInfo says and kept as they were otherwise.
bool convertBitmap(uint8_t* file, std::size_t len, uint8_t* out, int32_t& width, int32_t& height,
                   bool diffuse);

// Takes the output words in blocks of whole rows, top row first.
class WordSink {
public:
    virtual bool put(const uint8_t* bytes, std::size_t n) = 0;

protected:
    ~WordSink() = default;
};

// Output handed to a sink at a time, at most (a block holds at least one
// band of rows).
inline constexpr std::size_t kBlockBytes = 64 * 1024;

// The words convertBitmap() gives for a file that readBmpInfo() accepted as
// `bi`, handed to `sink` block by block; the file's bytes are only read.
// False as soon as the sink refuses a block.
bool packRows(const uint8_t* file, std::size_t len, const BmpInfo& bi, bool diffuse, WordSink& sink,
              Lanes lanes = fastestLanes());

} // namespace pixpack
