// Fuzz target of the BMP reader and packer: any bytes as a file, in both
// output modes. Each run works on an exact-size heap copy, so a read or write
// one byte past the file or the output trips the address sanitizer.
#include "pixpack/bmp.h"
#include "pixpack/walk.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<uint8_t[]> copyOf(const uint8_t* data, std::size_t size)
{
    std::unique_ptr<uint8_t[]> c(new uint8_t[size]);
    if (size)
        std::memcpy(c.get(), data, size);
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    pixpack::BmpInfo info;
    const bool valid = pixpack::readBmpInfo(data, size, info) == pixpack::BmpError::None;

    for (bool header : {false, true}) {
        auto file = copyOf(data, size);
        pixpack::Packed packed;
        const bool ok = pixpack::packFile(file.get(), size, header, packed);
        if (ok != valid)
            std::abort();
        if (ok && packed.size != std::size_t(info.width) * std::size_t(info.height) * 2 + (header ? 6 : 0))
            std::abort();
    }

    if (valid) {
        // The converter straight into an output area of exactly its size.
        auto file = copyOf(data, size);
        const std::size_t words = std::size_t(info.width) * std::size_t(info.height);
        std::unique_ptr<uint8_t[]> out(new uint8_t[words * 2]);
        int32_t w = 0, h = 0;
        if (!pixpack::convertBitmap(file.get(), size, out.get(), w, h, true) || w != info.width || h != info.height)
            std::abort();
    }
    return 0;
}
