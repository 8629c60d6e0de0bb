/*
 * Runs each fuzz target's input through a decoder, renderer, converter or icon checker and returns
 * a description of the first broken rule, or an empty string when every rule held. ContractSink is
 * the row sink most checks hand to a decoder: it records the first breach of the begin/row
 * contract and can keep the pixels of small pictures. checkDecode and checkOrientJpeg then feed
 * those kept pixels to checkPiecesAddUp, and checkDecodeJpegDc compares them with libjpeg's own
 * 1/8 picture. Sizes and settings come from inputHash, so a saved finding replays with the same
 * choices.
 */
#include "checks.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <vector>

#include <jpeglib.h>

#include "convert/conversion.h"
#include "convert/icon_set.h"
#include "imaging/svg.h"
#include "svg_drawing/svg_drawing.h"
#include "icon/source_box.h"
#include "icon/icon_check.h"
#include "icon/program_icon.h"
#include "imaging/decoders.h"
#include "imaging/exif.h"
#include "imaging/ico_writer.h"
#include "imaging/orientation.h"
#include "imaging/program_icon_fixture.h"
#include "imaging/render.h"

namespace yz::fuzz {

namespace {

using imaging::Rgba;

// Formats a size as width, "x", height, so 257 and 353 give "257x353".
std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// A RowSink that checks every call against the row contract instead of trusting the decoder; only
// the first breach is kept, so later rows that follow from it do not hide the cause.
class ContractSink final : public imaging::RowSink {
public:
    // A second begin() is noted and ignored, and a size outside the limits leaves width_ at 0,
    // which makes row() drop every later row quietly because the refusal is already noted.
    void begin(int width, int height) override {
        if (began_) return note("begin() called a second time");
        began_ = true;
        if (!imaging::dimensionsAcceptable(width, height))
            return note("begin() announced " + sizeText(width, height) + ", beyond the size limits");
        width_ = width;
        height_ = height;
        // One flag per row, so a row delivered twice can be told from rows delivered once each.
        seen_.assign(static_cast<std::size_t>(height), false);
    }

    // Rows may come in any order; only the range, the width and the once-only rule are checked.
    void row(int y, std::span<const Rgba> pixels) override {
        if (!began_) return note("row() before begin()");
        if (width_ == 0) return;  // begin() was already refused above
        if (y < 0 || y >= height_) return note("row " + std::to_string(y) + " outside 0.." + std::to_string(height_ - 1));
        if (pixels.size() != static_cast<std::size_t>(width_))
            return note("row " + std::to_string(y) + " has " + std::to_string(pixels.size()) + " pixels, not " +
                        std::to_string(width_));
        if (seen_[y]) return note("row " + std::to_string(y) + " delivered twice");
        seen_[y] = true;
        ++rows_;
        // Pixels are kept only when the whole picture fits keepLimit_; pixels_ is sized to the
        // full area on the first kept row, so rows not yet delivered stay zero until they arrive.
        const std::size_t area = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
        if (area <= keepLimit_) {
            pixels_.resize(area);
            std::copy(pixels.begin(), pixels.end(), pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_);
        }
        // Touch every pixel, so a span that runs past the decoder's buffer is
        // caught by AddressSanitizer here rather than going unnoticed.
        for (const Rgba& p : pixels) digest_ = digest_ * 31 + p.r + (p.g << 8) + (p.b << 16) + (p.a << 24);
    }

    // The order matters: a breach wins, a failure with no breach passes, and a success must have
    // called begin() and delivered exactly height_ rows, so 99 rows of 100 are reported.
    std::string verdict(const Status& result) const {
        if (!problem_.empty()) return problem_;
        if (!result.ok()) return {};
        if (!began_) return "succeeded without calling begin()";
        if (rows_ != height_)
            return "succeeded after " + std::to_string(rows_) + " of " + std::to_string(height_) + " rows";
        return {};
    }

    std::uint64_t digest() const { return digest_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Keeps the pixels too, for pictures up to `limit` pixels.
    void keepPixels(std::size_t limit) { keepLimit_ = limit; }
    const std::vector<Rgba>& pixels() const { return pixels_; }

private:
    // Keeps only the first description, so the report names the earliest breach.
    void note(std::string what) {
        if (problem_.empty()) problem_ = std::move(what);
    }

    bool began_ = false;
    int width_ = 0, height_ = 0, rows_ = 0;
    std::vector<bool> seen_;
    std::uint64_t digest_ = 0;
    std::string problem_;
    std::size_t keepLimit_ = 0;
    std::vector<Rgba> pixels_;
};

// pub must stay the first member: libjpeg passes back a pointer to the jpeg_error_mgr, and the
// error handler casts it to this struct to reach jump.
struct LibjpegEscape {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg's own 1/8-scale picture of a grey or YCbCr JPEG, with its default
// settings and no limits beyond `maxPixels` of output; empty when libjpeg
// fails or the file is of another kind.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;
};
// Everything the decode touches lives in this caller-owned object, so after a longjmp back to
// setjmp the caller can still destroy cinfo and free the vectors.
struct LibjpegRun {
    jpeg_decompress_struct cinfo{};
    LibjpegEscape err{};
    std::vector<JSAMPLE> line;
    Picture picture;
};

// Returns false when libjpeg raises an error (through the longjmp to the setjmp below), when the
// header is not OK, for colour spaces other than one-component grey or three-component YCbCr, and
// when the 1/8 output exceeds maxPixels.
bool libjpegAtOneEighth(LibjpegRun& run, ByteView file, std::size_t maxPixels) {
    jpeg_decompress_struct& cinfo = run.cinfo;
    // setjmp returns zero on the first pass and nonzero when error_exit jumps back here from
    // anywhere inside libjpeg.
    if (setjmp(run.err.jump)) return false;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE && cinfo.num_components == 1;
    if (!grey && !(cinfo.jpeg_color_space == JCS_YCbCr && cinfo.num_components == 3)) return false;
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    // Computes the scaled size before any pixels are decoded; libjpeg rounds up, so a 100x60 file
    // gives 13x8.
    jpeg_calc_output_dimensions(&cinfo);
    // The size is checked before jpeg_start_decompress, so an oversized file costs no decoding
    // work.
    if (static_cast<std::size_t>(cinfo.output_width) * cinfo.output_height > maxPixels) return false;
    // A whole-picture coefficient buffer: small pictures only.
    cinfo.mem->max_memory_to_use = 64L << 20;
    jpeg_start_decompress(&cinfo);
    Picture& p = run.picture;
    p.width = static_cast<int>(cinfo.output_width);
    p.height = static_cast<int>(cinfo.output_height);
    // One scanline of output_components samples per pixel: one for grey, three for RGB.
    run.line.resize(static_cast<std::size_t>(p.width) * cinfo.output_components);
    p.pixels.reserve(static_cast<std::size_t>(p.width) * p.height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = run.line.data();
        jpeg_read_scanlines(&cinfo, &row, 1);
        for (int x = 0; x < p.width; ++x) {
            const JSAMPLE* s = &run.line[static_cast<std::size_t>(x) * cinfo.output_components];
            // Grey samples are copied into all three channels and alpha is always 255, matching
            // the Rgba pixels the sink receives.
            p.pixels.push_back(grey ? Rgba{s[0], s[0], s[0], 255} : Rgba{s[0], s[1], s[2], 255});
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

// Installs an error_exit that jumps out instead of exiting and an output_message that prints
// nothing, then destroys the decompressor on both success and failure.
Picture libjpegPicture(ByteView file, std::size_t maxPixels) {
    LibjpegRun run;
    run.cinfo.err = jpeg_std_error(&run.err.pub);
    run.err.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<LibjpegEscape*>(c->err)->jump, 1); };
    run.err.pub.output_message = [](j_common_ptr) {};
    const bool ok = libjpegAtOneEighth(run, file, maxPixels);
    jpeg_destroy_decompress(&run.cinfo);
    // Any failure yields an empty Picture, which the caller reads as nothing to compare.
    return ok ? std::move(run.picture) : Picture{};
}

// An area average fed in whatever pieces the decoder hands it (an
// interlaced pass, a column of a turned photo) must come out exactly as one
// fed the same picture whole, row by row.
template <typename Decode>
std::string checkPiecesAddUp(ByteView file, const ContractSink& whole, Decode decode) {
    // The check is skipped when the picture is empty or larger than the sink's keep limit, because
    // then no whole picture exists to feed row by row.
    const std::size_t area = static_cast<std::size_t>(whole.width()) * static_cast<std::size_t>(whole.height());
    if (area == 0 || whole.pixels().size() != area) return {};
    // Three targets: a tiny downscale, the picture's own size, and an odd 17x40 whose cells do not
    // divide the picture evenly and may enlarge it.
    const std::vector<imaging::TargetSize> targets{{3, 2}, {whole.width(), whole.height()}, {17, 40}};
    imaging::AlphaAreaAverage fromPieces(targets), fromRows(targets);
    // The same decoder runs a second time, into the average this time, so a refusal here means the
    // decoder answered the same bytes differently.
    if (!decode(file, fromPieces).ok()) return "decoded whole, refused into an area average";
    // The reference average gets the kept pixels strictly top to bottom, one full row per call.
    fromRows.begin(whole.width(), whole.height());
    for (int y = 0; y < whole.height(); ++y)
        fromRows.row(y, std::span<const Rgba>(whole.pixels()).subspan(static_cast<std::size_t>(y) * whole.width(),
                                                                      static_cast<std::size_t>(whole.width())));
    // Results must be identical and not merely close, so any difference in how pieces are summed
    // or weighted shows up.
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (fromPieces.finish(i).rgba != fromRows.finish(i).rgba)
            return "area average of the pieces differs from that of the rows, target " + std::to_string(i);
    return {};
}

// Pictures up to this many pixels are also checked through an average.
constexpr std::size_t kPiecesCheckPixels = 1 << 16;

// The contract check comes first; only a clean success goes on to the pieces check, which decodes
// the file again.
template <typename Decode>
std::string checkDecode(ByteView file, Decode decode) {
    ContractSink sink;
    sink.keepPixels(kPiecesCheckPixels);
    const Status result = decode(file, sink);
    // A failure with no breach returns the empty problem, which counts as correct handling of bad
    // input.
    if (std::string problem = sink.verdict(result); !problem.empty() || !result.ok()) return problem;
    return checkPiecesAddUp(file, sink, decode);
}

// Sizes a picture is drawn at in the program, plus odd ones that make the
// resampler's cells uneven; 0 asks the JPEG decoder for full size.
constexpr int kJpegTargets[] = {128, 128, 48, 16, 1, 3, 127, 300, 1000, 0};

}  // namespace

// Each byte is mixed into the running value in turn, so both the bytes and their order change the
// result, and the same file always gives the same number.
std::uint64_t inputHash(ByteView file) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint8_t b : file) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

// The format decoders take no target size, so each is passed to checkDecode as it is.
std::string checkDecodeBmp(ByteView file) { return checkDecode(file, imaging::decodeBmp); }
std::string checkDecodeIco(ByteView file) { return checkDecode(file, imaging::decodeIco); }
std::string checkDecodeGif(ByteView file) { return checkDecode(file, imaging::decodeGif); }
std::string checkDecodePcx(ByteView file) { return checkDecode(file, imaging::decodePcx); }
std::string checkDecodePng(ByteView file) { return checkDecode(file, imaging::decodePng); }

// Picks a target from the hash and draws the SVG into a ContractSink, checking the contract and,
// when a size was asked for, that exact size.
std::string checkDecodeSvg(ByteView file) {
    const std::uint64_t h = inputHash(file);
    constexpr int kSvgTargets[] = {16, 48, 128, 1, 3, 0, 256};
    constexpr std::size_t count = std::size(kSvgTargets);
    // The height picks only among the first five entries, never 0 or 256; when h % 7 is 5, width 0
    // asks for the drawing's own size and the height is 0 as well.
    const int width = kSvgTargets[h % count], height = width == 0 ? 0 : kSvgTargets[(h >> 8) % (count - 2)];
    // The drawing itself, in this process where the fuzzer sees into it;
    // the program and the converter run the same in a child.
    ContractSink sink;
    auto drawing = imaging::SvgDrawing::load(file);
    // The result starts as a failure carrying the load error, so a file that fails to load goes
    // through verdict() as a failure and passes when no breach was noted.
    Status result = Status::failure(drawing.error);
    int drawnWidth = width, drawnHeight = height;
    if (drawing.ok()) {
        if (width == 0) imaging::svgOwnSize(drawing.value->width(), drawing.value->height(), drawnWidth, drawnHeight);
        result = drawing.value->render(drawnWidth, drawnHeight, sink);
    }
    if (std::string problem = sink.verdict(result); !problem.empty()) return problem;
    // The size is compared only for an explicit target; at width 0 the drawing chooses its own
    // size.
    if (result.ok() && width > 0 && (sink.width() != width || sink.height() != height))
        return "drawn at " + sizeText(sink.width(), sink.height()) + " for " + sizeText(width, height);
    return {};
}

// Reads the orientation, decodes through decodePicture at a hashed target, checks the contract and
// the pieces, then checks that the turned size matches a plain decodeJpeg with the sides swapped
// where the orientation swaps them.
std::string checkOrientJpeg(ByteView file) {
    const int orientation = imaging::jpegOrientation(file);
    // jpegOrientation must return a value from 1 to 8 for any bytes, including bytes that are not
    // a JPEG.
    if (orientation < 1 || orientation > 8) return "orientation " + std::to_string(orientation) + " read";
    const std::uint64_t h = inputHash(file);
    constexpr std::size_t count = std::size(kJpegTargets);
    // Width and height are picked independently from the ten targets, using different bits of the
    // hash.
    const int width = kJpegTargets[h % count], height = kJpegTargets[(h >> 8) % count];
    ContractSink turned;
    turned.keepPixels(kPiecesCheckPixels);
    const Status result = imaging::decodePicture(file, turned, width, height);
    if (std::string problem = turned.verdict(result); !problem.empty()) return problem;
    // decodePicture also takes other formats; the rest of the check applies only to successful
    // JPEG decodes.
    if (!result.ok() || imaging::sniffFormat(file) != imaging::PictureFormat::Jpeg) return {};
    if (std::string problem = checkPiecesAddUp(file, turned, [&](ByteView f, imaging::RowSink& s) {
            return imaging::decodePicture(f, s, width, height);
        });
        !problem.empty())
        return problem;
    const bool swaps = imaging::orientationSwapsSides(orientation);
    ContractSink stored;
    // The stored picture is asked for the swapped target when sides swap, so both decodes choose
    // the same scale.
    const Status plain = swaps ? imaging::decodeJpeg(file, stored, height, width)
                               : imaging::decodeJpeg(file, stored, width, height);
    if (!plain.ok()) return "turned picture decoded, stored one refused: " + plain.error;
    // Swapping the stored picture's sides gives the size the turned picture must have, for example
    // a stored 40x30 at orientation 6 must turn into 30x40.
    const int expectedWidth = swaps ? stored.height() : stored.width();
    const int expectedHeight = swaps ? stored.width() : stored.height();
    if (turned.width() != expectedWidth || turned.height() != expectedHeight)
        return "turned picture is " + sizeText(turned.width(), turned.height()) + ", stored one " +
               sizeText(stored.width(), stored.height()) + " in orientation " + std::to_string(orientation);
    return {};
}

// Decodes at a target picked from the hash, where 0 means full size, and checks the row contract
// and the pieces.
std::string checkDecodeJpeg(ByteView file) {
    const std::uint64_t h = inputHash(file);
    constexpr std::size_t count = std::size(kJpegTargets);
    const int width = kJpegTargets[h % count], height = kJpegTargets[(h >> 8) % count];
    return checkDecode(file, [&](ByteView f, imaging::RowSink& sink) {
        return imaging::decodeJpeg(f, sink, width, height);
    });
}

// Decodes to a one-pixel target, which the decoder serves at 1/8 scale, and compares every pixel
// with libjpeg's own 1/8 output.
std::string checkDecodeJpegDc(ByteView file) {
    constexpr std::size_t kCompared = std::size_t{1} << 20;
    ContractSink sink;
    sink.keepPixels(kCompared);
    // A target of one pixel always decodes at 1/8.
    const Status result = imaging::decodeJpeg(file, sink, 1, 1);
    std::string problem = sink.verdict(result);
    // Empty kept pixels mean the picture was above kCompared, so there is nothing to compare.
    if (!problem.empty() || !result.ok() || sink.pixels().empty()) return problem;
    const Picture reference = libjpegPicture(file, kCompared);
    // An empty reference means libjpeg refused the file or its colour space, and in that case the
    // two decoders are not compared.
    if (reference.pixels.empty()) return {};
    // The height is derived as pixel count divided by width, and max guards against dividing by a
    // zero width.
    if (reference.width != sink.width() || reference.pixels.size() != sink.pixels().size())
        return "libjpeg's 1/8 picture is " + sizeText(reference.width, static_cast<int>(reference.pixels.size()) /
                                                                              std::max(reference.width, 1)) +
               ", ours another size";
    // The first differing pixel is reported as x,y; index 37 at width 13 gives 11,2.
    for (std::size_t i = 0; i < reference.pixels.size(); ++i) {
        const Rgba a = sink.pixels()[i], b = reference.pixels[i];
        if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a)
            return "pixel " + std::to_string(i % static_cast<std::size_t>(reference.width)) + "," +
                   std::to_string(i / static_cast<std::size_t>(reference.width)) + " differs from libjpeg's";
    }
    return {};
}

// The background comes from the hash's top three bytes; one size lies in 1 to 160 on each side and
// a tiny one in 1 to 8.
std::string checkRender(ByteView file) {
    const std::uint64_t h = inputHash(file);
    const imaging::Rgb background{static_cast<std::uint8_t>(h >> 40), static_cast<std::uint8_t>(h >> 48),
                                  static_cast<std::uint8_t>(h >> 56)};
    const int sizes[2][2] = {{1 + static_cast<int>(h % 160), 1 + static_cast<int>((h >> 8) % 160)},
                             {1 + static_cast<int>((h >> 16) % 8), 1 + static_cast<int>((h >> 24) % 8)}};
    for (const auto& size : sizes) {
        const int w = size[0], hgt = size[1];
        const imaging::Rendering out = imaging::renderPicture(file, w, hgt, background);
        const std::string at = " at " + sizeText(w, hgt);
        // Even a failed rendering must be exactly w by hgt with three bytes per pixel.
        if (out.value.width != w || out.value.height != hgt ||
            out.value.rgb.size() != static_cast<std::size_t>(w) * hgt * 3)
            return "rendering is " + sizeText(out.value.width, out.value.height) + at;
        // A failed rendering may hold only the background colour, pixel by pixel.
        if (!out.ok()) {
            for (int y = 0; y < hgt; ++y)
                for (int x = 0; x < w; ++x)
                    if (!(out.value.pixel(x, y) == background)) return "undrawn picture left colour" + at;
        }
    }
    return {};
}

// At 48 and 16, builds the program icon from the source box image with tolerance 0 to 100, a key
// colour and the automatic flag taken from the hash, then checks its length, layout and alpha.
std::string checkConvert(ByteView file) {
    const std::uint64_t h = inputHash(file);
    const imaging::RgbImage capture = icon::sourceBoxRendering(file).value;
    if (capture.width != icon::kSourceBoxSize || capture.height != icon::kSourceBoxSize ||
        capture.rgb.size() != 3u * icon::kSourceBoxSize * icon::kSourceBoxSize)
        return "source box image is " + sizeText(capture.width, capture.height);
    for (const int n : {48, 16}) {
        const int tolerance = static_cast<int>(h % 101);
        const icon::KeyColour picked{static_cast<int>((h >> 8) & 0xFF), static_cast<int>((h >> 16) & 0xFF),
                                     static_cast<int>((h >> 24) & 0xFF)};
        const bool automatic = (h >> 32) & 1;
        const imaging::RgbImage reduced = imaging::resampleImage(capture, n, n);
        const std::string at = " at " + std::to_string(n);
        const icon::ProgramIcon made = icon::makeProgramIcon(capture, n, picked, tolerance, automatic);
        const ByteBuffer iconFile = icon::programIconFile(n, made.pixels);
        // Each of the two sizes has one fixed file length in the program's icon layout.
        const std::size_t expected = n == 48 ? 9662 : 1150;
        if (iconFile.size() != expected) return "icon holds " + std::to_string(iconFile.size()) + " bytes" + at;
        if (made.pixels.size() != 4u * n * n) return "pixel buffer has the wrong length" + at;
        // The file must equal, byte for byte, the layout that the test fixture builds from the
        // same pixels.
        if (iconFile != imaging::test::programIconFileOf(n, made.pixels)) return "icon file differs from the program's layout" + at;
        // Index 3, then every fourth byte, is the alpha of each four-byte pixel.
        for (std::size_t i = 3; i < made.pixels.size(); i += 4) {
            const std::uint8_t alpha = made.pixels[i];
            if (alpha != 0 && alpha != 255) return "alpha other than 0 or 255" + at;
            if (tolerance == 0 && alpha != 255) return "tolerance 0 made a pixel transparent" + at;
        }
        // The reduced capture's top-right pixel is the expected automatic key; it is compared in
        // b, g, r order against the key's fields.
        const imaging::Rgb corner = reduced.pixel(n - 1, 0);
        if (automatic && !(made.key == icon::KeyColour{corner.b, corner.g, corner.r}))
            return "automatic key is not the top-right pixel" + at;
    }
    return {};
}

// Hash bit i selects kSizes[i] for bits 0 to 9, so low bits 0b0000100001 give sizes 1 and 48;
// higher bits choose the fallback size, fit, keying, tolerance, key colour and soft edges.
std::string checkIconSet(ByteView file) {
    const std::uint64_t h = inputHash(file);
    // Any non-empty choice of sizes, odd ones among them, and every fit and
    // keying, picked from the input's hash.
    constexpr int kSizes[] = {1, 2, 16, 24, 31, 48, 64, 128, 255, 256};
    convert::IconSettings settings;
    for (std::size_t i = 0; i < std::size(kSizes); ++i)
        if ((h >> i) & 1) settings.sizes.push_back(kSizes[i]);
    if (settings.sizes.empty()) settings.sizes.push_back(kSizes[(h >> 10) % std::size(kSizes)]);
    settings.fit = static_cast<convert::Fit>((h >> 14) % 3);
    settings.keying = static_cast<convert::Keying>((h >> 16) % 5);
    settings.softEdges = (h >> 60) & 1;
    settings.tolerance = static_cast<int>((h >> 18) % 101);
    settings.key = {static_cast<int>((h >> 32) & 0xFF), static_cast<int>((h >> 40) & 0xFF),
                    static_cast<int>((h >> 48) & 0xFF)};

    const auto drawn = convert::drawSizes(file, settings);
    const convert::Conversion icon = convert::convertPicture(file, settings);
    // Drawing the sizes and making the icon must succeed or fail together for the same file and
    // settings.
    if (drawn.ok() != icon.ok()) return "the sizes were drawn but no icon made, or the other way round";
    if (!drawn.ok()) return {};
    if (drawn.value.size() != settings.sizes.size()) return "drew " + std::to_string(drawn.value.size()) + " sizes";

    // The icon file: its directory in order, each entry inside the file.
    const ByteBuffer& bytes = icon.value;
    // Little-endian 16- and 32-bit readers over the icon bytes.
    const auto u16 = [&](std::size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    const auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | u16(at + 2) << 16); };
    const std::size_t count = settings.sizes.size();
    // An ICO header is reserved 0, type 1 and an image count, followed by one 16-byte directory
    // entry per image.
    if (bytes.size() < 6 + 16 * count || u16(0) != 0 || u16(2) != 1 || u16(4) != static_cast<int>(count))
        return "icon directory header is wrong";
    for (std::size_t i = 0; i < count; ++i) {
        const int size = settings.sizes[i];
        const std::size_t at = 6 + 16 * i;
        const std::uint32_t length = u32(at + 8), offset = u32(at + 12);
        const std::string which = " in the entry of size " + std::to_string(size);
        // Width and height are stored in one byte each, so size 256 must appear as 0.
        if (bytes[at] != (size & 0xFF) || bytes[at + 1] != (size & 0xFF)) return "directory names another size" + which;
        // Written as length > size − offset, so no sum of offset and length can overflow.
        if (offset > bytes.size() || length > bytes.size() - offset) return "entry outside the file" + which;
        const imaging::RgbaImage& image = drawn.value[i];
        if (image.width != size || image.height != size || image.rgba.size() != 4u * size * size)
            return "drawn image is " + sizeText(image.width, image.height) + which;

        // Read back alone, through our own ICO reader (PNG or bitmap entry):
        // the same alpha everywhere, the same colour wherever anything shows.
        const ByteBuffer single = imaging::encodeIco(std::span(&image, 1));
        ContractSink back;
        // 256×256 covers the largest size, so every entry's pixels are kept.
        back.keepPixels(std::size_t{256} * 256);
        const Status read = imaging::decodeIco(single, back);
        if (std::string problem = back.verdict(read); !problem.empty()) return problem + which;
        if (!read.ok()) return "our own reader refuses the entry: " + read.error + which;
        if (back.width() != size || back.height() != size) return "entry reads back as " + sizeText(back.width(), back.height()) + which;
        for (std::size_t k = 0; k < back.pixels().size(); ++k) {
            const Rgba p = back.pixels()[k];
            const std::uint8_t* q = &image.rgba[4 * k];
            // Alpha must match everywhere, colour only where alpha is nonzero, because fully
            // transparent colour need not survive.
            if (p.a != q[3] || (q[3] != 0 && (p.r != q[0] || p.g != q[1] || p.b != q[2])))
                return "pixel " + std::to_string(k % size) + "," + std::to_string(k / size) + " reads back otherwise" + which;
        }
    }
    return {};
}

// The directory's image count is bytes 4 and 5 of the file, or 0 when the file is shorter than six
// bytes.
std::string checkCheckIcon(ByteView file) {
    const icon::CheckedIcon checked = icon::checkIcon(file);
    const std::size_t count = file.size() >= 6 ? static_cast<std::size_t>(file[4] | file[5] << 8) : 0;
    if (checked.entries.size() > count) return "listed " + std::to_string(checked.entries.size()) + " entries of " + std::to_string(count);
    // Without entries a file must not be called clean.
    if (checked.clean() && checked.entries.empty()) return "a file without entries called clean";
    for (const icon::CheckedEntry& e : checked.entries)
        if (e.width < 1 || e.width > 256 || e.height < 1 || e.height > 256) return "an entry of " + sizeText(e.width, e.height);
    for (const std::string& text : checked.problems)
        if (text.empty()) return "an empty problem";
    // Every decoded entry must hold exactly four bytes per pixel of its stated size.
    for (const imaging::RgbaImage& image : icon::decodeIconEntries(file))
        if (image.width < 1 || image.height < 1 || image.rgba.size() != 4u * image.width * image.height)
            return "an entry decoded as " + sizeText(image.width, image.height) + " with " + std::to_string(image.rgba.size()) + " bytes";
    return {};
}

// A name matches only when the target is followed by '-', so "decode_jpeg_dc-..." never matches
// decode_jpeg, because the next character there is '_'.
Check checkForTarget(std::string_view fileName) {
    static constexpr std::pair<std::string_view, Check> targets[] = {
        {"decode_bmp", checkDecodeBmp}, {"decode_ico", checkDecodeIco}, {"decode_jpeg", checkDecodeJpeg},
        {"decode_jpeg_dc", checkDecodeJpegDc},
        {"decode_gif", checkDecodeGif}, {"decode_pcx", checkDecodePcx}, {"decode_png", checkDecodePng}, {"decode_svg", checkDecodeSvg},
        {"orient_jpeg", checkOrientJpeg}, {"render", checkRender},
        {"convert", checkConvert}, {"icon_set", checkIconSet}, {"check_icon", checkCheckIcon}};
    for (const auto& [name, check] : targets)
        if (fileName.size() > name.size() && fileName.substr(0, name.size()) == name && fileName[name.size()] == '-')
            return check;
    return nullptr;
}

}  // namespace yz::fuzz
