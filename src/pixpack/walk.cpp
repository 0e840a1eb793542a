#include "walk.h"

#include "bmp.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pixpack {

namespace {

void say(std::FILE* console, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), console);
    std::fflush(console);
}

// One character from the console, as "Press Enter" asks; end of input or a
// closed console ends the wait as well.
void waitForKey(int keyFd)
{
    char c;
    while (::read(keyFd, &c, 1) < 0 && errno == EINTR) {
    }
}

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

bool readWhole(const std::string& path, std::unique_ptr<uint8_t[]>& data, std::size_t& len)
{
    // Not blocking: an entry named like a picture may be a pipe or a device,
    // which is then refused below instead of hanging the walk.
    Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (in.fd < 0)
        return false;
    struct stat st;
    if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0
        || uint64_t(st.st_size) > kMaxFileBytes)
        return false;
    len = std::size_t(st.st_size);
    data = std::make_unique_for_overwrite<uint8_t[]>(len ? len : 1);
    std::size_t got = 0;
    while (got < len) {
        const ssize_t n = ::read(in.fd, data.get() + got, len - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;   // error, or the file shrank under us
        got += std::size_t(n);
    }
    return true;
}

bool writeWhole(int fd, const uint8_t* data, std::size_t len)
{
    std::size_t done = 0;
    while (done < len) {
        const ssize_t n = ::write(fd, data + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

bool endsWithBmp(const char* name)
{
    const std::size_t n = std::strlen(name);
    return n >= 4 && std::memcmp(name + n - 4, ".bmp", 4) == 0;
}

std::string currentFolder()
{
    std::string buf(256, '\0');
    for (;;) {
        if (::getcwd(buf.data(), buf.size()) != nullptr) {
            buf.resize(std::strlen(buf.c_str()));
            return buf;
        }
        if (errno != ERANGE || buf.size() > (1u << 20))
            return ".";
        buf.resize(buf.size() * 2);
    }
}

} // namespace

bool packFile(uint8_t* file, std::size_t len, bool header, Packed& out)
{
    int32_t w = 0, h = 0;
    if (!convertBitmap(file, len, nullptr, w, h, false))
        return false;
    const std::size_t offset = header ? 6 : 0;
    out.size = std::size_t(w) * std::size_t(h) * 2 + offset;
    out.bytes = std::make_unique_for_overwrite<uint8_t[]>(out.size);
    if (header) {
        out.bytes[0] = uint8_t((w >> 8) & 0xFF);
        out.bytes[1] = uint8_t(w & 0xFF);
        out.bytes[2] = uint8_t((h >> 8) & 0xFF);
        out.bytes[3] = uint8_t(h & 0xFF);
        out.bytes[4] = 0;
        out.bytes[5] = 0;
    }
    // The header mode is the plain packing; the default diffuses.
    if (!convertBitmap(file, len, out.bytes.get() + offset, w, h, !header)) {
        out.bytes.reset();
        out.size = 0;
        return false;
    }
    return true;
}

FileOutcome convertFile(const std::string& inPath, const std::string& outPath, bool header)
{
    Packed packed;
    try {
        std::unique_ptr<uint8_t[]> data;
        std::size_t len = 0;
        if (!readWhole(inPath, data, len))
            return FileOutcome::Unreadable;
        if (!packFile(data.get(), len, header, packed))
            return FileOutcome::NotConverted;
    } catch (const std::bad_alloc&) {
        // A picture too big for this machine is skipped like any other.
        return FileOutcome::Unreadable;
    }   // the input buffer goes before the output is written

    // A caller waiting for the output must never find half a file. The
    // temporary name is short, so that any name the output may have still
    // leaves room for it, and freshly created, so it never writes through
    // something already there.
    const std::size_t slash = outPath.rfind('/');
    const std::string temp = (slash == std::string::npos ? std::string() : outPath.substr(0, slash + 1))
                           + ".pixpack-" + std::to_string(::getpid()) + ".tmp";
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    Fd out(::open(temp.c_str(), flags, 0666));
    if (out.fd < 0 && errno == EEXIST && ::unlink(temp.c_str()) == 0)
        out.fd = ::open(temp.c_str(), flags, 0666);   // left over from a run that was killed
    if (out.fd < 0)
        return FileOutcome::WriteFailed;
    const bool ok = writeWhole(out.fd, packed.bytes.get(), packed.size);
    const int closed = ::close(out.fd);
    out.fd = -1;
    if (!ok || closed != 0 || ::rename(temp.c_str(), outPath.c_str()) != 0) {
        ::unlink(temp.c_str());
        return FileOutcome::WriteFailed;
    }
    return FileOutcome::Written;
}

int convertFolder(const std::string& folder, bool header, std::FILE* console, int keyFd)
{
    say(console, folder + "/*.*\r\n");
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        say(console, "Find file failed, Error \n");
        waitForKey(keyFd);
        return -1;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (!endsWithBmp(name))
            continue;
        const std::string fullPath = folder + "/" + name;
        say(console, fullPath + "\r\n");
        const std::string outPath = fullPath.substr(0, fullPath.size() - 3) + "bin";
        // Nothing is reported for a file that cannot be read or converted.
        convertFile(fullPath, outPath, header);
    }
    ::closedir(dir);
    return 1;
}

int runPixpack(int argc, const char* const* argv, std::FILE* console, int keyFd)
{
    bool header = false;
    bool wait = false;
    bool folderTaken = false;
    std::string folder = currentFolder();

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg == nullptr)
            continue;
        if (arg[0] == '-') {
            // Only the second character counts: "-input" acts as "-i".
            switch (arg[1]) {
            case 'i': header = true; break;
            case 'd': wait = true; break;
            case 'v': say(console, kVersionText); break;
            default: break;
            }
            continue;
        }
        if (!folderTaken && arg[0] != '\0' && ::access(arg, R_OK) == 0) {
            folder = arg;
            folderTaken = true;
        }
    }

    convertFolder(folder, header, console, keyFd);

    if (wait) {
        say(console, "\r\nPlease Press Enter,exit program");
        waitForKey(keyFd);
    }
    return 0;
}

} // namespace pixpack
