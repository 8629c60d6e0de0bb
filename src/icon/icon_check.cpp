/*
 * Checks an ICO or CUR file and reports where loaders would trip, and decodes its 32-bit bitmap
 * and PNG entries to pixels. checkIcon reads the 6-byte header and the 16-byte directory records,
 * then tells each entry's PNG signature from a bitmap header, checks its fields against the
 * directory, and decodes it to classify its alpha while a shared pixel budget lasts. Every problem
 * goes through one lambda that keeps the first few of each kind and counts the rest. Checks across
 * entries follow the loop: overlapping bytes, repeated size and depth, on-off alpha beside soft
 * alpha, PNG order and missing sizes.
 */
#include "icon/icon_check.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

#include "imaging/decoders.h"

namespace yz::icon {

namespace {

using imaging::RgbaImage;

// Little-endian reads, as the ICO directory and bitmap headers store their numbers; u32 is built
// from two u16 reads.
std::uint32_t u16(ByteView b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::uint32_t u32(ByteView b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }
// Big-endian, as PNG stores its chunk lengths, types and IHDR fields.
std::uint32_t be32(ByteView b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The eight bytes every PNG stream starts with; an entry that begins with them is treated as PNG,
// and any other as a bitmap.
constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool isPng(ByteView entry) {
    return entry.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), entry.begin());
}

// An icon entry is drawn whole; anything larger than an icon can say is
// not worth decoding to look at its alpha.
constexpr int kLargestDecoded = 1024;

// Receives decoded rows from the PNG decoder and packs them into one RGBA image, top row first.
class Collect final : public imaging::RowSink {
public:
    void begin(int width, int height) override {
        // An image larger than kLargestDecoded on either side leaves rgba empty, so every later
        // row is ignored and decodePngEntry returns nothing.
        if (width > kLargestDecoded || height > kLargestDecoded) return;
        image.width = width;
        image.height = height;
        image.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    }
    void row(int y, std::span<const imaging::Rgba> pixels) override {
        // A row whose pixel count is not the image width is skipped, leaving that row zero
        // (transparent black).
        if (image.rgba.empty() || pixels.size() != static_cast<std::size_t>(image.width)) return;
        std::uint8_t* out = image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4;
        for (const imaging::Rgba& p : pixels) {
            *out++ = p.r;
            *out++ = p.g;
            *out++ = p.b;
            *out++ = p.a;
        }
    }
    RgbaImage image;
};

std::optional<RgbaImage> decodePngEntry(ByteView entry) {
    Collect collect;
    // A decoder failure and an image refused by begin both give nullopt.
    if (!imaging::decodePng(entry, collect).ok() || collect.image.rgba.empty()) return std::nullopt;
    return std::move(collect.image);
}

struct BitmapLayout {
    std::uint32_t headerSize = 0;
    // For an icon bitmap the stored height covers the colour rows and the AND mask rows, so it is
    // twice the picture's height; rows below are computed from height / 2.
    std::int64_t width = 0, height = 0;  // height as stored: colour rows and mask rows
    int bitCount = 0;
    std::uint32_t compression = 0;
    std::uint64_t palette = 0, colour = 0, mask = 0;  // bytes of each part
};

std::optional<BitmapLayout> bitmapLayout(ByteView entry) {
    // 40 bytes is the smallest header accepted; 40, 108 and 124 are the three header sizes taken
    // as bitmaps.
    if (entry.size() < 40) return std::nullopt;
    BitmapLayout b;
    b.headerSize = u32(entry, 0);
    if (b.headerSize != 40 && b.headerSize != 108 && b.headerSize != 124) return std::nullopt;
    b.width = static_cast<std::int32_t>(u32(entry, 4));
    b.height = static_cast<std::int32_t>(u32(entry, 8));
    b.bitCount = static_cast<int>(u16(entry, 14));
    b.compression = u32(entry, 16);
    // Out-of-range sizes still return the header fields, with palette, colour and mask left at 0,
    // so the caller can report depth and size mismatches.
    if (b.width <= 0 || b.width > 65535 || b.height <= 0 || b.height > 2 * 65535) return b;
    const std::uint64_t rows = static_cast<std::uint64_t>(b.height) / 2, width = static_cast<std::uint64_t>(b.width);
    if (b.bitCount <= 8) {
        const std::uint32_t used = u32(entry, 32);
        // A used-colour count of 0 means the full palette: an 8-bit bitmap gets 256 entries of 4
        // bytes, 1024 bytes; a 4-bit one gets 64 bytes.
        b.palette = 4 * static_cast<std::uint64_t>(used != 0 ? used : 1u << b.bitCount);
    }
    // Each row is padded to 4 bytes: width 48 at 32 bits gives (1536 + 31) / 32 * 4 = 192 bytes a
    // row.
    b.colour = (width * static_cast<std::uint64_t>(b.bitCount) + 31) / 32 * 4 * rows;
    // The AND mask has one bit a pixel, rows also padded to 4 bytes: width 48 gives 8 bytes a row.
    b.mask = (width + 31) / 32 * 4 * rows;
    return b;
}

// A 32-bit bitmap entry, top row first, straight RGBA.
std::optional<RgbaImage> decodeBitmap32(ByteView entry) {
    const auto b = bitmapLayout(entry);
    // A stored height of 1 halves to no rows at all: nothing to decode.
    if (!b || b->bitCount != 32 || (b->compression != 0 && b->compression != 3) || b->width <= 0 ||
        b->width > kLargestDecoded || b->height < 2 || b->height / 2 > kLargestDecoded)
        return std::nullopt;
    const int width = static_cast<int>(b->width), height = static_cast<int>(b->height / 2);
    // Only the colour bytes must be present; the AND mask is not read here.
    if (entry.size() < b->headerSize + b->colour) return std::nullopt;
    RgbaImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        // Bitmap rows are stored bottom up, so output row y comes from stored row height - 1 - y;
        // 32-bit rows need no padding, so the stride is width * 4.
        const std::uint8_t* in = entry.data() + b->headerSize + static_cast<std::size_t>(height - 1 - y) * width * 4;
        std::uint8_t* out = image.rgba.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            // Stored order is blue, green, red, alpha; swapping bytes 0 and 2 gives RGBA.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    }
    return image;
}

// Whether any pixel of the AND mask is clear (shows the colour bitmap).
bool maskShowsSomething(ByteView entry, const BitmapLayout& b) {
    const std::size_t start = b.headerSize + b.palette + b.colour;
    const std::size_t stride = (static_cast<std::size_t>(b.width) + 31) / 32 * 4;
    for (std::size_t row = 0; row < static_cast<std::size_t>(b.height / 2); ++row)
        for (std::size_t x = 0; x < static_cast<std::size_t>(b.width); ++x)
            if (!(entry[start + row * stride + x / 8] & (0x80 >> (x % 8)))) return true;
    return false;
}

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

CheckedIcon checkIcon(ByteView file) {
    CheckedIcon out;
    // A file of thousands of entries can have the same fault in each: the
    // first few of a kind are kept, and the rest counted.
    std::vector<std::pair<std::string_view, std::size_t>> found;  // each kind and its count
    // The first kProblemsKeptPerKind reports of a kind keep their text; later ones only raise that
    // kind's count in moreProblems. For 12 empty entries, 10 texts are kept and moreProblems holds
    // {"empty entries", 2}.
    auto problem = [&out, &found](std::string_view kind, std::string text) {
        auto seen = std::find_if(found.begin(), found.end(), [kind](const auto& f) { return f.first == kind; });
        if (seen == found.end()) seen = found.insert(found.end(), {kind, 0});
        if (++seen->second <= kProblemsKeptPerKind) {
            out.problems.push_back(std::move(text));
            return;
        }
        auto more = std::find_if(out.moreProblems.begin(), out.moreProblems.end(),
                                 [kind](const CheckedIcon::MoreProblems& m) { return m.kind == kind; });
        if (more == out.moreProblems.end()) more = out.moreProblems.insert(more, {std::string(kind), 0});
        ++more->count;
    };
    // The header is three 16-bit words: reserved (0), type (1 icon, 2 cursor) and entry count.
    if (file.size() < 6) {
        problem("files too short", "the file is too short to be an icon: Windows shows the generic icon instead");
        return out;
    }
    const std::uint32_t type = u16(file, 2);
    if (u16(file, 0) != 0 || (type != 1 && type != 2)) {
        problem("files that are not icons", "not an icon or cursor (the header's first words are " + std::to_string(u16(file, 0)) + ", " +
                std::to_string(type) + ", where 0, 1 or 0, 2 belong): Windows shows the generic icon instead");
        return out;
    }
    out.cursor = type == 2;
    const std::size_t count = u16(file, 4);
    if (count == 0) {
        problem("files without entries", "the file holds no entry: Windows shows the generic icon instead");
        return out;
    }
    // Each directory record is 16 bytes after the 6-byte header: 3 entries need 54 bytes. count is
    // at most 65535, so the sum cannot overflow.
    if (6 + 16 * count > file.size()) {
        problem("directories past the end", "the directory of " + std::to_string(count) +
                " entries runs past the end of the file: Windows refuses the whole file");
        return out;
    }

    struct Span {
        std::uint64_t begin, end;
        std::size_t index;
    };
    std::vector<Span> spans;
    std::optional<std::size_t> softEntry;
    // The pixels decoded to look at alpha, all entries together: a file
    // whose thousands of entries all point at one large PNG is judged by
    // its fields alone past this.
    std::uint64_t decodable = std::uint64_t{1} << 24;
    const auto spend = [&decodable](std::uint64_t pixels) {
        if (pixels > decodable) return false;
        decodable -= pixels;
        return true;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const ByteView d = file.subspan(6 + 16 * i, 16);
        CheckedEntry e;
        // A directory size byte of 0 stands for 256.
        e.width = d[0] != 0 ? d[0] : 256;
        e.height = d[1] != 0 ? d[1] : 256;
        // In a cursor directory those bytes hold the hotspot, so no depth is read and 0 stands for
        // "not stated".
        const int directoryBits = out.cursor ? 0 : static_cast<int>(u16(d, 6));
        e.length = u32(d, 8);
        e.offset = u32(d, 12);
        const std::string label = "entry " + std::to_string(i + 1) + " (" + sizeText(e.width, e.height) + "): ";
        // Computed in 64 bits so that offset plus length cannot wrap around.
        const std::uint64_t end = std::uint64_t{e.offset} + e.length;
        // Every early continue still pushes the entry, so entries always ends up holding one
        // record per directory slot, in directory order.
        if (e.length == 0) {
            problem("empty entries", label + "is empty (0 bytes): Windows draws nothing for it and may refuse the file");
            out.entries.push_back(e);
            continue;
        }
        if (end > file.size()) {
            problem("entries outside the file", label + "lies outside the file (its bytes " + std::to_string(e.offset) + " to " +
                    std::to_string(end) + " of " + std::to_string(file.size()) +
                    "): Windows cannot load it and shows another size or the generic icon");
            out.entries.push_back(e);
            continue;
        }
        // The entry is still checked further; only the report is added.
        if (e.offset < 6 + 16 * count)
            problem("entries inside the directory", label + "starts inside the directory: Windows reads directory bytes as its picture");
        // Only entries lying wholly inside the file take part in the overlap check below.
        spans.push_back({e.offset, end, i});
        const ByteView entry = file.subspan(e.offset, e.length);

        std::optional<RgbaImage> pixels;
        if (isPng(entry)) {
            e.png = true;
            // 33 bytes is the signature (8), the chunk length and type (8), the 13 IHDR data bytes
            // and the CRC (4); the type sits at byte 12, width at 16, height at 20, depth at 24,
            // colour type at 25.
            if (entry.size() < 33 || be32(entry, 12) != 0x49484452 /* IHDR */) {
                problem("PNG entries without IHDR", label + "is a PNG without its IHDR header: nobody can draw it");
                out.entries.push_back(e);
                continue;
            }
            const std::uint32_t width = be32(entry, 16), height = be32(entry, 20);
            const int depth = entry[24], colourType = entry[25];
            // Bits a pixel from the colour type: 6 (RGBA) is four channels, 2 (RGB) three, 4 (grey
            // with alpha) two, and any other one, so 8-bit RGBA gives 32.
            e.bitCount = colourType == 6 ? 4 * depth : colourType == 2 ? 3 * depth : colourType == 4 ? 2 * depth : depth;
            // The directory's width byte 255 with a 256-wide picture is reported on its own,
            // instead of as a plain size mismatch.
            if (width == 256 && d[0] == 255)
                problem("256-pixel entries stored as 255", label + "a 256-pixel PNG stored as 255 wide: Windows takes it for a 255-pixel entry and scales it, "
                                "blurred, where 256 is wanted");
            else if (width != static_cast<std::uint32_t>(e.width) || height != static_cast<std::uint32_t>(e.height))
                problem("entries whose size disagrees with their picture", label + "the directory says " + sizeText(e.width, e.height) + " but the PNG is " +
                        std::to_string(width) + "x" + std::to_string(height) +
                        ": Windows picks it for one size and draws the other, scaled or cut");
            if (depth != 8 || colourType != 6)
                problem("PNG entries not 8-bit RGBA", label + "a PNG of colour type " + std::to_string(colourType) + " at " + std::to_string(depth) +
                        " bits, not 8-bit RGBA: Windows' icon loader expects 8-bit RGBA PNG entries, and some "
                        "Windows versions and tools draw others black or not at all");
            // The size check comes first, so spend is only asked for, and the budget only drawn
            // down, for pictures that could be decoded.
            if (width <= kLargestDecoded && height <= kLargestDecoded && spend(std::uint64_t{width} * height)) {
                pixels = decodePngEntry(entry);
                if (!pixels) problem("PNG entries that cannot be decoded", label + "the PNG cannot be decoded: Windows and browsers draw nothing for it");
            }
        } else if (const auto b = bitmapLayout(entry)) {
            e.bitCount = b->bitCount;
            if (b->width == 256 && d[0] == 255)
                problem("256-pixel entries stored as 255", label + "a 256-pixel bitmap stored as 255 wide: Windows takes it for a 255-pixel entry and "
                                "scales it, blurred, where 256 is wanted");
            else if (b->width != e.width)
                problem("entries whose size disagrees with their picture", label + "the directory says " + std::to_string(e.width) + " wide but the bitmap is " +
                        std::to_string(b->width) + ": Windows picks it for one size and draws the other");
            // A stored height equal to the directory's means the mask rows were not counted in it.
            if (b->height == e.height)
                problem("bitmaps whose height is not doubled", label + "the bitmap's height is not doubled for its AND mask: Windows reads the lower half "
                                "of the picture as the mask and draws half of it");
            else if (b->height != 2 * static_cast<std::int64_t>(e.height))
                problem("bitmaps of the wrong height", label + "the bitmap says " + std::to_string(b->height) + (b->height == 1 ? " row" : " rows") +
                        ", where picture and mask of " +
                        std::to_string(e.height) + " make " + std::to_string(2 * e.height) +
                        ": Windows draws it at the wrong height");
            const bool depthKnown = b->bitCount == 1 || b->bitCount == 4 || b->bitCount == 8 || b->bitCount == 16 ||
                                    b->bitCount == 24 || b->bitCount == 32;
            if (!depthKnown)
                problem("bitmaps of a depth Windows cannot draw", label + "a bitmap of " + std::to_string(b->bitCount) + " bits a pixel: Windows cannot draw it");
            if (directoryBits != 0 && directoryBits != b->bitCount)
                problem("entries whose depth the directory misstates", label + "the directory says " + std::to_string(directoryBits) + " bits but the bitmap holds " +
                        std::to_string(b->bitCount) +
                        ": Windows chooses among entries by the directory's depth and may pass over the best one");
            // Compression 3 (bit fields) is accepted only at 16 and 32 bits; every other non-zero
            // compression is reported.
            if (b->compression != 0 && !(b->compression == 3 && (b->bitCount == 16 || b->bitCount == 32)))
                problem("compressed bitmaps", label + "a compressed bitmap: Windows does not draw compressed icon bitmaps");
            const std::uint64_t picture = b->headerSize + b->palette + b->colour;
            // An unknown depth skips the length checks, since its layout cannot be worked out.
            if (depthKnown && entry.size() < picture) {
                problem("bitmaps cut short", label + "its picture is cut short (" + std::to_string(entry.size()) + " of " +
                        std::to_string(picture + b->mask) + " bytes): Windows cannot draw it");
            } else if (depthKnown && entry.size() < picture + b->mask) {
                // entry.size() is at least picture here, so the subtraction cannot underflow.
                problem("bitmaps whose AND mask is missing or cut short", label + "its AND mask is " + (entry.size() == picture ? "missing" : "cut short") + " (" +
                        std::to_string(entry.size() - picture) + " of " + std::to_string(b->mask) +
                        " bytes): Windows' loader refuses the entry and falls back to another size or the generic "
                        "icon");
            } else if (depthKnown && b->bitCount == 32) {
                // Only reached when the colour bytes and the whole mask are present, which is what
                // lets maskShowsSomething read the mask without going past the entry.
                if (spend(static_cast<std::uint64_t>(b->width) * static_cast<std::uint64_t>(b->height / 2)))
                    pixels = decodeBitmap32(entry);
                bool anyAlpha = false;
                // Alpha is every fourth byte, starting at index 3 of the RGBA pixels.
                for (std::size_t k = 3; pixels && k < pixels->rgba.size(); k += 4) anyAlpha = anyAlpha || pixels->rgba[k] != 0;
                if (pixels && !anyAlpha) {
                    // Windows takes a 32-bit bitmap without any alpha for one
                    // made before alpha existed, and draws it by its mask.
                    if (maskShowsSomething(entry, *b))
                        problem("32-bit bitmaps whose alpha is 0 everywhere", label + "a 32-bit bitmap whose alpha is 0 everywhere: Windows ignores such alpha and "
                                        "draws it opaque through its AND mask, where browsers draw nothing");
                    else
                        problem("entries that draw nothing", label + "every pixel is transparent: it draws nothing");
                    // Dropping the pixels keeps such an entry out of the alpha summary below, so
                    // it is counted neither soft nor on-off and is not reported twice.
                    pixels.reset();
                }
            }
        } else {
            problem("entries neither PNG nor bitmap", label + "is neither a PNG nor a Windows bitmap: Windows cannot draw it");
        }
        // Alphas {0, 255} make an on-off entry, {0, 128, 255} a soft one; all 0 is an entry that
        // draws nothing; all 255 is neither.
        if (pixels) {
            bool soft = false, transparent = false, opaque = false;
            for (std::size_t k = 3; k < pixels->rgba.size(); k += 4) {
                const std::uint8_t a = pixels->rgba[k];
                soft = soft || (a != 0 && a != 255);
                transparent = transparent || a == 0;
                opaque = opaque || a == 255;
            }
            e.softAlpha = soft;
            e.onOffAlpha = !soft && transparent && opaque;
            if (transparent && !soft && !opaque) problem("entries that draw nothing", label + "every pixel is transparent: it draws nothing");
            // The first soft entry is kept to name in the on-off reports below.
            if (soft && !softEntry) softEntry = i;
        }
        out.entries.push_back(e);
    }

    // Bytes shared between entries.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    for (std::size_t k = 1; k < spans.size(); ++k)
        if (spans[k].begin < spans[k - 1].end)
            problem("overlapping entries", "entries " + std::to_string(std::min(spans[k - 1].index, spans[k].index) + 1) + " and " +
                    std::to_string(std::max(spans[k - 1].index, spans[k].index) + 1) +
                    " overlap in the file: each is drawn partly from the other's bytes, and resource compilers and "
                    "icon editors refuse the file");

    // Keyed by width, height and depth; entries whose depth is 0 (unreadable) are left out, and
    // try_emplace keeps the earliest index of each key.
    std::map<std::tuple<int, int, int>, std::size_t> firstOfKind;
    for (std::size_t i = 0; i < out.entries.size(); ++i) {
        const CheckedEntry& e = out.entries[i];
        if (e.bitCount == 0) continue;
        const auto [first, isNew] = firstOfKind.try_emplace({e.width, e.height, e.bitCount}, i);
        if (!isNew)
            problem("entries that repeat a size and depth", "entries " + std::to_string(first->second + 1) + " and " + std::to_string(i + 1) + " are both " +
                    sizeText(e.width, e.height) + " at " + std::to_string(e.bitCount) +
                    " bits: Windows only ever shows the first");
    }

    // On-off alpha is only reported when some other entry has soft alpha to compare it with.
    if (softEntry)
        for (std::size_t i = 0; i < out.entries.size(); ++i)
            if (out.entries[i].onOffAlpha)
                problem("entries whose alpha is cut to on and off", "entry " + std::to_string(i + 1) + " (" + sizeText(out.entries[i].width, out.entries[i].height) +
                        "): its alpha is cut to transparent or opaque while entry " + std::to_string(*softEntry + 1) +
                        " has soft edges: its edges show jagged, with a fringe of the old background");

    // A reader that takes only the first entry (Windows XP, some programs
    // and favicon readers) cannot draw a PNG; a bitmap of the same icon
    // could have come first.
    const bool bitmapLater = std::any_of(out.entries.begin() + 1, out.entries.end(),
                                         [](const CheckedEntry& e) { return !e.png && e.bitCount != 0; });
    // Reported as a note, while a PNG first entry followed by a usable bitmap is a problem.
    const bool allPng = !out.entries.empty() && std::all_of(out.entries.begin(), out.entries.end(),
                                                            [](const CheckedEntry& e) { return e.png; });
    if (allPng)
        out.notes.push_back("every entry is PNG: Windows Vista and later draw it, Windows XP and programs that read "
                            "only bitmaps draw nothing");
    if (!out.entries.empty() && out.entries.front().png && bitmapLater)
        problem("PNG first entries", "the first entry is a PNG: Windows XP and programs that read only the first entry draw nothing; put "
                "a bitmap entry first");

    // The size notes apply to icons only.
    if (!out.cursor) {
        std::string missing;
        for (const int size : kWindowsMinimumSizes) {
            const bool present = std::any_of(out.entries.begin(), out.entries.end(),
                                             [size](const CheckedEntry& e) { return e.width == size && e.height == size; });
            // The missing sizes are joined with commas, giving, for instance, "no 24x24, 256x256".
            if (!present) missing += (missing.empty() ? "" : ", ") + sizeText(size, size);
        }
        if (!missing.empty())
            out.notes.push_back("no " + missing + ": Windows scales another entry for those, blurred or jagged");
    }
    return out;
}

// The header's type word is not checked here, and the loop stops at the first directory record
// that would run past the end of the file.
std::vector<RgbaImage> decodeIconEntries(ByteView file) {
    std::vector<RgbaImage> out;
    if (file.size() < 6) return out;
    const std::size_t count = u16(file, 4);
    for (std::size_t i = 0; i < count && 6 + 16 * (i + 1) <= file.size(); ++i) {
        const std::uint64_t length = u32(file, 6 + 16 * i + 8), offset = u32(file, 6 + 16 * i + 12);
        // Empty entries and those lying outside the file are skipped; the sum is taken in 64 bits.
        if (length == 0 || offset + length > file.size()) continue;
        const ByteView entry = file.subspan(offset, length);
        // Anything that is not PNG is tried as a 32-bit bitmap; other depths return nothing and
        // are left out.
        auto image = isPng(entry) ? decodePngEntry(entry) : decodeBitmap32(entry);
        if (image) out.push_back(std::move(*image));
    }
    return out;
}

}  // namespace yz::icon
