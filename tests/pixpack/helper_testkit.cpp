/*
 * Builds BMP images in memory, moves bytes to and from disk, and runs the converter as a child
 * process. The row helpers turn a top-down grid into unpadded bottom-up rows, which the builder
 * then pads and places after the header and palette. A run takes its input from a file and sends
 * its output to another, both in a temporary folder that is gone when the call returns. File and
 * folder helpers report failure by throwing.
 */
#include "pixpack_testkit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pptest {

namespace {

// Low byte first, as BMP requires. The buffer must already reach past the last byte written, since
// nothing grows it here.
void put16(Bytes& b, std::size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void put32(Bytes& b, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

} // namespace

Bytes BmpBuilder::build() const
{
    // Bytes in a row, rounded up to a multiple of 4: 3 pixels of 24 bits give (72 + 31) / 32 * 4 =
    // 12. A negative width counts as 0 here but is still written to the header as given.
    const std::size_t stride = (std::size_t(width > 0 ? width : 0) * depth + 31) / 32 * 4;
    const std::size_t paletteBytes = palette.size() * 4;
    const std::size_t offset = dataOffset >= 0 ? std::size_t(dataOffset) : 54 + paletteBytes;
    // Large enough for header and palette even when dataOffset is smaller, so the writes below
    // stay inside. The resize to offset then cuts or extends it to where the pixels start.
    Bytes b(std::max<std::size_t>(54 + paletteBytes, offset), 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 10, uint32_t(offset));
    put32(b, 14, 40);
    put32(b, 18, uint32_t(width));
    put32(b, 22, uint32_t(height));
    put16(b, 26, 1);
    put16(b, 28, depth);
    put32(b, 30, compression);
    put32(b, 46, colorsUsed);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        b[54 + i * 4] = palette[i].b;
        b[54 + i * 4 + 1] = palette[i].g;
        b[54 + i * 4 + 2] = palette[i].r;
    }
    b.resize(offset);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        Bytes row = rows[y];
        const bool last = y + 1 == rows.size();
        // Rows longer than the stride are kept whole. With padLastRow off, the file can end right
        // after the last row's own bytes.
        if (row.size() < stride && (padLastRow || !last))
            row.resize(stride, 0);
        b.insert(b.end(), row.begin(), row.end());
    }
    // The file size is known only now that the rows are in.
    put32(b, 2, uint32_t(b.size()));
    return b;
}

std::vector<Bytes> trueColourRows(const std::vector<std::vector<Bgr>>& topDown, int pixelSize, uint8_t fourth)
{
    std::vector<Bytes> rows;
    // BMP stores the bottom row first, so the grid is walked backwards.
    for (auto it = topDown.rbegin(); it != topDown.rend(); ++it) {
        Bytes row;
        for (const Bgr& p : *it) {
            row.push_back(p.b);
            row.push_back(p.g);
            row.push_back(p.r);
            if (pixelSize == 4)
                row.push_back(fourth);
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<Bytes> wordRows(const std::vector<std::vector<uint16_t>>& topDown)
{
    std::vector<Bytes> rows;
    for (auto it = topDown.rbegin(); it != topDown.rend(); ++it) {
        Bytes row;
        for (uint16_t w : *it) {
            row.push_back(uint8_t(w));
            row.push_back(uint8_t(w >> 8));
        }
        rows.push_back(row);
    }
    return rows;
}

std::string hex(const uint8_t* p, std::size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (i)
            s += ' ';
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

std::string hex(const Bytes& b) { return hex(b.data(), b.size()); }

Bytes readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + p.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& p, const Bytes& b)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
}

TempDir::TempDir()
{
    // mkdtemp writes the chosen name over the X characters, so it needs a string it can change,
    // and path_ is set from the result.
    std::string tmpl = (fs::temp_directory_path() / "pixpack-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path programPath()
{
    // The folder from the environment wins only if it holds the program; otherwise the path set at
    // build time is used.
    if (const char* bin = std::getenv("QZ_BIN_DIR"); bin && *bin && fs::exists(fs::path(bin) / "pixpack"))
        return fs::path(bin) / "pixpack";
    return PIXPACK_EXE;
}

fs::path sourceDir()
{
    if (const char* src = std::getenv("QZ_SOURCE_DIR"); src && *src)
        return src;
    return QZ_SOURCE_TREE;
}

RunResult runProgram(const std::vector<std::string>& args, const fs::path& cwd, const std::string& input)
{
    TempDir io;
    writeFile(io / "stdin", Bytes(input.begin(), input.end()));
    const int inFd = ::open((io / "stdin").c_str(), O_RDONLY);
    const int outFd = ::open((io / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (inFd < 0 || outFd < 0)
        throw std::runtime_error("cannot open the program's standard files");

    const std::string exe = programPath().string();
    std::vector<std::string> argStore;
    argStore.push_back(exe);
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into argStore, so they are taken once it is complete: adding a string
    // later could move the others.
    for (std::string& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child leaves through _exit, which skips the exit handlers and stream buffers it
        // inherited from the test process. 126 means the folder could not be entered, 127 that the
        // program could not be started. A relative program path would be looked up from cwd.
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        ::dup2(inFd, 0);
        ::dup2(outFd, 1);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    RunResult r;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program ended by a signal gives 128 plus its number, so signal 9 gives 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The child shared this open file, so its offset tells what it read.
    r.keysRead = long(::lseek(inFd, 0, SEEK_CUR));
    ::close(inFd);
    ::close(outFd);
    // Read after the wait, so the output is complete.
    const Bytes out = readFile(io / "stdout");
    r.out.assign(out.begin(), out.end());
    return r;
}

std::vector<std::string> listFolder(const fs::path& p)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(p))
        names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, and sorting lets tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace pptest
