// PNG through libspng, row by row. libspng reports every problem as a return
// code and never aborts; it converts every colour type and bit depth (palette
// and tRNS transparency included) to straight 8-bit RGBA, which is our Rgba.
//
// A plain PNG is handed over one row at a time, so memory is two of the
// library's scanlines and one row of ours whatever the picture's size. An
// Adam7-interlaced PNG fills every row in seven passes: to a sink that takes
// pieces of rows (an area average) each pass's part of a row goes as it
// comes; for any other, its rows can only go out once the last pass is in,
// so it is decoded into a whole picture first, within the decode budget
// (decode_budget.h). However little of the file a picture took, it is
// decoded: a flat logo and a deflate bomb are both small files with many
// pixels, and both cost only time, row by row, which the decode's watch
// can stop (decode_watch.h).

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <spng.h>
#include <zlib.h>

#include "imaging/decode_budget.h"
#include "imaging/decode_watch.h"
#include "imaging/decoders.h"

namespace yz::imaging {

namespace {

// Chunks other than IDAT that libspng keeps (text, ICC profile, EXIF ...)
// are nothing a picture box shows; these bound what a file can make it hold
// for them. A longer chunk or one past the total fails the file.
constexpr std::size_t kMaxChunkBytes = 16u << 20;
constexpr std::size_t kMaxCachedChunkBytes = 64u << 20;

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

Status fail(const std::string& why) { return Status::failure("png: " + why); }

// libspng's words, except for a compressed stream that does not inflate:
// that is damage in the file, which its words ("IDAT stream error") do not
// say.
Status fail(int code) {
    if (code == SPNG_EIDAT_STREAM) return fail("damaged: the image data does not inflate");
    if (code == SPNG_EZLIB) return fail("damaged: a compressed chunk does not inflate");
    return fail(spng_strerror(code));
}

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// Held with malloc, whose failure is an answer rather than an abort.
struct MemoryFree {
    void operator()(void* p) const { std::free(p); }
};

static_assert(sizeof(Rgba) == 4 && alignof(Rgba) == 1, "Rgba must be libspng's RGBA8 layout");

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

bool isType(const std::uint8_t* chunk, const char* type) { return std::equal(type, type + 4, chunk + 4); }

// Where the chunks lie, walked before decoding: every chunk inside the file,
// up to IEND. Only the image data pays for memory held: padding, text and
// chunks nobody knows make a file larger without making its picture any
// dearer. Fails where the chunks do not reach an end chunk whole.
struct ChunkWalk {
    std::uint64_t imageDataBytes = 0;
    std::size_t lastImageData = 0;  // where the last IDAT chunk starts
};

Result<ChunkWalk> walkChunks(ByteView file) {
    ChunkWalk walk;
    std::size_t at = sizeof kSignature;
    for (;;) {
        if (file.size() - at < 12) return Result<ChunkWalk>::failure("cut short: no end chunk (IEND)");
        const std::uint32_t length = bigEndian32(file.data() + at);
        if (length > 0x7FFFFFFFu || length > file.size() - at - 12)
            return Result<ChunkWalk>::failure("cut short: a chunk runs past the end of the file");
        if (isType(file.data() + at, "IDAT")) {
            walk.imageDataBytes += length;
            walk.lastImageData = at;
        }
        if (isType(file.data() + at, "IEND")) {
            if (walk.imageDataBytes == 0) return Result<ChunkWalk>::failure("no image data");
            return {walk, {}};
        }
        at += 12 + std::size_t{length};
    }
}

// libspng checks each chunk's CRC as it reads the chunk to its end, but stops
// as soon as the image data's stream ends: the rest of the last IDAT chunk,
// its CRC and the chunks after it up to IEND go unread. Those are checked
// here, so that a damaged file is refused however far its damage lies.
bool tailIntact(ByteView file, std::size_t from) {
    for (std::size_t at = from;;) {
        const std::uint32_t length = bigEndian32(file.data() + at);
        const std::uint8_t* typeAndData = file.data() + at + 4;
        const auto crc = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), typeAndData, length + 4));
        if (crc != bigEndian32(typeAndData + 4 + length)) return false;
        if (isType(file.data() + at, "IEND")) return true;
        at += 12 + std::size_t{length};
    }
}

// How far an interlaced decode has come, counting each pass as a whole
// picture's rows: the passes are far from equal, but the count only ever
// grows.
std::uint64_t passProgress(const spng_row_info& info, std::uint32_t height) {
    return std::uint64_t(info.pass) * height + info.row_num;
}

}  // namespace

Status decodePng(ByteView file, RowSink& sink) {
    if (file.size() < sizeof kSignature || !std::equal(std::begin(kSignature), std::end(kSignature), file.begin()))
        return fail("not a PNG file");
    const Context ctx(spng_ctx_new(0));
    if (!ctx) return fail("out of memory");
    spng_ctx* const c = ctx.get();
    if (int e = spng_set_image_limits(c, kMaxDimension, kMaxDimension)) return fail(e);
    if (int e = spng_set_chunk_limits(c, kMaxChunkBytes, kMaxCachedChunkBytes)) return fail(e);
    if (int e = spng_set_png_buffer(c, file.data(), file.size())) return fail(e);

    spng_ihdr ihdr{};
    if (int e = spng_get_ihdr(c, &ihdr)) return fail(e);
    if (!dimensionsAcceptable(ihdr.width, ihdr.height)) return fail("unsupported dimensions");
    const Result<ChunkWalk> walked = walkChunks(file);
    if (!walked.ok()) return fail(walked.error);
    const ChunkWalk& chunks = walked.value;
    const int width = static_cast<int>(ihdr.width);
    const int height = static_cast<int>(ihdr.height);
    const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    const std::uint64_t pictureBytes = std::uint64_t{ihdr.width} * ihdr.height * sizeof(Rgba);
    // An interlaced picture is held whole, which its file must pay for,
    // unless it can go in pieces.
    const bool held = interlaced && !sink.takesPieces();
    MemoryReservation reservation;
    if (Status reserved =
            reserveForDecode(reservation, held ? pictureBytes : 0, 0, sink, width, height, chunks.imageDataBytes);
        !reserved.ok())
        return fail(reserved.error);

    // Gamma is left alone, as Qt's and Pillow's readers leave it.
    if (int e = spng_decode_image(c, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE))
        return fail(e);

    if (!interlaced) {
        std::vector<Rgba> line(static_cast<std::size_t>(width));
        sink.begin(width, height);
        for (int y = 0; y < height; ++y) {
            if (decodeStopped(sink, std::uint64_t(y), std::uint64_t(height))) return stoppedDecode();
            const int e = spng_decode_row(c, line.data(), line.size() * sizeof(Rgba));
            // The last row comes with SPNG_EOI instead of 0.
            if (e != 0 && !(e == SPNG_EOI && y == height - 1)) return fail(e == SPNG_EOI ? SPNG_EOF : e);
            sink.row(y, line);
        }
        if (!tailIntact(file, chunks.lastImageData)) return fail("damaged: a chunk's CRC is wrong");
        return Status{};
    }

    if (!held) {
        // libspng writes a pass's pixels into their places in a whole row;
        // those are picked out and handed on.
        static constexpr int kFirstColumn[7] = {0, 4, 0, 2, 0, 1, 0};
        static constexpr int kColumnStep[7] = {8, 8, 4, 4, 2, 2, 1};
        std::vector<Rgba> line(static_cast<std::size_t>(width)), piece;
        sink.begin(width, height);
        for (;;) {
            spng_row_info info{};
            int e = spng_get_row_info(c, &info);
            if (e == SPNG_EOI) break;
            if (e != 0) return fail(e);
            if (info.row_num >= ihdr.height || info.pass < 0 || info.pass > 6) return fail("row outside the picture");
            if (decodeStopped(sink, passProgress(info, ihdr.height), 7 * std::uint64_t{ihdr.height})) return stoppedDecode();
            e = spng_decode_row(c, line.data(), line.size() * sizeof(Rgba));
            if (e != 0 && e != SPNG_EOI) return fail(e);
            const int first = kFirstColumn[info.pass], step = kColumnStep[info.pass];
            piece.clear();
            for (int x = first; x < width; x += step) piece.push_back(line[static_cast<std::size_t>(x)]);
            if (!piece.empty()) sink.partialRow(static_cast<int>(info.row_num), first, step, piece);
            if (e == SPNG_EOI) break;
        }
        if (!tailIntact(file, chunks.lastImageData)) return fail("damaged: a chunk's CRC is wrong");
        return Status{};
    }

    const std::unique_ptr<Rgba, MemoryFree> whole(static_cast<Rgba*>(std::malloc(pictureBytes)));
    if (!whole) return fail("not enough memory to hold the interlaced picture");
    Rgba* const picture = whole.get();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(Rgba);
    // The last row comes with SPNG_EOI, or (when the passes after it are
    // empty) the row after it is found to be the end.
    for (;;) {
        spng_row_info info{};
        int e = spng_get_row_info(c, &info);
        if (e == SPNG_EOI) break;
        if (e != 0) return fail(e);
        if (info.row_num >= ihdr.height || info.pass < 0 || info.pass > 6) return fail("row outside the picture");
        if (decodeStopped(sink, passProgress(info, ihdr.height), 7 * std::uint64_t{ihdr.height})) return stoppedDecode();
        e = spng_decode_row(c, picture + std::size_t{info.row_num} * width, rowBytes);
        if (e == SPNG_EOI) break;
        if (e != 0) return fail(e);
    }
    if (!tailIntact(file, chunks.lastImageData)) return fail("damaged: a chunk's CRC is wrong");
    sink.begin(width, height);
    for (int y = 0; y < height; ++y) {
        if (decodeStopped(sink)) return stoppedDecode();
        sink.row(y, std::span<const Rgba>(picture + static_cast<std::size_t>(y) * width, static_cast<std::size_t>(width)));
    }
    return Status{};
}

}  // namespace yz::imaging
