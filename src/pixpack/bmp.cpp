#include "bmp.h"

#include "diffuse.h"

#include <cstring>

namespace pixpack {

namespace {

inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void putWord(uint8_t* out, unsigned word)
{
    out[0] = uint8_t(word & 0xFF);
    out[1] = uint8_t(word >> 8);
}

inline unsigned pack(unsigned blue, unsigned green, unsigned red)
{
    return (blue >> 3) * 2048 + (green >> 2) * 32 + (red >> 3);
}

// Bytes of a row that hold pixels (the filler after them is not needed).
std::size_t usedRowBytes(uint16_t depth, int32_t width)
{
    const std::size_t w = std::size_t(width);
    switch (depth) {
    case 1: return (w + 7) / 8;
    case 4: return (w + 1) / 2;
    case 8: return w;
    case 16: return w * 2;
    case 24: return w * 3;
    case 32: return w * 4;
    default: return 0;
    }
}

void packPalette(const uint8_t* data, const BmpInfo& bi, const uint8_t* quad, uint8_t* out)
{
    const std::size_t w = std::size_t(bi.width);
    unsigned words[256];
    const unsigned entries = 1u << bi.depth;
    for (unsigned i = 0; i < entries; ++i)
        words[i] = pack(quad[i * 4], quad[i * 4 + 1], quad[i * 4 + 2]);
    for (int32_t y = 0; y < bi.height; ++y) {
        const uint8_t* src = data + bi.rowSize * std::size_t(y);
        uint8_t* dst = out + std::size_t(bi.height - 1 - y) * w * 2;
        for (std::size_t x = 0; x < w; ++x, dst += 2) {
            unsigned index;
            if (bi.depth == 1)
                index = (src[x >> 3] >> (7 - (x & 7))) & 1;
            else if (bi.depth == 4)
                index = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
            else
                index = src[x];
            putWord(dst, words[index]);
        }
    }
}

void pack16(const uint8_t* data, const BmpInfo& bi, uint8_t* out)
{
    const std::size_t w = std::size_t(bi.width);
    const bool fiveSixFive = bi.compression == 3;
    for (int32_t y = 0; y < bi.height; ++y) {
        const uint8_t* src = data + bi.rowSize * std::size_t(y);
        uint8_t* dst = out + std::size_t(bi.height - 1 - y) * w * 2;
        for (std::size_t x = 0; x < w; ++x, src += 2, dst += 2) {
            const unsigned s = le16(src);
            unsigned word;
            if (fiveSixFive) {
                // Red and blue change places; the file's masks are not read.
                word = (s & 0x1F) * 2048 + ((s >> 5) & 0x3F) * 32 + (s >> 11);
            } else {
                // 5-5-5: green gets a zero lowest bit.
                word = (s & 0x1F) * 2048 + (((s >> 5) & 0x1F) * 2) * 32 + ((s >> 10) & 0x1F);
            }
            putWord(dst, word);
        }
    }
}

template <int PixelSize>
void packTrueColour(const uint8_t* data, const BmpInfo& bi, uint8_t* out)
{
    const std::size_t w = std::size_t(bi.width);
    for (int32_t y = 0; y < bi.height; ++y) {
        const uint8_t* src = data + bi.rowSize * std::size_t(y);
        uint8_t* dst = out + std::size_t(bi.height - 1 - y) * w * 2;
        for (std::size_t x = 0; x < w; ++x, src += PixelSize, dst += 2)
            putWord(dst, pack(src[0], src[1], src[2]));
    }
}

} // namespace

const char* bmpErrorText(BmpError e)
{
    switch (e) {
    case BmpError::None: return "ok";
    case BmpError::NotBitmap: return "not a BMP file";
    case BmpError::Truncated: return "file is truncated";
    case BmpError::BadDepth: return "unsupported bits per pixel";
    case BmpError::BadCompression: return "unsupported compression";
    case BmpError::BadSize: return "bad width or height";
    case BmpError::TooLarge: return "picture too large";
    case BmpError::BadOffset: return "bad pixel data offset";
    }
    return "?";
}

std::size_t bmpRowSize(uint16_t depth, int32_t width)
{
    if (width <= 0)
        return 0;
    const std::size_t w = std::size_t(width);
    switch (depth) {
    case 1: return ((w + 7) / 8 + 3) / 4 * 4;
    case 4: return ((w + 1) / 2 + 3) / 4 * 4;
    case 8: return (w + 3) / 4 * 4;
    case 16: return (w * 2 + 3) / 4 * 4;
    case 24: return (w * 3 + 3) / 4 * 4;
    case 32: return w * 4;
    default: return 0;
    }
}

BmpError readBmpInfo(const uint8_t* file, std::size_t len, BmpInfo& info)
{
    if (file == nullptr || len < 2 || le16(file) != 19778)
        return BmpError::NotBitmap;
    if (len < kHeadersSize)
        return BmpError::Truncated;

    const uint8_t* bi = file + kFileHeaderSize;
    info.dataOffset = le32(file + 10);
    info.width = int32_t(le32(bi + 4));
    info.height = int32_t(le32(bi + 8));
    info.depth = le16(bi + 14);
    info.compression = le32(bi + 16);
    info.rowSize = bmpRowSize(info.depth, info.width);

    switch (info.depth) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return BmpError::BadDepth;
    }
    if (info.depth == 16 && info.compression != 0 && info.compression != 3)
        return BmpError::BadCompression;
    if (info.width <= 0 || info.height <= 0)
        return BmpError::BadSize;
    if (info.width > kMaxSide || info.height > kMaxSide
        || int64_t(info.width) * int64_t(info.height) > kMaxPixels)
        return BmpError::TooLarge;
    if (info.dataOffset < kHeadersSize)
        return BmpError::BadOffset;
    // The last row may go without its filler; everything else must be there.
    const uint64_t need = uint64_t(info.dataOffset) + uint64_t(info.rowSize) * uint64_t(info.height - 1)
                        + usedRowBytes(info.depth, info.width);
    if (need > len)
        return BmpError::Truncated;
    return BmpError::None;
}

bool convertBitmap(uint8_t* file, std::size_t len, uint8_t* out, int32_t& width, int32_t& height,
                   bool diffuse)
{
    BmpInfo bi;
    const BmpError err = readBmpInfo(file, len, bi);
    if (err == BmpError::NotBitmap || (err == BmpError::Truncated && len < kHeadersSize))
        return false;
    width = bi.width;
    height = bi.height;
    if (err != BmpError::None)
        return false;
    if (out == nullptr)
        return true;

    uint8_t* data = file + bi.dataOffset;
    if (bi.depth < 16) {
        // The palette is taken from right after the headers whatever they
        // say about its length; what lies past the file's end reads as 0.
        uint8_t quad[256 * 4];
        const std::size_t want = (std::size_t(1) << bi.depth) * 4;
        const std::size_t have = len - kHeadersSize < want ? len - kHeadersSize : want;
        std::memcpy(quad, file + kHeadersSize, have);
        std::memset(quad + have, 0, want - have);
        packPalette(data, bi, quad, out);
    } else if (bi.depth == 16) {
        pack16(data, bi, out);
    } else if (bi.depth == 24) {
        if (diffuse)
            diffuseImage(data, bi.width, bi.height, 3);
        packTrueColour<3>(data, bi, out);
    } else {
        if (diffuse)
            diffuseImage(data, bi.width, bi.height, 4);
        packTrueColour<4>(data, bi, out);
    }
    return true;
}

} // namespace pixpack
