// Fuzz target of the BMP reader and packer: any bytes as a file, in both
// output modes. Each run works on an exact-size heap copy, so a read or write
// one byte past the file or the output trips the address sanitizer. The
// one-pass packer (scalar and vector lanes) must give the in-place
// converter's bytes, and the program's own file path (a mapped input, a
// streamed output) the same bytes again.
#include "pixpack/bmp.h"
#include "pixpack/walk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

std::unique_ptr<uint8_t[]> copyOf(const uint8_t* data, std::size_t size)
{
    std::unique_ptr<uint8_t[]> c(new uint8_t[size]);
    if (size)
        std::memcpy(c.get(), data, size);
    return c;
}

struct Exact : pixpack::WordSink {
    std::unique_ptr<uint8_t[]> bytes;
    std::size_t size = 0, used = 0;
    explicit Exact(std::size_t n) : bytes(new uint8_t[n]), size(n) {}
    bool put(const uint8_t* b, std::size_t n) override
    {
        if (n > size - used)
            std::abort();
        std::memcpy(bytes.get() + used, b, n);
        used += n;
        return true;
    }
};

// In memory where there is such a place: the file system's journal would
// set the pace otherwise. Removed at exit.
char folder[] = "/dev/shm/pixpack-fuzz-XXXXXX";
char inPath[sizeof folder + 8], outPath[sizeof folder + 8];

void makeScratchFolder()
{
    if (::access("/dev/shm", W_OK) != 0)
        std::memcpy(folder, "/tmp/pixpack-fuzz-XXXXXX", sizeof "/tmp/pixpack-fuzz-XXXXXX");
    if (::mkdtemp(folder) == nullptr)
        std::abort();
    std::snprintf(inPath, sizeof inPath, "%s/in.bmp", folder);
    std::snprintf(outPath, sizeof outPath, "%s/in.bin", folder);
    std::atexit([] {
        ::unlink(inPath);
        ::unlink(outPath);
        ::rmdir(folder);
    });
}

std::unique_ptr<uint8_t[]> readBack(const std::string& path, std::size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return nullptr;
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size + 1]);
    const std::size_t got = std::fread(bytes.get(), 1, size + 1, f);
    std::fclose(f);
    return got == size ? std::move(bytes) : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    pixpack::BmpInfo info;
    const bool valid = pixpack::readBmpInfo(data, size, info) == pixpack::BmpError::None;
    const std::size_t words = valid ? std::size_t(info.width) * std::size_t(info.height) : 0;

    // The program's path: the file written out, converted by name.
    static const bool ready = (makeScratchFolder(), true);
    (void)ready;
    const std::string in = inPath, out = outPath;
    if (std::FILE* f = std::fopen(in.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        std::abort();
    }

    for (bool header : {false, true}) {
        auto file = copyOf(data, size);
        pixpack::Packed packed;
        const bool ok = pixpack::packFile(file.get(), size, header, packed);
        if (ok != valid)
            std::abort();
        if (ok && packed.size != words * 2 + (header ? 6 : 0))
            std::abort();
        if (std::memcmp(file.get(), data, size) != 0)
            std::abort();

        // A valid picture's output goes over the one before it, if any.
        if (!valid)
            ::unlink(out.c_str());
        const pixpack::FileOutcome outcome = pixpack::convertFile(in, out, header);
        if (outcome != (valid ? pixpack::FileOutcome::Written : pixpack::FileOutcome::NotConverted))
            std::abort();
        if (valid) {
            auto written = readBack(out, packed.size);
            if (!written || std::memcmp(written.get(), packed.bytes.get(), packed.size) != 0)
                std::abort();
        } else if (::access(out.c_str(), F_OK) == 0) {
            std::abort();
        }
    }

    if (valid) {
        // The in-place converter straight into an output area of exactly its
        // size, and the one-pass packer on every path, byte for byte alike.
        for (bool diffuse : {true, false}) {
            auto file = copyOf(data, size);
            std::unique_ptr<uint8_t[]> want(new uint8_t[words * 2]);
            int32_t w = 0, h = 0;
            if (!pixpack::convertBitmap(file.get(), size, want.get(), w, h, diffuse) || w != info.width
                || h != info.height)
                std::abort();
            for (pixpack::Lanes lanes : {pixpack::Lanes::Scalar, pixpack::Lanes::Sse2}) {
                Exact got(words * 2);
                if (!pixpack::packRows(data, size, info, diffuse, got, lanes) || got.used != words * 2
                    || std::memcmp(got.bytes.get(), want.get(), words * 2) != 0)
                    std::abort();
            }
        }
    }
    return 0;
}
