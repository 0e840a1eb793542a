#include "walk.h"

#include "bmp.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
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

// While an input is mapped, a bus error inside the mapping means the file
// shrank under it: the lost pages are replaced by zeros and the conversion
// runs to its end, to be thrown away. One mapping is guarded at a time.
struct BusGuard {
    volatile std::uintptr_t start = 0, end = 0;
    volatile std::sig_atomic_t lost = 0;
    std::uintptr_t pageSize = 4096;
    bool installed = false;
    struct sigaction previous {};
};
BusGuard busGuard;

void onBusError(int sig, siginfo_t* info, void* context)
{
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (at >= busGuard.start && at < busGuard.end) {
        const std::uintptr_t page = at & ~(busGuard.pageSize - 1);
        if (::mmap(reinterpret_cast<void*>(page), busGuard.pageSize, PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            busGuard.lost = 1;
            return;
        }
    }
    // Not ours: whatever handled it before does, once the access repeats.
    if ((busGuard.previous.sa_flags & SA_SIGINFO) != 0 && busGuard.previous.sa_sigaction != nullptr) {
        busGuard.previous.sa_sigaction(sig, info, context);
        return;
    }
    ::sigaction(SIGBUS, &busGuard.previous, nullptr);
}

bool guardMapping(const void* map, std::size_t size)
{
    if (busGuard.end != 0)
        return false;
    if (!busGuard.installed) {
        const long page = ::sysconf(_SC_PAGESIZE);
        if (page > 0)
            busGuard.pageSize = std::uintptr_t(page);
        struct sigaction act {};
        act.sa_sigaction = onBusError;
        act.sa_flags = SA_SIGINFO;
        sigemptyset(&act.sa_mask);
        if (::sigaction(SIGBUS, &act, &busGuard.previous) != 0)
            return false;
        busGuard.installed = true;
    }
    busGuard.lost = 0;
    busGuard.start = reinterpret_cast<std::uintptr_t>(map);
    busGuard.end = busGuard.start + size;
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

// Puts the finished temporary file at outPath in one step. An old output
// file is exchanged with it and then removed: as atomic as a rename over it,
// without the flush of the new data to disk that ext4 starts for a rename
// over an existing file (several milliseconds).
bool putInPlace(const std::string& temp, const std::string& outPath)
{
#ifdef RENAME_EXCHANGE
    struct stat st;
    if (::lstat(outPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)
        && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, outPath.c_str(), RENAME_EXCHANGE) == 0) {
        if (::lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            ::unlink(temp.c_str());
            return true;
        }
        // Something else took the old file's place meanwhile: put it back.
        ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, outPath.c_str(), RENAME_EXCHANGE);
        return false;
    }
#endif
    return ::rename(temp.c_str(), outPath.c_str()) == 0;
}

// The size header of the "-i" output: width and height big-endian, two zeros.
void sizeHeader(const BmpInfo& bi, uint8_t* out)
{
    out[0] = uint8_t((bi.width >> 8) & 0xFF);
    out[1] = uint8_t(bi.width & 0xFF);
    out[2] = uint8_t((bi.height >> 8) & 0xFF);
    out[3] = uint8_t(bi.height & 0xFF);
    out[4] = 0;
    out[5] = 0;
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

InputFile::~InputFile()
{
    if (map_ != nullptr) {
        busGuard.start = 0;
        busGuard.end = 0;
        ::munmap(map_, mapSize_);
    }
}

bool InputFile::lost() const { return map_ != nullptr && busGuard.lost != 0; }

bool InputFile::open(const std::string& path)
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
    const std::size_t len = std::size_t(st.st_size);
    if (len == 0) {
        static const uint8_t nothing = 0;
        data_ = &nothing;
        return true;
    }
    // Mapped, the file's cached pages are used as they are: no copy, and no
    // fresh memory to fill.
    void* map = ::mmap(nullptr, len, PROT_READ, MAP_PRIVATE | MAP_POPULATE, in.fd, 0);
    if (map != MAP_FAILED) {
        if (guardMapping(map, len)) {
            map_ = map;
            mapSize_ = len;
            data_ = static_cast<const uint8_t*>(map);
            size_ = len;
            return true;
        }
        ::munmap(map, len);
    }
    copy_ = std::make_unique_for_overwrite<uint8_t[]>(len);
    std::size_t got = 0;
    while (got < len) {
        const ssize_t n = ::read(in.fd, copy_.get() + got, len - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;   // error, or the file shrank under us
        got += std::size_t(n);
    }
    data_ = copy_.get();
    size_ = len;
    return true;
}

bool packFile(const uint8_t* file, std::size_t len, bool header, Packed& out)
{
    BmpInfo bi;
    if (readBmpInfo(file, len, bi) != BmpError::None)
        return false;
    struct Append : WordSink {
        uint8_t* at;
        bool put(const uint8_t* bytes, std::size_t n) override
        {
            std::memcpy(at, bytes, n);
            at += n;
            return true;
        }
    } sink;
    const std::size_t offset = header ? 6 : 0;
    out.size = std::size_t(bi.width) * std::size_t(bi.height) * 2 + offset;
    out.bytes = std::make_unique_for_overwrite<uint8_t[]>(out.size);
    if (header)
        sizeHeader(bi, out.bytes.get());
    sink.at = out.bytes.get() + offset;
    // The header mode is the plain packing; the default diffuses.
    return packRows(file, len, bi, !header, sink);
}

FileOutcome convertInput(const InputFile& in, const std::string& outPath, bool header)
{
    BmpInfo bi;
    if (readBmpInfo(in.data(), in.size(), bi) != BmpError::None)
        return in.lost() ? FileOutcome::Unreadable : FileOutcome::NotConverted;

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

    // The words go out block by block as they are made.
    struct ToFile : WordSink {
        int fd;
        explicit ToFile(int f) : fd(f) {}
        bool put(const uint8_t* bytes, std::size_t n) override { return writeWhole(fd, bytes, n); }
    } sink(out.fd);
    bool ok = false;
    bool tooBig = false;
    try {
        uint8_t head[6];
        sizeHeader(bi, head);
        ok = (!header || sink.put(head, sizeof head)) && packRows(in.data(), in.size(), bi, !header, sink);
    } catch (const std::bad_alloc&) {
        tooBig = true;   // a picture too big for this machine is skipped like any other
    }
    const int closed = ::close(out.fd);
    out.fd = -1;
    if (tooBig || in.lost()) {
        ::unlink(temp.c_str());
        return FileOutcome::Unreadable;
    }
    if (!ok || closed != 0 || !putInPlace(temp, outPath)) {
        ::unlink(temp.c_str());
        return FileOutcome::WriteFailed;
    }
    return FileOutcome::Written;
}

FileOutcome convertFile(const std::string& inPath, const std::string& outPath, bool header)
{
    InputFile in;
    try {
        if (!in.open(inPath))
            return FileOutcome::Unreadable;
    } catch (const std::bad_alloc&) {
        return FileOutcome::Unreadable;
    }
    return convertInput(in, outPath, header);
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
