#pragma once
// The converter program: its command line, the walk over one folder and the
// writing of each output file.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace pixpack {

inline constexpr const char* kVersionText = "1.00";
// A file bigger than this is not read at all.
inline constexpr uint64_t kMaxFileBytes = uint64_t(1) << 30;

enum class FileOutcome {
    Written,       // output file complete and in place
    Unreadable,    // not a regular file, too big, or a read failed
    NotConverted,  // not a BMP that can be packed: no output
    WriteFailed,   // the output could not be written; nothing left behind
};

// The output bytes for one BMP held in memory (`file` is only read).
// Without header: width*height words, diffused for 24/32 bits. With header:
// 6 bytes (width, height big-endian, two zeros) then the plain words.
struct Packed {
    std::unique_ptr<uint8_t[]> bytes;
    std::size_t size = 0;
};
bool packFile(const uint8_t* file, std::size_t len, bool header, Packed& out);

// The bytes of one input file: mapped where the file system allows it,
// read into memory otherwise. Should the file shrink while it is mapped,
// the pages it lost read as zeros and lost() tells.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False for anything but a readable regular file of at most kMaxFileBytes.
    bool open(const std::string& path);
    const uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool lost() const;

private:
    const uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    void* map_ = nullptr;
    std::size_t mapSize_ = 0;
    std::unique_ptr<uint8_t[]> copy_;
};

// Converts an opened input into outPath. The output goes to a temporary
// name in the same folder first and is renamed into place once complete.
FileOutcome convertInput(const InputFile& in, const std::string& outPath, bool header);

// The same from the file at inPath.
FileOutcome convertFile(const std::string& inPath, const std::string& outPath, bool header);

// Converts every entry of `folder` whose name ends in ".bmp" into the same
// name ending in ".bin", printing the pattern and each path on `console`.
// Returns 1, or -1 when the folder cannot be listed (after reading one
// character from keyFd, as the message asks).
int convertFolder(const std::string& folder, bool header, std::FILE* console, int keyFd);

// The whole program; returns the exit code (always 0).
int runPixpack(int argc, const char* const* argv, std::FILE* console, int keyFd);

} // namespace pixpack
