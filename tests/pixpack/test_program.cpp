// The converter program run as a process: command line, console lines,
// which files it converts, what it writes and what it leaves alone.
#include "pixpack/bmp.h"
#include "pixpack/walk.h"
#include "pixpack_testkit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace pptest;

namespace {

// A 24-bit picture with a gradient and odd width, so rows carry filler and
// the diffusion has work to do.
Bytes gradientBmp(int32_t w, int32_t h, int depth = 24)
{
    // The w > 1 and h > 1 tests below keep a side of one pixel from dividing by zero. Green wraps
    // past 255 and jumps back to dark now and then, while blue ramps evenly across and red down.
    std::vector<std::vector<Bgr>> picture(static_cast<std::size_t>(h), std::vector<Bgr>(static_cast<std::size_t>(w)));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            picture[std::size_t(y)][std::size_t(x)] = {uint8_t(x * 255 / (w > 1 ? w - 1 : 1)), uint8_t((x + y) * 7),
                                                       uint8_t(y * 255 / (h > 1 ? h - 1 : 1))};
    BmpBuilder b;
    b.width = w;
    b.height = h;
    b.depth = uint16_t(depth);
    b.rows = trueColourRows(picture, depth / 8, 0x33);
    return b.build();
}

// Packs the same bytes in this process, so the program is checked against the library; the fixed
// byte values are in test_convert.cpp. The result is copied out before p, which owns it, goes
// away.
Bytes expected(Bytes file, bool header)
{
    pixpack::Packed p;
    EXPECT_TRUE(pixpack::packFile(file.data(), file.size(), header, p));
    return Bytes(p.bytes.get(), p.bytes.get() + p.size);
}

// Listing lines end in CR LF. The version, the wait prompt and the search error do not, so the
// tests spell those out by hand.
std::string lines(std::initializer_list<std::string> ls)
{
    std::string s;
    for (const std::string& l : ls)
        s += l + "\r\n";
    return s;
}

} // namespace

TEST(Program, ConvertsTheHandOverFolder)
{
    TempDir dir;
    const Bytes bmp = gradientBmp(640, 426);
    writeFile(dir / "TEMP.bmp", bmp);
    writeFile(dir / "notes.txt", {'h', 'i'});

    const RunResult r = runProgram({dir.str()}, dir.path(), "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, lines({dir.str() + "/*.*", dir.str() + "/TEMP.bmp"}));
    EXPECT_EQ(r.keysRead, 0);
    const Bytes bin = readFile(dir / "TEMP.bin");
    // 640 * 426 pixels of two bytes, with no header and no row filler.
    EXPECT_EQ(bin.size(), 545280u);
    EXPECT_EQ(bin, expected(bmp, false)) << "diffused pixels";
    // Guards the test itself: if both modes gave equal bytes for this picture, the line above
    // could not tell which one ran.
    EXPECT_NE(bin, expected(bmp, true)) << "differs from the plain packing";
    EXPECT_EQ(readFile(dir / "TEMP.bmp"), bmp) << "the source stays as it was";
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"TEMP.bin", "TEMP.bmp", "notes.txt"}));
}

TEST(Program, HeaderOptionBeforeOrAfterTheFolder)
{
    for (const char* option : {"-i", "-input"}) {
        for (bool before : {true, false}) {
            TempDir dir;
            const Bytes bmp = gradientBmp(640, 426);
            writeFile(dir / "TEMP.bmp", bmp);
            const std::vector<std::string> args =
                before ? std::vector<std::string>{option, dir.str()} : std::vector<std::string>{dir.str(), option};
            const RunResult r = runProgram(args, dir.path());
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.out, lines({dir.str() + "/*.*", dir.str() + "/TEMP.bmp"}));
            const Bytes bin = readFile(dir / "TEMP.bin");
            ASSERT_EQ(bin.size(), 545286u) << option;
            // 640 is 0x0280 and 426 is 0x01AA, high byte first, then two zero bytes.
            EXPECT_EQ(hex(bin.data(), 6), "02 80 01 AA 00 00");
            EXPECT_EQ(bin, expected(bmp, true)) << "plain pixels behind the header";
        }
    }
}

TEST(Program, OptionsAndFolderChoice)
{
    // One folder to run in and two to name, each with its own picture, so the .bin that appears
    // tells which folder was chosen. The cases share them, so outputs are removed before each run.
    TempDir cwd, first, second;
    writeFile(cwd / "c.bmp", gradientBmp(3, 2));
    writeFile(first / "f.bmp", gradientBmp(3, 2));
    writeFile(second / "s.bmp", gradientBmp(3, 2));
    // Two kinds of wrong folder behave differently: a path that does not exist is dropped and the
    // current folder is used, while an existing file is taken as the folder and the search in it
    // then fails.
    const std::string missing = (cwd / "no-such-folder").string();
    const std::string afile = (cwd / "c.bmp").string();
    const std::string wait = "\r\nPlease Press Enter,exit program";

    // Each version option prints 1.00 without a line end, so two give 1.001.00. A failed search
    // waits for a key by itself, so keysRead is 1 there without -d and 2 with it. The exit code is
    // 0 even then.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        long keysRead;
        std::vector<fs::path> converted;
    } cases[] = {
        {"version first", {"-v", first.str()}, "1.00" + lines({first.str() + "/*.*", first.str() + "/f.bmp"}), 0,
         {first / "f.bin"}},
        {"version twice, after the folder", {first.str(), "-v", "-verbose"},
         "1.001.00" + lines({first.str() + "/*.*", first.str() + "/f.bmp"}), 0, {first / "f.bin"}},
        {"two folders: the first one counts", {first.str(), second.str()},
         lines({first.str() + "/*.*", first.str() + "/f.bmp"}), 0, {first / "f.bin"}},
        {"a missing folder leaves the current one", {missing},
         lines({cwd.str() + "/*.*", cwd.str() + "/c.bmp"}), 0, {cwd / "c.bin"}},
        {"no argument: the current folder", {}, lines({cwd.str() + "/*.*", cwd.str() + "/c.bmp"}), 0,
         {cwd / "c.bin"}},
        {"unknown options are ignored", {"-", "-x", "-Z", first.str()},
         lines({first.str() + "/*.*", first.str() + "/f.bmp"}), 0, {first / "f.bin"}},
        {"wait for Enter", {"-d", first.str()}, lines({first.str() + "/*.*", first.str() + "/f.bmp"}) + wait, 1,
         {first / "f.bin"}},
        {"a file is not a folder", {afile}, afile + "/*.*\r\nFind file failed, Error \n", 1, {}},
        {"a file, then wait", {afile, "-d"}, afile + "/*.*\r\nFind file failed, Error \n" + wait, 2, {}},
    };
    for (const Case& c : cases) {
        for (const fs::path& p : {cwd / "c.bin", first / "f.bin", second / "s.bin"})
            fs::remove(p);
        const RunResult r = runProgram(c.args, cwd.path(), "\nxyz\nmore\n");
        EXPECT_EQ(r.exitCode, 0) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.keysRead, c.keysRead) << c.name;
        // All three places are checked, not just the expected one, so converting a second folder
        // as well would fail the case.
        for (const fs::path& p : {cwd / "c.bin", first / "f.bin", second / "s.bin"}) {
            const bool want = std::find(c.converted.begin(), c.converted.end(), p) != c.converted.end();
            EXPECT_EQ(fs::exists(p), want) << c.name << ": " << p;
        }
    }
}

TEST(Program, WaitEndsAtEndOfInput)
{
    TempDir dir;
    // With no input there is no Enter to wait for, and the run must end rather than hang. The
    // folder is empty, so only the pattern line comes before the prompt.
    const RunResult r = runProgram({"-d", dir.str()}, dir.path(), "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, lines({dir.str() + "/*.*"}) + "\r\nPlease Press Enter,exit program");
}

TEST(Program, WhichNamesAreConverted)
{
    TempDir dir;
    const Bytes bmp = gradientBmp(5, 3);
    // Only a name ending in .bmp, in lower case, counts. a.bmp and a.BMP stand side by side, which
    // needs a file system that tells upper case from lower. The bare name .bmp counts too and
    // becomes .bin.
    for (const char* name : {"a.bmp", "a.BMP", "TEMP.BMP", "a.bmpx", ".bmp", "b.Bmp", "bmp", "x.bmp.txt"})
        writeFile(dir / name, bmp);
    // The name matches, so this folder still gets its line in the listing although nothing is
    // converted.
    fs::create_directory(dir / "folder.bmp");
    // A listing that used names as a printf format would garble this one.
    const std::string pct = "100%d %s.bmp";
    writeFile(dir / pct, bmp);

    const RunResult r = runProgram({dir.str()}, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    // Entries come in the file system's order: compare the set of lines.
    std::vector<std::string> printed;
    for (std::size_t at = 0; at < r.out.size();) {
        const std::size_t end = r.out.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << r.out;
        printed.push_back(r.out.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed[0], dir.str() + "/*.*");
    // Only the picture lines are sorted; the pattern line must stay first. The check for an empty
    // list above keeps begin() + 1 valid.
    std::sort(printed.begin() + 1, printed.end());
    std::vector<std::string> want{dir.str() + "/" + pct, dir.str() + "/.bmp", dir.str() + "/a.bmp",
                                  dir.str() + "/folder.bmp"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(std::vector<std::string>(printed.begin() + 1, printed.end()), want);

    const Bytes out = expected(bmp, false);
    EXPECT_EQ(readFile(dir / "a.bin"), out);
    EXPECT_EQ(readFile(dir / ".bin"), out);
    EXPECT_EQ(readFile(dir / "100%d %s.bin"), out);
    EXPECT_FALSE(fs::exists(dir / "folder.bin")) << "a folder named .bmp is skipped";
    // Names that would appear if the match ignored case or accepted .bmp anywhere in the name.
    for (const char* name : {"a.BIN", "TEMP.BIN", "TEMP.bin", "a.binx", "b.Bin", "bin", "x.bin.txt"})
        EXPECT_FALSE(fs::exists(dir / name)) << name;
}

TEST(Program, PercentSignsInTheFolderArePrintedAsTheyAre)
{
    TempDir top;
    // printf would take %s, %d and %n as conversions, so the folder has to be printed as text both
    // in the pattern line and in front of the file name.
    const fs::path dir = top / "50% %s %d %n";
    fs::create_directory(dir);
    writeFile(dir / "x.bmp", gradientBmp(2, 2));
    const RunResult r = runProgram({dir.string()}, top.path());
    EXPECT_EQ(r.out, lines({dir.string() + "/*.*", dir.string() + "/x.bmp"}));
    EXPECT_TRUE(fs::exists(dir / "x.bin"));
}

TEST(Program, EveryDepthWithAndWithoutHeader)
{
    // Index 0 is red and 1 is blue. The bits 1010 0000 11 cover the ten pixels; the last six bits
    // of C0 are unused.
    BmpBuilder one;
    one.width = 10;
    one.height = 1;
    one.depth = 1;
    one.palette = {{0, 0, 255}, {255, 0, 0}};
    one.rows = {{0xA0, 0xC0}};
    BmpBuilder four;
    four.width = 3;
    four.height = 1;
    four.depth = 4;
    four.palette = std::vector<Bgr>(16, Bgr{0, 0, 0});
    four.palette[1] = {255, 255, 255};
    four.palette[2] = {100, 100, 100};
    four.rows = {{0x12, 0x10}};
    BmpBuilder eight = four;
    eight.depth = 8;
    eight.rows = {{2, 1, 0}};
    BmpBuilder w555;
    w555.width = 3;
    w555.height = 1;
    w555.depth = 16;
    w555.rows = wordRows({{0x7FFF, 0x001F, 0x7C00}});
    BmpBuilder w565 = w555;
    w565.compression = 3;
    w565.rows = wordRows({{0xF800, 0x07E0, 0xFFFF}});
    BmpBuilder t24;
    t24.width = 2;
    t24.height = 2;
    t24.depth = 24;
    t24.rows = trueColourRows({{{8, 8, 8}, {8, 8, 8}}, {{8, 8, 8}, {8, 8, 8}}}, 3);
    BmpBuilder t32 = t24;
    t32.depth = 32;
    t32.rows = trueColourRows({{{8, 8, 8}, {8, 8, 8}}, {{8, 8, 8}, {8, 8, 8}}}, 4, 0xFF);
    BmpBuilder grey24;
    grey24.width = 1;
    grey24.height = 1;
    grey24.depth = 24;
    grey24.rows = trueColourRows({{{100, 100, 100}}}, 3);

    // Up to 16 bits, plain is standard behind six header bytes, since only 24 and 32 bits are
    // diffused. Grey 8 shows the difference: plain gives 8 / 8 = 1 and 8 / 4 = 2, the word 0x0841,
    // while diffusion gives the first pixel 8 * 31 / 255 = 0 and 8 * 63 / 255 = 1, the word
    // 0x0020.
    struct Case {
        const char* name;
        Bytes file;
        std::string plain;      // -i: header and undiffused words
        std::string standard;   // no option
    } cases[] = {
        {"d1", one.build(), "00 0A 00 01 00 00 00 F8 1F 00 00 F8 1F 00 1F 00 1F 00 1F 00 1F 00 00 F8 00 F8",
         "00 F8 1F 00 00 F8 1F 00 1F 00 1F 00 1F 00 1F 00 00 F8 00 F8"},
        {"d4", four.build(), "00 03 00 01 00 00 FF FF 2C 63 FF FF", "FF FF 2C 63 FF FF"},
        {"d8", eight.build(), "00 03 00 01 00 00 2C 63 FF FF 00 00", "2C 63 FF FF 00 00"},
        {"d16c0", w555.build(), "00 03 00 01 00 00 DF FF 00 F8 1F 00", "DF FF 00 F8 1F 00"},
        {"d16c3", w565.build(), "00 03 00 01 00 00 1F 00 E0 07 FF FF", "1F 00 E0 07 FF FF"},
        {"d24", t24.build(), "00 02 00 02 00 00 41 08 41 08 41 08 41 08", "20 00 41 08 41 08 41 08"},
        {"d32", t32.build(), "00 02 00 02 00 00 41 08 41 08 41 08 41 08", "20 00 41 08 41 08 41 08"},
        {"grey", grey24.build(), "00 01 00 01 00 00 2C 63", "0C 63"},
    };
    for (bool header : {false, true}) {
        // A new folder for each mode, so a .bin from the first run cannot stand in for one from
        // the second.
        TempDir dir;
        for (const Case& c : cases)
            writeFile(dir / (std::string(c.name) + ".bmp"), c.file);
        const RunResult r = header ? runProgram({"-i", dir.str()}, dir.path()) : runProgram({dir.str()}, dir.path());
        EXPECT_EQ(r.exitCode, 0);
        for (const Case& c : cases) {
            EXPECT_EQ(hex(readFile(dir / (std::string(c.name) + ".bin"))), header ? c.plain : c.standard)
                << c.name << (header ? " with -i" : "");
            EXPECT_EQ(readFile(dir / (std::string(c.name) + ".bmp")), c.file) << c.name;
        }
    }
}

TEST(Program, OverwritesOldOutputAndLeavesNoTemporaryFiles)
{
    TempDir dir;
    const Bytes bmp = gradientBmp(7, 5);
    writeFile(dir / "p.bmp", bmp);
    // The old output is far longer than the new 7 * 5 * 2 = 70 bytes, so a tail left over from it
    // would show.
    writeFile(dir / "p.bin", Bytes(100000, 0x77));
    const RunResult r = runProgram({dir.str()}, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(readFile(dir / "p.bin"), expected(bmp, false));
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"p.bin", "p.bmp"}));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "p.bin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(Program, OutputThatCannotBePutInPlace)
{
    // A folder where the output should go: the write fails, the folder and
    // its content stay, no temporary file is left, the next file still goes.
    TempDir dir;
    writeFile(dir / "blocked.bmp", gradientBmp(4, 4));
    fs::create_directory(dir / "blocked.bin");
    // With a file inside, the folder can be cleared away neither by a rename onto it nor by a
    // plain remove.
    writeFile(dir / "blocked.bin" / "keep.txt", {'k'});
    writeFile(dir / "free.bmp", gradientBmp(4, 4));
    const RunResult r = runProgram({dir.str()}, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(fs::is_directory(dir / "blocked.bin"));
    EXPECT_EQ(listFolder(dir / "blocked.bin"), std::vector<std::string>{"keep.txt"});
    // The full listing shows two things at once: no temporary file stays behind, and free.bmp is
    // converted whether it came before or after the failure.
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"blocked.bin", "blocked.bmp", "free.bin", "free.bmp"}));
}

TEST(Program, EntriesThatAreNoPlainFileAndLongestNames)
{
    // A pipe or a device named like a picture is passed over without
    // waiting on it; a name as long as the file system allows converts
    // like any other.
    TempDir dir;
    const Bytes bmp = gradientBmp(3, 2);
    // 251 + 4 = 255 bytes, the usual limit for one name. The .bin name is just as long, so a
    // temporary name made by adding to it would not fit.
    const std::string longest = std::string(251, 'n') + ".bmp";
    writeFile(dir / longest, bmp);
    writeFile(dir / "plain.bmp", bmp);
    // Opening a pipe for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
    // The link leads to a device that never runs out of bytes, so reading it to the end would not
    // finish.
    fs::create_symlink("/dev/zero", dir / "device.bmp");

    const RunResult r = runProgram({dir.str()}, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    for (const char* name : {"pipe.bmp", "device.bmp", "plain.bmp"})
        EXPECT_NE(r.out.find(dir.str() + "/" + name + "\r\n"), std::string::npos) << name;
    const Bytes out = expected(bmp, false);
    EXPECT_EQ(readFile(dir / (std::string(251, 'n') + ".bin")), out);
    EXPECT_EQ(readFile(dir / "plain.bin"), out);
    EXPECT_EQ(listFolder(dir.path()),
              (std::vector<std::string>{"device.bmp", std::string(251, 'n') + ".bin", longest, "pipe.bmp",
                                        "plain.bin", "plain.bmp"}));
}

TEST(Program, MalformedFilesGiveNoOutput)
{
    // The fuzzer's seed files: every "bad-" one is refused, every other one
    // converted; none stops the walk or crashes the program.
    const fs::path corpus = sourceDir() / "fuzz" / "corpus" / "pixpack";
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
    TempDir dir;
    std::vector<std::string> bad, good;
    for (const auto& e : fs::directory_iterator(corpus)) {
        const std::string name = e.path().filename().string();
        // The added .bmp makes the program pick the seed files up under their otherwise unchanged
        // names.
        fs::copy_file(e.path(), dir / (name + ".bmp"));
        (name.rfind("bad-", 0) == 0 ? bad : good).push_back(name);
    }
    // Keeps the loops below from passing on an almost empty corpus.
    ASSERT_GE(bad.size(), 5u);
    ASSERT_GE(good.size(), 3u);
    for (bool header : {false, true}) {
        const RunResult r = header ? runProgram({"-i", dir.str()}, dir.path()) : runProgram({dir.str()}, dir.path());
        EXPECT_EQ(r.exitCode, 0);
        for (const std::string& name : bad) {
            EXPECT_FALSE(fs::exists(dir / (name + ".bin"))) << name;
            EXPECT_NE(r.out.find(dir.str() + "/" + name + ".bmp\r\n"), std::string::npos) << name;
        }
        for (const std::string& name : good)
            EXPECT_TRUE(fs::exists(dir / (name + ".bin"))) << name;
        // A bad file leaves just its source, a good one its source and its .bin. The second pass
        // writes over the first one's outputs, so the count stays the same.
        EXPECT_EQ(listFolder(dir.path()).size(), bad.size() + 2 * good.size()) << "no temporary files";
    }
}

TEST(Program, ColourAreasKeepTheirChannels)
{
    // Red, green and blue areas side by side over two tinted areas: a
    // channel swapped anywhere moves a word out of its place.
    const Bgr red{0, 0, 255}, green{0, 255, 0}, blue{255, 0, 0}, warm{20, 60, 200}, cold{230, 120, 20};
    // Channels of 0 or 255 hit a level exactly and pass on no error, so the primaries come out
    // pure and the first tinted row receives nothing from above.
    std::vector<std::vector<Bgr>> picture(12, std::vector<Bgr>(30));
    for (std::size_t y = 0; y < 12; ++y)
        for (std::size_t x = 0; x < 30; ++x)
            picture[y][x] = y < 6 ? (x < 10 ? red : x < 20 ? green : blue) : (x < 15 ? warm : cold);
    for (int depth : {24, 32}) {
        TempDir dir;
        BmpBuilder b;
        b.width = 30;
        b.height = 12;
        b.depth = uint16_t(depth);
        b.rows = trueColourRows(picture, depth / 8, 0x99);
        const Bytes bmp = b.build();
        writeFile(dir / "TEMP.bmp", bmp);
        ASSERT_EQ(runProgram({dir.str()}, dir.path()).exitCode, 0);
        const Bytes bin = readFile(dir / "TEMP.bin");
        ASSERT_EQ(bin.size(), 30u * 12 * 2);
        // An output row is 30 * 2 = 60 bytes: offset 0 is the first red pixel, 20 the first green
        // one at x = 10, and 58 the last blue one.
        for (std::size_t y = 0; y < 6; ++y) {
            EXPECT_EQ(hex(bin.data() + y * 60, 2), "1F 00") << "red, row " << y;
            EXPECT_EQ(hex(bin.data() + y * 60 + 20, 2), "E0 07") << "green, row " << y;
            EXPECT_EQ(hex(bin.data() + y * 60 + 58, 2), "00 F8") << "blue, row " << y;
        }
        // The tinted areas as the in-place converter diffuses them.
        Bytes copy = bmp;
        Bytes want(bin.size());
        int32_t w = 0, h = 0;
        ASSERT_TRUE(pixpack::convertBitmap(copy.data(), copy.size(), want.data(), w, h, true));
        EXPECT_EQ(bin, want) << depth << "-bit";
        // Warm's first pixel takes no errors: levels blue 2, green 14, red 24.
        EXPECT_EQ(hex(bin.data() + 6 * 60, 2), "D8 11") << "warm";
    }
}

TEST(Program, InputShrinkingUnderTheMappingGivesNoOutput)
{
    // Another program cuts the picture short while it is being read: the
    // conversion gives no output and leaves no temporary file; the next
    // whole picture converts again.
    TempDir dir;
    const Bytes bmp = gradientBmp(800, 480);
    writeFile(dir / "TEMP.bmp", bmp);
    {
        pixpack::InputFile in;
        // The input is opened while still whole, so the loss can only come to light afterwards.
        // The 70000 bytes then left hold the headers and 29 whole rows of 2400 bytes out of 480.
        ASSERT_TRUE(in.open((dir / "TEMP.bmp").string()));
        fs::resize_file(dir / "TEMP.bmp", 70000);
        // The top row of the picture is stored last in the file, so it is among the rows that are
        // gone.
        EXPECT_EQ(pixpack::convertInput(in, (dir / "TEMP.bin").string(), false), pixpack::FileOutcome::Unreadable);
        EXPECT_TRUE(in.lost());
    }
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"TEMP.bmp"});

    // A loss in one input must not carry over to the next conversion in the same process.
    writeFile(dir / "TEMP.bmp", bmp);
    EXPECT_EQ(pixpack::convertFile((dir / "TEMP.bmp").string(), (dir / "TEMP.bin").string(), false),
              pixpack::FileOutcome::Written);
    EXPECT_EQ(readFile(dir / "TEMP.bin"), expected(bmp, false));
}
