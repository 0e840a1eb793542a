#pragma once
// Test helpers for the converter: BMP files built byte by byte, temporary
// folders, and running the real program.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pptest {

using Bytes = std::vector<uint8_t>;

struct Bgr {
    uint8_t b, g, r;
};

// A BMP file: 14 + 40 header bytes, then `palette` (4 bytes an entry), then
// the rows in file order, each padded to the standard ((w*depth+31)/32)*4.
// The pixel data offset is 54 + palette size unless `dataOffset` is given.
struct BmpBuilder {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t depth = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    std::vector<Bgr> palette;
    std::vector<Bytes> rows;        // file order: bottom row of the picture first
    int64_t dataOffset = -1;
    bool padLastRow = true;

    Bytes build() const;
};

// Rows of 3- or 4-byte pixels from a top-to-bottom grid of colours.
std::vector<Bytes> trueColourRows(const std::vector<std::vector<Bgr>>& topDown, int pixelSize,
                                  uint8_t fourth = 0);
// Rows of 16-bit words from a top-to-bottom grid.
std::vector<Bytes> wordRows(const std::vector<std::vector<uint16_t>>& topDown);

std::string hex(const Bytes& b);              // "0C 63 20 00"
std::string hex(const uint8_t* p, std::size_t n);

Bytes readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const Bytes& b);

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

struct RunResult {
    int exitCode = -1;
    std::string out;          // everything on standard output
    long keysRead = 0;        // bytes the program took from its standard input
};

// Runs the built program with `args` in folder `cwd`; its standard input is
// a file holding `input`.
RunResult runProgram(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                     const std::string& input = "\n\n\n");

std::filesystem::path programPath();
std::filesystem::path sourceDir();

// Names of the files in a folder, sorted.
std::vector<std::string> listFolder(const std::filesystem::path& p);

} // namespace pptest
