// Pictures and command lines whose cost the rules allowed but nobody should
// pay: photos turned by Exif whose buffers once waited on one another for
// ever, --sizes asking for every size at once, PNGs whose work or memory
// was cheap for what it cost, standard input that is no picture, standard
// output that is one of the pictures, a damaged last chunk. Each runs through
// the converter in a child process, measured from outside; a child that has
// not ended by itself in time is killed and fails its case.
//
// The files are made here, each from a few bytes of real data and a header
// or padding around it, so that nothing large is kept in the tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "hostile/child_run.h"
#include "base/byte_buffer.h"
#include "imaging/png_fixture.h"
#include "support/jpeg_writer.h"

namespace {

namespace fs = std::filesystem;
using yz::ByteBuffer;
using yz::imaging::test::appendBigEndian32;
using yz::imaging::test::appendPngChunk;
using yz::test::ChildStreams;
using yz::test::Outcome;

constexpr long kMiBInKib = 1024;
// Printed for every case; held here only far above what any of them takes,
// to catch a decoder that works its way through a claimed picture. The
// figures to hold are in bench/hostile.
constexpr double kCpuLimitSeconds = 10.0;

// ---- PNG ---------------------------------------------------------------------

// A zlib stream of n zero bytes, made without deflating them all: after a
// full flush a deflate block owes nothing to what came before, so the bytes
// of one mebibyte of zeros stand for every mebibyte of them.
ByteBuffer deflatedZeros(std::uint64_t n) {
    constexpr std::size_t kBlock = 1 << 20;
    const ByteBuffer zeros(kBlock, 0);
    auto deflateRaw = [&](std::size_t length, int flush) {
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        ByteBuffer out(deflateBound(&z, length) + 64);
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = static_cast<uInt>(length);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        out.resize(out.size() - z.avail_out);
        deflateEnd(&z);
        return out;
    };
    ByteBuffer stream{0x78, 0xDA};
    const ByteBuffer block = deflateRaw(kBlock, Z_FULL_FLUSH);
    const uLong blockAdler = adler32(adler32(0, nullptr, 0), zeros.data(), kBlock);
    uLong adler = adler32(0, nullptr, 0);
    for (std::uint64_t i = 0; i < n / kBlock; ++i) {
        stream.insert(stream.end(), block.begin(), block.end());
        adler = adler32_combine(adler, blockAdler, kBlock);
    }
    const auto rest = static_cast<std::size_t>(n % kBlock);
    const ByteBuffer last = deflateRaw(rest, Z_FINISH);
    stream.insert(stream.end(), last.begin(), last.end());
    adler = adler32_combine(adler, adler32(adler32(0, nullptr, 0), zeros.data(), static_cast<uInt>(rest)), rest);
    appendBigEndian32(stream, static_cast<std::uint32_t>(adler));
    return stream;
}

struct PngShape {
    std::uint32_t width, height;
    int bitDepth = 8;
    int colourType = 0;  // 0 grey, 2 RGB, 6 RGBA
    bool interlaced = false;
    std::size_t padding = 0;  // bytes of an ancillary chunk nobody knows, before the data
};

int samplesOf(int colourType) { return colourType == 2 ? 3 : colourType == 6 ? 4 : 1; }

// The bytes of image data (filter bytes included) of a picture `width`
// pixels wide and `height` high.
std::uint64_t rawBytes(std::uint64_t width, std::uint64_t height, int bitsPerPixel) {
    if (width == 0 || height == 0) return 0;
    return height * (1 + (width * bitsPerPixel + 7) / 8);
}

// A black (all-zero) picture of that shape.
ByteBuffer blackPng(const PngShape& s) {
    ByteBuffer b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ByteBuffer header;
    appendBigEndian32(header, s.width);
    appendBigEndian32(header, s.height);
    header.insert(header.end(), {static_cast<std::uint8_t>(s.bitDepth), static_cast<std::uint8_t>(s.colourType), 0, 0,
                                 static_cast<std::uint8_t>(s.interlaced ? 1 : 0)});
    appendPngChunk(b, "IHDR", header);
    if (s.padding > 0) appendPngChunk(b, "pdDg", ByteBuffer(s.padding, 0x5A));
    const int bits = s.bitDepth * samplesOf(s.colourType);
    std::uint64_t raw = 0;
    if (!s.interlaced) {
        raw = rawBytes(s.width, s.height, bits);
    } else {
        static constexpr int kX0[] = {0, 4, 0, 2, 0, 1, 0}, kDx[] = {8, 8, 4, 4, 2, 2, 1};
        static constexpr int kY0[] = {0, 0, 4, 0, 2, 0, 1}, kDy[] = {8, 8, 8, 4, 4, 2, 2};
        for (int p = 0; p < 7; ++p) {
            const std::uint64_t w = s.width > std::uint32_t(kX0[p]) ? (s.width - kX0[p] + kDx[p] - 1) / kDx[p] : 0;
            const std::uint64_t h = s.height > std::uint32_t(kY0[p]) ? (s.height - kY0[p] + kDy[p] - 1) / kDy[p] : 0;
            raw += rawBytes(w, h, bits);
        }
    }
    appendPngChunk(b, "IDAT", deflatedZeros(raw));
    appendPngChunk(b, "IEND", {});
    return b;
}

// An icon whose one entry is the PNG given.
ByteBuffer icoAround(const ByteBuffer& png) {
    ByteBuffer b{0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0};
    for (const std::uint32_t v : {static_cast<std::uint32_t>(png.size()), 22u})
        for (int shift = 0; shift < 32; shift += 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
    b.insert(b.end(), png.begin(), png.end());
    return b;
}

// ---- JPEG --------------------------------------------------------------------

// A real 16x16 grey progressive JPEG, coded arithmetically, whose frame
// header then claims width x height: an arithmetic decoder reads the data
// missing from its scans as zeros without a complaint, so libjpeg decodes
// the claimed picture whole. It is stored on its side (Exif orientation 6)
// and padded with comments to `size` bytes, which is what pays for it.
ByteBuffer turnedJpeg(std::uint16_t width, std::uint16_t height, std::size_t size,
                      const yz::test::JpegEncoding& e = {.space = JCS_GRAYSCALE, .progressive = true,
                                                         .arithmetic = true}) {
    ByteBuffer b = yz::test::writeJpegPixels(16, 16, [](int x, int y) -> std::array<std::uint8_t, 4> {
        return {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 128, 0};
    }, e);
    for (std::size_t i = 2; i + 9 < b.size(); ++i) {
        if (b[i] == 0xFF && (b[i + 1] == 0xC2 || b[i + 1] == 0xCA)) {
            b[i + 5] = height >> 8;
            b[i + 6] = height & 0xFF;
            b[i + 7] = width >> 8;
            b[i + 8] = width & 0xFF;
            break;
        }
    }
    b = yz::test::withExifOrientation(std::move(b), 6);
    ByteBuffer segments;
    while (b.size() + segments.size() + 4 < size) {
        const std::size_t length = std::min<std::size_t>(65533, size - b.size() - segments.size() - 4);
        segments.insert(segments.end(), {0xFF, 0xFE, static_cast<std::uint8_t>((length + 2) >> 8),
                                         static_cast<std::uint8_t>(length + 2)});
        segments.resize(segments.size() + length, 'x');
    }
    b.insert(b.begin() + 2, segments.begin(), segments.end());  // before the Exif: it still counts
    return b;
}

// Colour with no subsampling, the dearest layout per pixel.
const yz::test::JpegEncoding kColour444{.progressive = true, .arithmetic = true, .sampling = {{1, 1}, {1, 1}, {1, 1}}};

// ---- the cases -----------------------------------------------------------------

enum class Verdict { Draws, Refused, Either };

// What one case runs: the converter's arguments after its name, its
// streams, and what must hold afterwards besides the bounds.
struct ConverterRun {
    std::vector<std::string> args;
    ChildStreams streams;
    std::function<void(const Outcome&)> check = [](const Outcome&) {};
};

struct CostCase {
    const char* name;
    std::function<ConverterRun(const fs::path& dir)> make;
    Verdict verdict;
    long peakLimitMiB;  // the child's peak resident size above the converter's own at start
};

fs::path saved(const fs::path& dir, const std::string& name, const ByteBuffer& bytes) {
    yz::test::writeFile(dir / name, bytes);
    return dir / name;
}

// Several copies of one picture converted at once by as many workers.
ConverterRun copiesAtOnce(const fs::path& dir, const ByteBuffer& picture, int copies) {
    ConverterRun run{{"--jobs", std::to_string(copies), "--sizes", "256", "-o", (dir / "icons").string() + "/"}, {}};
    for (int i = 0; i < copies; ++i) run.args.push_back(saved(dir, "turned" + std::to_string(i) + ".jpg", picture).string());
    return run;
}

std::string everySize() {
    std::string list = "1";
    for (int s = 2; s <= 256; ++s) {
        list += ',';
        list += std::to_string(s);
    }
    return list;
}

// A plain PNG that standard output, opened on it, must leave as it was.
ConverterRun stdoutOnto(const fs::path& dir, bool pictureOnInput) {
    const ByteBuffer picture = blackPng({64, 64, 8, 2});
    const fs::path path = saved(dir, "pic.png", picture);
    ConverterRun run{{"-o", "-", pictureOnInput ? "-" : path.string()}, {}};
    run.streams.output = path;
    if (pictureOnInput) run.streams.input = path;
    run.check = [path, picture](const Outcome&) {
        const std::string now = yz::test::fileText(path);
        EXPECT_EQ(ByteBuffer(now.begin(), now.end()), picture) << "the picture was written over";
    };
    return run;
}

const CostCase kCases[] = {
    // The decode once held its coefficients while it waited for the turn's
    // memory, which the budget could never grant: one file alone, two at
    // once whose coefficients fit together but not with a turn, four alike.
    // Each file is padded to pay for the work of its scans.
    {"turned_jpeg_one_job",
     [](const fs::path& dir) {
         return ConverterRun{{"--sizes", "256", "-o", (dir / "out.ico").string(),
                              saved(dir, "turned.jpg", turnedJpeg(65500, 1296, 2100000, kColour444)).string()},
                             {}};
     },
     Verdict::Either, 576},
    {"turned_jpeg_two_jobs", [](const fs::path& dir) { return copiesAtOnce(dir, turnedJpeg(65500, 1920, 1150000), 2); },
     Verdict::Either, 576},
    {"turned_jpeg_four_jobs", [](const fs::path& dir) { return copiesAtOnce(dir, turnedJpeg(65500, 952, 300000), 4); },
     Verdict::Either, 576},
    // An arithmetic decoder makes every coefficient of a scan's band out of
    // nothing: the file pays for holding the coefficients (600 KB of
    // padding), and their scans then cost time, at most 100 passes, which
    // is no reason to refuse a picture (some 3 s).
    {"jpeg_arithmetic_bands_from_nothing",
     [](const fs::path& dir) {
         return ConverterRun{{"-o", (dir / "out.ico").string(),
                              saved(dir, "turned.jpg", turnedJpeg(65500, 1296, 600000, kColour444)).string()},
                             {}};
     },
     Verdict::Either, 576},
    // Every size from one picture: the sums of all 256 targets, and nothing
    // that grows with the picture's width per target.
    {"sizes_1_to_256_of_65535x1",
     [](const fs::path& dir) {
         return ConverterRun{{"--sizes", everySize(), "-o", (dir / "out.ico").string(),
                     saved(dir, "wide.png", blackPng({65535, 1})).string()},
                    {}};
     },
     Verdict::Draws, 224},
    {"sizes_1_to_256_of_1000_square",
     [](const fs::path& dir) {
         return ConverterRun{{"--sizes", everySize(), "-o", (dir / "out.ico").string(),
                     saved(dir, "square.png", blackPng({1000, 1000})).string()},
                    {}};
     },
     Verdict::Draws, 224},
    // Pictures far larger than their files, which cost time in proportion
    // to their pixels and memory bounded by the icon: padding, 16-bit
    // samples, a 1-bit picture as dear a pixel as any.
    {"png_padded_65535x4096",
     [](const fs::path& dir) {
         return ConverterRun{{"-o", (dir / "out.ico").string(),
                     saved(dir, "padded.png", blackPng({65535, 4096, 8, 0, false, 573000})).string()},
                    {}};
     },
     Verdict::Draws, 96},
    {"png_16_bit_rgba_11585_square",
     [](const fs::path& dir) {
         return ConverterRun{{"-o", (dir / "out.ico").string(), saved(dir, "deep.png", blackPng({11585, 11585, 16, 6})).string()},
                    {}};
     },
     Verdict::Draws, 96},
    {"png_1_bit_grey_11585_square",
     [](const fs::path& dir) {
         return ConverterRun{{"-o", (dir / "out.ico").string(), saved(dir, "grey.png", blackPng({11585, 11585, 1, 0})).string()},
                    {}};
     },
     Verdict::Draws, 96},
    {"ico_entry_png_1_bit_grey_11585_square",
     [](const fs::path& dir) {
         return ConverterRun{{"-o", (dir / "out.ico").string(),
                     saved(dir, "bomb.ico", icoAround(blackPng({11585, 11585, 1, 0}))).string()},
                    {}};
     },
     Verdict::Draws, 96},
    // Adam7's passes are added into the targets as they come; nothing holds
    // the picture.
    {"png_interlaced_5700_square",
     [](const fs::path& dir) {
         return ConverterRun{{"-o", (dir / "out.ico").string(),
                     saved(dir, "adam7.png", blackPng({5700, 5700, 8, 2, true})).string()},
                    {}};
     },
     Verdict::Draws, 48},
    // Turned after it is reduced: what a turned photo holds is what the
    // same photo upright holds (its coefficients), not a second copy.
    {"turned_jpeg_default_size",
     [](const fs::path& dir) {
         return ConverterRun{{"-o", (dir / "out.ico").string(),
                     saved(dir, "turned.jpg",
                           turnedJpeg(65500, 292, 119000, kColour444))
                         .string()},
                    {}};
     },
     Verdict::Draws, 124},
    // Known from its first bytes to be no picture, long before its end.
    {"stdin_100_mb_of_zeros",
     [](const fs::path& dir) {
         ConverterRun run{{"-o", (dir / "out.ico").string(), "-"}, {}};
         run.streams.zerosOnInput = 100'000'000;
         return run;
     },
     Verdict::Refused, 24},
    // A picture on standard input that never ends: refused at the input's
    // limit of 256 MiB, having held no more than that.
    {"stdin_endless_png",
     [](const fs::path& dir) {
         ConverterRun run{{"-o", (dir / "out.ico").string(), "-"}, {}};
         const ByteBuffer png = blackPng({64, 64});
         run.streams.inputStart.assign(png.begin(), png.begin() + 33);  // signature and header
         run.streams.zerosOnInput = 400'000'000;
         run.check = [](const Outcome& out) {
             EXPECT_NE(out.said.find("is larger than the limit"), std::string::npos) << out.said;
         };
         return run;
     },
     Verdict::Refused, 256 + 32},
    // The A3 scan at 1200 dpi, 278 million pixels in 80 KB, and a logo of
    // 67 million interlaced: decoded in time, into every size Windows asks
    // for, holding no more than the icon.
    {"png_1_bit_a3_1200_dpi_14032x19843",
     [](const fs::path& dir) {
         return ConverterRun{{"--sizes", "windows", "-o", (dir / "out.ico").string(),
                              saved(dir, "a3.png", blackPng({14032, 19843, 1, 0})).string()},
                             {}};
     },
     Verdict::Draws, 64},
    {"png_interlaced_rgba_8192_square",
     [](const fs::path& dir) {
         return ConverterRun{{"--sizes", "windows", "-o", (dir / "out.ico").string(),
                              saved(dir, "logo.png", blackPng({8192, 8192, 8, 6, true})).string()},
                             {}};
     },
     Verdict::Draws, 64},
    {"stdout_onto_the_picture", [](const fs::path& dir) { return stdoutOnto(dir, false); }, Verdict::Refused, 96},
    {"stdout_onto_the_picture_on_stdin", [](const fs::path& dir) { return stdoutOnto(dir, true); }, Verdict::Refused,
     96},
    {"png_last_idat_crc_flipped",
     [](const fs::path& dir) {
         ByteBuffer png = blackPng({64, 64, 8, 2});
         png[png.size() - 13] ^= 0x01;  // the last byte of the IDAT's CRC, just before IEND
         return ConverterRun{{"-o", (dir / "out.ico").string(), saved(dir, "damaged.png", png).string()}, {}};
     },
     Verdict::Refused, 96},
};

class CostlyPicture : public yz::test::ChildFolderTest<CostCase> {
protected:
    CostlyPicture() : ChildFolderTest("yzicon-cost") {}
};

TEST_P(CostlyPicture, EndsByItselfWithinBounds) {
    const CostCase& c = GetParam();
    ASSERT_TRUE(fs::exists(YZICON_CONVERTER)) << YZICON_CONVERTER;
    ConverterRun run = c.make(dir_);
    run.args.insert(run.args.begin(), YZICON_CONVERTER);
    // Far beyond any case's time, even under the sanitizers.
    run.streams.timeoutSeconds = 600;
    const Outcome out = yz::test::runMeasured(run.args, dir_ / "stderr.txt", run.streams);
    const std::string& said = out.said;
    std::printf("[ cost     ] %-40s exit %3d  %6.2f s  cpu %6.2f s  peak %7ld KiB  %s\n", c.name, out.code, out.seconds,
                out.cpuSeconds, out.peakKib, out.firstLine().c_str());
    RecordProperty("cpu_seconds", std::to_string(out.cpuSeconds));
    RecordProperty("peak_kib", std::to_string(out.peakKib));

    // The libraries the converter links (librsvg brings glib, cairo and
    // pango) and the sanitizer's own memory are there before any picture:
    // what a picture costs is measured above that.
    static const long startKib = [this] {
        const Outcome idle = yz::test::runMeasured({YZICON_CONVERTER, "--version"}, dir_ / "idle-stderr.txt", {});
        const long kib = idle.exited && idle.code == 0 ? idle.peakKib : 0L;
        std::printf("[ start    ] the converter printing its version: peak %7ld KiB\n", kib);
        return kib;
    }();
    ASSERT_GT(startKib, 0) << "the converter would not even print its version";
    yz::test::expectWithinBounds(out, c.peakLimitMiB * kMiBInKib, kCpuLimitSeconds, startKib);
    if (HasFatalFailure()) return;
    if (c.verdict == Verdict::Draws) {
        EXPECT_EQ(out.code, 0) << said;
    }
    if (c.verdict == Verdict::Refused) {
        EXPECT_EQ(out.code, 1) << said;
        EXPECT_FALSE(said.empty()) << "refused without a word";
    }
    run.check(out);
}

INSTANTIATE_TEST_SUITE_P(Cases, CostlyPicture, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CostCase>& info) { return std::string(info.param.name); });

// A signal while a picture decodes ends the converter at once, by that
// signal, with no icon and no temporary file left in the icon's folder. The
// time it took is printed; the bound held here is far above it, for a
// loaded machine.
class Interrupted : public yz::test::ChildFolderTest<int> {
protected:
    Interrupted() : ChildFolderTest("yzicon-interrupt") {}
};

TEST_P(Interrupted, EndsAtOnceLeavingNothing) {
    const int signal = GetParam();
    ASSERT_TRUE(fs::exists(YZICON_CONVERTER)) << YZICON_CONVERTER;
    const fs::path picture = saved(dir_, "a3.png", blackPng({14032, 19843, 1, 0}));
    const fs::path errors = dir_ / "stderr.txt";
    const std::vector<std::string> args{YZICON_CONVERTER, "--sizes", "windows", "-o", (dir_ / "out.ico").string(),
                                        picture.string()};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env = yz::test::childEnvironment();
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (err < 0 || in < 0) _exit(126);
        dup2(in, 0);
        dup2(err, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Well into the decode, which takes seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    int status = 0;
    const bool stillRunning = waitpid(pid, &status, WNOHANG) == 0;
    const auto sent = std::chrono::steady_clock::now();
    kill(pid, signal);
    if (stillRunning) waitpid(pid, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
    std::printf("[ signal   ] %-8s ended %6.1f ms after the signal\n", strsignal(signal), ms);
    ASSERT_TRUE(stillRunning) << "finished before the signal: " << yz::test::fileText(errors);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    EXPECT_LT(ms, 3000.0);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a3.png", "stderr.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

}  // namespace
