// BMP reader and 16-bit packer: byte-exact output for every depth, and
// refusal of files it cannot pack.
#include "pixpack/bmp.h"
#include "pixpack/walk.h"
#include "pixpack_testkit.h"

#include <gtest/gtest.h>

using namespace pptest;

namespace {

struct Converted {
    bool ok = false;
    // No picture here has a side of -7, so a value still at -7 means the converter did not write
    // it.
    int32_t w = -7, h = -7;
    std::string words;   // hex of the output area
};

// Calls the converter twice: with a null output it reports the size, then it fills a buffer of
// that size. The first call must leave the pixels alone even when diffusing. Otherwise grey 100
// would already be 96 at the second call and give level 96 * 31 / 255 = 11, where the table
// expects 12.
Converted convert(Bytes file, bool diffuse)
{
    Converted c;
    int32_t w = -7, h = -7;
    c.ok = pixpack::convertBitmap(file.data(), file.size(), nullptr, w, h, diffuse);
    if (!c.ok) {
        c.w = w;
        c.h = h;
        return c;
    }
    // Two bytes for each pixel. A word the converter skips shows up as CD CD in the hex.
    Bytes out(std::size_t(w) * std::size_t(h) * 2, 0xCD);
    c.ok = pixpack::convertBitmap(file.data(), file.size(), out.data(), c.w, c.h, diffuse);
    c.words = hex(out);
    return c;
}

// Rows are given top row first, and trueColourRows puts them in the bottom-up order of the file.
// The first row sets the width, so there must be one.
BmpBuilder trueColour(const std::vector<std::vector<Bgr>>& topDown, int depth, uint8_t fourth = 0)
{
    BmpBuilder b;
    b.width = int32_t(topDown[0].size());
    b.height = int32_t(topDown.size());
    b.depth = uint16_t(depth);
    b.rows = trueColourRows(topDown, depth / 8, fourth);
    return b;
}

// Compression 0 makes the words 5-5-5 and 3 makes them 5-6-5; the refusal test passes other values
// on purpose.
BmpBuilder words16(const std::vector<std::vector<uint16_t>>& topDown, uint32_t compression)
{
    BmpBuilder b;
    b.width = int32_t(topDown[0].size());
    b.height = int32_t(topDown.size());
    b.depth = 16;
    b.compression = compression;
    b.rows = wordRows(topDown);
    return b;
}

const Bgr kWhite{255, 255, 255}, kBlack{0, 0, 0}, kRed{0, 0, 255}, kGreen{0, 255, 0}, kBlue{255, 0, 0},
    kGrey{100, 100, 100};

// Unlike the two builders above, this takes packed rows in file order, bottom row first. In the
// 1-bit case the second row given, A0 C0, is therefore the first row of the output. The width has
// to be passed in because packed bytes do not tell it.
BmpBuilder paletted(int depth, int32_t w, std::vector<Bgr> palette, std::vector<Bytes> fileRows)
{
    BmpBuilder b;
    b.width = w;
    b.height = int32_t(fileRows.size());
    b.depth = uint16_t(depth);
    b.palette = std::move(palette);
    b.rows = std::move(fileRows);
    return b;
}

std::vector<Bgr> palette16()
{
    std::vector<Bgr> p(16, kBlack);
    p[1] = kWhite;
    p[2] = kRed;
    p[3] = kGrey;
    p[15] = kGreen;
    return p;
}

} // namespace

TEST(Convert, ByteExactTable)
{
    struct Case {
        const char* name;
        Bytes file;
        bool diffuse;
        int32_t w, h;
        std::string words;
    };
    // One 24-bit pixel takes three bytes and one byte of filler. Dropping the filler after the
    // last row in the file must not make the picture count as cut.
    BmpBuilder missingFiller = trueColour({{kGrey}, {kWhite}}, 24);
    missingFiller.padLastRow = false;
    // With 16 entries in the file, entry 16 lies where the pixel row starts: its bytes 16, 0, 0
    // read as blue 16, which packs to 2 << 11 = 0x1000. Entry 255 would lie past the end of the
    // file and comes out black.
    BmpBuilder index16 = paletted(8, 4, palette16(), {{16, 0, 0, 255}});
    index16.colorsUsed = 16;
    BmpBuilder used16 = paletted(8, 2, palette16(), {{0, 15}});
    used16.colorsUsed = 16;

    // Words are low byte first, with red in bits 0 to 4, green in 5 to 10 and blue in 11 to 15.
    // Plain packing drops low bits: grey 100 gives 12, 100 / 4 = 25 and 12, the word 0x632C.
    // Diffusion scales instead, 100 * 63 / 255 = 24, hence 0C 63. A 5-5-5 green is doubled, so
    // white 7FFF becomes FFDF, and the top bit is ignored, so 8000 is black.
    const Case cases[] = {
        {"24-bit primaries", trueColour({{kWhite, kBlack, kRed, kGreen, kBlue, kGrey}}, 24).build(), false, 6, 1,
         "FF FF 00 00 1F 00 E0 07 00 F8 2C 63"},
        {"24-bit odd width, rows bottom-up", trueColour({{kRed, kGreen, kBlue}, {kWhite, kGrey, kBlack}}, 24).build(),
         false, 3, 2, "1F 00 E0 07 00 F8 FF FF 2C 63 00 00"},
        {"24-bit last row without filler", missingFiller.build(), false, 1, 2, "2C 63 FF FF"},
        {"32-bit ignores the fourth byte", trueColour({{kRed, kGrey}, {kBlue, kWhite}}, 32, 0xA7).build(), false, 2,
         2, "1F 00 2C 63 00 F8 FF FF"},
        {"16-bit 5-5-5", words16({{0x7FFF, 0x001F, 0x7C00}, {0x8000, 0x03E0, 0x0000}}, 0).build(), false, 3, 2,
         "DF FF 00 F8 1F 00 00 00 C0 07 00 00"},
        {"16-bit 5-6-5 swaps red and blue", words16({{0xF800, 0x07E0, 0xFFFF, 0x001F}}, 3).build(), false, 4, 1,
         "1F 00 E0 07 FF FF 00 F8"},
        {"1-bit width 10", paletted(1, 10, {kRed, kBlue}, {{0x01, 0x7F}, {0xA0, 0xC0}}).build(), false, 10, 2,
         "00 F8 1F 00 00 F8 1F 00 1F 00 1F 00 1F 00 1F 00 00 F8 00 F8 "
         "1F 00 1F 00 1F 00 1F 00 1F 00 1F 00 1F 00 00 F8 1F 00 00 F8"},
        {"4-bit width 3 uses the high nibble of the last byte", paletted(4, 3, palette16(), {{0x12, 0x3F}}).build(),
         false, 3, 1, "FF FF 1F 00 2C 63"},
        {"8-bit with 16 colours used", used16.build(), false, 2, 1, "00 00 E0 07"},
        {"8-bit palette read past the colours used", index16.build(), false, 4, 1, "00 10 00 00 00 00 00 00"},
        {"24-bit diffused 1x1", trueColour({{kGrey}}, 24).build(), true, 1, 1, "0C 63"},
        {"32-bit diffused 1x1", trueColour({{kGrey}}, 32).build(), true, 1, 1, "0C 63"},
        {"24-bit diffused 2x2 grey 8", trueColour({{{8, 8, 8}, {8, 8, 8}}, {{8, 8, 8}, {8, 8, 8}}}, 24).build(), true,
         2, 2, "20 00 41 08 41 08 41 08"},
        {"32-bit diffused 2x2 grey 8", trueColour({{{8, 8, 8}, {8, 8, 8}}, {{8, 8, 8}, {8, 8, 8}}}, 32).build(), true,
         2, 2, "20 00 41 08 41 08 41 08"},
        {"24-bit diffused white and black", trueColour({{kWhite, kBlack, kWhite}}, 24).build(), true, 3, 1,
         "FF FF 00 00 FF FF"},
        {"24-bit diffused, last row without filler", missingFiller.build(), true, 1, 2, "0C 63 FF FF"},
        {"palette pictures are never diffused", paletted(4, 3, palette16(), {{0x12, 0x30}}).build(), true, 3, 1,
         "FF FF 1F 00 2C 63"},
        {"16-bit pictures are never diffused", words16({{0x7FFF, 0x0421}}, 0).build(), true, 2, 1, "DF FF 41 08"},
    };
    for (const Case& c : cases) {
        const Converted got = convert(c.file, c.diffuse);
        EXPECT_TRUE(got.ok) << c.name;
        EXPECT_EQ(got.w, c.w) << c.name;
        EXPECT_EQ(got.h, c.h) << c.name;
        EXPECT_EQ(got.words, c.words) << c.name;
    }
}

TEST(Convert, DiffusionWorksInTheCallersCopy)
{
    Bytes file = trueColour({{kGrey}}, 24).build();
    int32_t w = 0, h = 0;
    uint8_t out[2];
    ASSERT_TRUE(pixpack::convertBitmap(file.data(), file.size(), out, w, h, true));
    // The pixels start at 54, after headers of 14 and 40 bytes. Grey 100 becomes levels 12, 24 and
    // 12, stored as 12 * 8 and 24 * 4, which are both 96, or 0x60.
    EXPECT_EQ(hex(file.data() + 54, 3), "60 60 60");
}

TEST(Convert, RefusesWhatItCannotPack)
{
    auto with = [](auto change) {
        BmpBuilder b = trueColour({{kGrey, kGrey, kGrey}, {kGrey, kGrey, kGrey}}, 24);
        change(b);
        return b.build();
    };
    // Overwrites bytes of a finished file: offset 10 holds the start of the pixels, 18 the width
    // and 22 the height, low byte first. The patch must end inside the file, 54 + 2 * 12 = 78
    // bytes for good.
    auto patched = [](Bytes file, std::size_t at, std::vector<uint8_t> bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            file[at + i] = bytes[i];
        return file;
    };
    const Bytes good = with([](BmpBuilder&) {});
    // The counterpart of missingFiller: a lost filler is accepted, one lost pixel byte is not.
    Bytes oneShort = good;
    oneShort.resize(oneShort.size() - 4);   // last row: filler and one pixel byte gone
    // The header asks for 9 rows of 4 bytes but the encoded data has 4 bytes in all, so the
    // refusal is Truncated, not BadCompression.
    BmpBuilder rle = paletted(8, 4, palette16(), {{2, 4, 0, 1}});
    rle.compression = 1;
    rle.height = 9;   // an encoded picture is shorter than its rows

    // sizeKnown means the headers were whole enough to give a size, even though the file is
    // refused. Several cases sit on a limit: offset 53 is one too low, side 65536 one too high,
    // and 65535 x 65535 has allowed sides but too many pixels.
    struct Case {
        const char* name;
        Bytes file;
        pixpack::BmpError error;
        bool sizeKnown;
    } cases[] = {
        {"empty", {}, pixpack::BmpError::NotBitmap, false},
        {"just B", {'B'}, pixpack::BmpError::NotBitmap, false},
        {"not BM", patched(good, 0, {'M', 'B'}), pixpack::BmpError::NotBitmap, false},
        {"headers cut", Bytes(good.begin(), good.begin() + 53), pixpack::BmpError::Truncated, false},
        {"depth 0", with([](BmpBuilder& b) { b.depth = 0; }), pixpack::BmpError::BadDepth, true},
        {"depth 2", with([](BmpBuilder& b) { b.depth = 2; }), pixpack::BmpError::BadDepth, true},
        {"depth 9", with([](BmpBuilder& b) { b.depth = 9; }), pixpack::BmpError::BadDepth, true},
        {"depth 15", with([](BmpBuilder& b) { b.depth = 15; }), pixpack::BmpError::BadDepth, true},
        {"depth 64", with([](BmpBuilder& b) { b.depth = 64; }), pixpack::BmpError::BadDepth, true},
        {"16-bit compression 1", words16({{1, 2}}, 1).build(), pixpack::BmpError::BadCompression, true},
        {"16-bit compression 6", words16({{1, 2}}, 6).build(), pixpack::BmpError::BadCompression, true},
        {"width 0", with([](BmpBuilder& b) { b.width = 0; }), pixpack::BmpError::BadSize, true},
        {"width -3", with([](BmpBuilder& b) { b.width = -3; }), pixpack::BmpError::BadSize, true},
        {"height 0", with([](BmpBuilder& b) { b.height = 0; }), pixpack::BmpError::BadSize, true},
        {"top-down height -2", with([](BmpBuilder& b) { b.height = -2; }), pixpack::BmpError::BadSize, true},
        {"width past 65535", patched(good, 18, {0x00, 0x00, 0x01, 0x00}), pixpack::BmpError::TooLarge, true},
        {"height past 65535", patched(good, 22, {0xFF, 0xFF, 0xFF, 0x7F}), pixpack::BmpError::TooLarge, true},
        {"too many pixels", patched(good, 18, {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}), pixpack::BmpError::TooLarge,
         true},
        {"offset 0", patched(good, 10, {0, 0, 0, 0}), pixpack::BmpError::BadOffset, true},
        {"offset 53", patched(good, 10, {53, 0, 0, 0}), pixpack::BmpError::BadOffset, true},
        {"offset past the end", patched(good, 10, {0xF0, 0, 0, 0}), pixpack::BmpError::Truncated, true},
        {"offset 4 GB", patched(good, 10, {0xFF, 0xFF, 0xFF, 0xFF}), pixpack::BmpError::Truncated, true},
        {"pixel rows cut", oneShort, pixpack::BmpError::Truncated, true},
        {"rows missing", patched(good, 22, {3, 0, 0, 0}), pixpack::BmpError::Truncated, true},
        {"run-length 8-bit", rle.build(), pixpack::BmpError::Truncated, true},
    };
    for (const Case& c : cases) {
        pixpack::BmpInfo info;
        EXPECT_EQ(pixpack::readBmpInfo(c.file.data(), c.file.size(), info), c.error) << c.name;

        Bytes file = c.file;
        int32_t w = -7, h = -7;
        Bytes out(64, 0xCD);
        EXPECT_FALSE(pixpack::convertBitmap(file.data(), file.size(), nullptr, w, h, false)) << c.name;
        // Refusal must come before the first write. This call asks for diffusion, the mode that
        // rewrites file bytes, so the file comparison below would show pixels changed ahead of the
        // checks.
        EXPECT_FALSE(pixpack::convertBitmap(file.data(), file.size(), out.data(), w, h, true)) << c.name;
        EXPECT_EQ(out, Bytes(64, 0xCD)) << c.name << ": output area untouched";
        EXPECT_EQ(file, c.file) << c.name << ": file bytes untouched";
        if (c.sizeKnown) {
            // A refused size is still passed on as it was read: width -3 gives w = -3.
            EXPECT_EQ(w, info.width) << c.name;
            EXPECT_EQ(h, info.height) << c.name;
        } else {
            EXPECT_EQ(w, -7) << c.name << ": width kept";
            EXPECT_EQ(h, -7) << c.name << ": height kept";
        }
        pixpack::Packed packed;
        EXPECT_FALSE(pixpack::packFile(file.data(), file.size(), false, packed)) << c.name;
        EXPECT_FALSE(pixpack::packFile(file.data(), file.size(), true, packed)) << c.name;
    }
}

TEST(Convert, HeaderModeIsPlainPackingBehindTheSize)
{
    // A width of 300 is 0x012C and needs both bytes, so the byte order shows: header sizes go high
    // byte first, pixel words low byte first.
    std::vector<std::vector<Bgr>> picture(2, std::vector<Bgr>(300, kGrey));
    picture[0][0] = kRed;
    for (int depth : {24, 32}) {
        Bytes file = trueColour(picture, depth).build();
        pixpack::Packed withHeader, plain;
        ASSERT_TRUE(pixpack::packFile(file.data(), file.size(), true, withHeader));
        ASSERT_EQ(withHeader.size, 6u + 300 * 2 * 2);
        EXPECT_EQ(hex(withHeader.bytes.get(), 10), "01 2C 00 02 00 00 1F 00 2C 63");

        // Built anew so that the second result does not depend on what the first call did to its
        // buffer. Red hits its level exactly and passes on no error, so the grey beside it packs
        // as if it stood alone.
        Bytes again = trueColour(picture, depth).build();
        ASSERT_TRUE(pixpack::packFile(again.data(), again.size(), false, plain));
        ASSERT_EQ(plain.size, 300u * 2 * 2);
        EXPECT_EQ(hex(plain.bytes.get(), 4), "1F 00 0C 63") << "the default diffuses";
    }
}

TEST(Convert, LargestSideStillFitsTheHeader)
{
    // 65535 bits round up to 8192 bytes. 0x80 sets the first pixel of each eight, so the six
    // header bytes are followed by one white word, seven black ones and the next white.
    BmpBuilder b = paletted(1, 65535, {kBlack, kWhite}, {Bytes(8192, 0x80)});
    Bytes file = b.build();
    pixpack::Packed packed;
    ASSERT_TRUE(pixpack::packFile(file.data(), file.size(), true, packed));
    ASSERT_EQ(packed.size, 6u + 65535 * 2);
    EXPECT_EQ(hex(packed.bytes.get(), 24), "FF FF 00 01 00 00 FF FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF FF");
}
