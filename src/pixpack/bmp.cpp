/*
 * Turns uncompressed BMP pixels into 16-bit words, low byte first, with blue in the top five bits,
 * green in the middle six and red in the lowest five. readBmpInfo checks the headers and that the
 * pixel data fits the file; the row code relies on those checks and makes none of its own.
 * convertBitmap then fills one buffer for the whole picture, while packRows works block by block
 * and hands each to a sink. Both go from the last file row to the first, and diffusion applies
 * only to 24 and 32 bits.
 */
#include "bmp.h"

#include "diffuse.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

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

// Drops the low bits of each channel. Full blue alone gives 31 * 2048 = 63488, full green 63 * 32
// = 2016 and full red 31.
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

// The palette's entries as words; the palette is taken from right after the
// headers whatever they say about its length, and what lies past the file's
// end reads as 0.
void paletteWords(const uint8_t* file, std::size_t len, uint16_t depth, unsigned* words)
{
    uint8_t quad[256 * 4];
    const std::size_t want = (std::size_t(1) << depth) * 4;
    // An 8-bit picture wants 1024 bytes. If only 200 follow the headers, the first 50 entries are
    // read and the other 206 become 0, which is black.
    const std::size_t have = len - kHeadersSize < want ? len - kHeadersSize : want;
    std::memcpy(quad, file + kHeadersSize, have);
    std::memset(quad + have, 0, want - have);
    for (std::size_t i = 0; i < want / 4; ++i)
        words[i] = pack(quad[i * 4], quad[i * 4 + 1], quad[i * 4 + 2]);
}

// One file row of any depth packed as it stands, without diffusion.
void packRow(const uint8_t* src, const BmpInfo& bi, const unsigned* palette, uint8_t* dst)
{
    const std::size_t w = std::size_t(bi.width);
    switch (bi.depth) {
    case 1:
        for (std::size_t x = 0; x < w; ++x, dst += 2)
            putWord(dst, palette[(src[x >> 3] >> (7 - (x & 7))) & 1]);
        break;
    case 4:
        for (std::size_t x = 0; x < w; ++x, dst += 2)
            putWord(dst, palette[(x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4)]);
        break;
    case 8:
        for (std::size_t x = 0; x < w; ++x, dst += 2)
            putWord(dst, palette[src[x]]);
        break;
    case 16:
        for (std::size_t x = 0; x < w; ++x, src += 2, dst += 2) {
            const unsigned s = le16(src);
            if (bi.compression == 3) {
                // Red and blue change places; the file's masks are not read.
                putWord(dst, (s & 0x1F) * 2048 + ((s >> 5) & 0x3F) * 32 + (s >> 11));
            } else {
                // 5-5-5: green gets a zero lowest bit.
                putWord(dst, (s & 0x1F) * 2048 + (((s >> 5) & 0x1F) * 2) * 32 + ((s >> 10) & 0x1F));
            }
        }
        break;
    default: {
        // 3 or 4 bytes per pixel; the fourth byte of a 32-bit pixel is skipped.
        const std::size_t ps = bi.depth / 8;
        for (std::size_t x = 0; x < w; ++x, src += ps, dst += 2)
            putWord(dst, pack(src[0], src[1], src[2]));
        break;
    }
    }
}

// Output row i comes from file row height - 1 - i.
const uint8_t* fileRowFor(const uint8_t* data, const BmpInfo& bi, int32_t outRow)
{
    return data + bi.rowSize * std::size_t(bi.height - 1 - outRow);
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

// Distance between file rows, rounded up to a multiple of 4: 5 pixels at 24 bits take 15 bytes and
// a row takes 16. Returns 0 for a width or depth it cannot handle, so it may be called before
// those are checked.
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

// Fills info before judging it, so for errors found after the headers the caller still has the
// measures. Nothing is written to info when the file is not a BMP or is shorter than its headers.
BmpError readBmpInfo(const uint8_t* file, std::size_t len, BmpInfo& info)
{
    // 19778 is 0x4D42, the letters "BM" read low byte first.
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
    // A negative height, which in a BMP means rows stored top to bottom, is refused here too;
    // fileRowFor depends on that.
    if (info.width <= 0 || info.height <= 0)
        return BmpError::BadSize;
    // The product is taken in 64 bits, so that large sides cannot overflow it.
    if (info.width > kMaxSide || info.height > kMaxSide
        || int64_t(info.width) * int64_t(info.height) > kMaxPixels)
        return BmpError::TooLarge;
    if (info.dataOffset < kHeadersSize)
        return BmpError::BadOffset;
    // The last row may go without its filler; everything else must be there.
    const uint64_t need = uint64_t(info.dataOffset) + uint64_t(info.rowSize) * uint64_t(info.height - 1)
                        + usedRowBytes(info.depth, info.width);
    // For 5 x 2 pixels at 24 bits with data at offset 54, 54 + 16 + 15 = 85 bytes are enough; the
    // last filler byte may be absent.
    if (need > len)
        return BmpError::Truncated;
    return BmpError::None;
}

// Can be called twice: with out null it only reports width and height, then with a buffer of width
// * height * 2 bytes. The measures are also set when the picture is refused, unless the headers
// could not be read at all.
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
    unsigned palette[256];
    if (bi.depth < 16)
        paletteWords(file, len, bi.depth, palette);
    // Runs before packing because it works on the file's own pixels, which packRow then reads;
    // this is why the file is not const here.
    if (diffuse && bi.depth >= 24)
        diffuseImage(data, bi.width, bi.height, bi.depth / 8);
    for (int32_t i = 0; i < bi.height; ++i)
        packRow(fileRowFor(data, bi, i), bi, palette, out + std::size_t(i) * std::size_t(bi.width) * 2);
    return true;
}

// Expects a bi that readBmpInfo accepted for this same file; nothing is checked again. Returns
// false as soon as the sink refuses a block, with the earlier blocks already delivered.
bool packRows(const uint8_t* file, std::size_t len, const BmpInfo& bi, bool diffuse, WordSink& sink, Lanes lanes)
{
    const uint8_t* data = file + bi.dataOffset;
    const std::size_t rowBytes = std::size_t(bi.width) * 2;
    // Blocks of whole bands small enough to stay in the cache.
    const int32_t bands = int32_t(std::max<std::size_t>(1, kBlockBytes / rowBytes / DiffusePacker::kBand));
    const int32_t blockRows = std::min(bi.height, bands * DiffusePacker::kBand);
    auto block = std::make_unique_for_overwrite<uint8_t[]>(std::size_t(blockRows) * rowBytes);

    unsigned palette[256];
    if (bi.depth < 16)
        paletteWords(file, len, bi.depth, palette);
    std::optional<DiffusePacker> diffuser;
    if (diffuse && bi.depth >= 24)
        diffuser.emplace(data, bi.rowSize, bi.width, bi.height, bi.depth / 8, lanes);

    for (int32_t i = 0; i < bi.height; i += blockRows) {
        // The last block may be shorter: 100 rows in blocks of 32 give three full blocks and one
        // of 4.
        const int32_t rows = std::min(blockRows, bi.height - i);
        if (diffuser) {
            // The diffuser is told only how many rows to produce, not which, so blocks must be
            // asked for in order and without gaps.
            diffuser->next(block.get(), rows);
        } else {
            for (int32_t r = 0; r < rows; ++r)
                packRow(fileRowFor(data, bi, i + r), bi, palette, block.get() + std::size_t(r) * rowBytes);
        }
        if (!sink.put(block.get(), std::size_t(rows) * rowBytes))
            return false;
    }
    return true;
}

} // namespace pixpack
