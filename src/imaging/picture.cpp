#include "imaging/picture.h"

#include <utility>

#include "imaging/decode_watch.h"
#include "imaging/decoders.h"
#include "imaging/exif.h"
#include "imaging/orientation.h"
#include "imaging/svg.h"

namespace yz::imaging {

PictureFormat sniffFormat(ByteView b) {
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return PictureFormat::Bmp;
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) return PictureFormat::Jpeg;
    // ICO and CUR share a directory: two zero bytes, type 1 (icon) or 2
    // (cursor), and a non-zero entry count.
    if (b.size() >= 6 && b[0] == 0 && b[1] == 0 && (b[2] == 1 || b[2] == 2) && b[3] == 0 &&
        (b[4] != 0 || b[5] != 0))
        return PictureFormat::Ico;
    if (b.size() >= 6 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8' &&
        (b[4] == '7' || b[4] == '9') && b[5] == 'a')
        return PictureFormat::Gif;
    if (b.size() >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G' && b[4] == '\r' && b[5] == '\n' &&
        b[6] == 0x1A && b[7] == '\n')
        return PictureFormat::Png;
    // PCX has only a one-byte magic, so the version, encoding and depth bytes
    // must look sane too before a file is taken for one.
    if (b.size() >= 128 && b[0] == 0x0A && (b[1] <= 5 && b[1] != 1) && b[2] <= 1 &&
        (b[3] == 1 || b[3] == 2 || b[3] == 4 || b[3] == 8))
        return PictureFormat::Pcx;
    if (looksLikeSvg(b)) return PictureFormat::Svg;
    return PictureFormat::Unknown;
}

const char* unknownFormatMessage() {
    // Every build knows SVG when it sees one; a build without the renderer
    // refuses it with a message of its own, so the list is the same on all.
    return "not a picture format that can be shown (BMP, JPEG, PNG, ICO, CUR, GIF, PCX or SVG)";
}

const char* formatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::Bmp: return "BMP";
        case PictureFormat::Jpeg: return "JPEG";
        case PictureFormat::Ico: return "ICO";
        case PictureFormat::Gif: return "GIF";
        case PictureFormat::Pcx: return "PCX";
        case PictureFormat::Png: return "PNG";
        case PictureFormat::Svg: return "SVG";
        case PictureFormat::Unknown: break;
    }
    return "unknown";
}

bool dimensionsAcceptable(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxDimension && height <= kMaxDimension &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= kMaxPixels;
}

Status pixelsAllowed(std::uint64_t width, std::uint64_t height) {
    const std::uint64_t limit = pixelLimit();
    if (width * height <= limit) return {};
    return Status::failure(std::to_string(width) + "x" + std::to_string(height) + " is " +
                           std::to_string(width * height) + " pixels, more than the " + std::to_string(limit) +
                           " allowed");
}

Status reserveForDecode(MemoryReservation& into, std::uint64_t own, std::uint64_t working, const RowSink& sink,
                        int width, int height, std::uint64_t fileSize) {
    into = MemoryReservation{};
    if (width > 0 && height > 0)
        if (Status allowed = pixelsAllowed(std::uint64_t(width), std::uint64_t(height)); !allowed.ok()) return allowed;
    const RowSink::Holding kept = dimensionsAcceptable(width, height) ? sink.holding(width, height) : RowSink::Holding{};
    const std::uint64_t paidByFile = own + kept.picture;
    const std::uint64_t total = paidByFile + working + kept.fixed;
    if (total == 0) return {};
    if (Status paid = memoryInProportion(paidByFile, fileSize); !paid.ok()) return paid;
    if (total > kDecodeMemoryBudget) return Status::failure("needs more memory than all decoding together may use");
    into = reserveDecodeMemory(total);
    return {};
}

Status decodePicture(ByteView file, RowSink& sink, int targetWidth, int targetHeight) {
    switch (sniffFormat(file)) {
        case PictureFormat::Bmp: return decodeBmp(file, sink);
        case PictureFormat::Jpeg: {
            // Shown as the camera was held: a photo stored on its side is
            // decoded toward the target's sides swapped, then turned.
            const int orientation = jpegOrientation(file);
            if (orientation == kUprightOrientation) return decodeJpeg(file, sink, targetWidth, targetHeight);
            OrientingSink upright(sink, orientation);
            if (orientationSwapsSides(orientation)) std::swap(targetWidth, targetHeight);
            Status decoded = decodeJpeg(file, upright, targetWidth, targetHeight);
            if (decoded.ok() && upright.failed()) return Status::failure("jpeg: picture too large to turn upright");
            return decoded;
        }
        case PictureFormat::Ico: return decodeIco(file, sink);
        case PictureFormat::Gif: return decodeGif(file, sink);
        case PictureFormat::Pcx: return decodePcx(file, sink);
        case PictureFormat::Png: return decodePng(file, sink);
        case PictureFormat::Svg: return decodeSvg(file, sink, targetWidth, targetHeight);
        case PictureFormat::Unknown: break;
    }
    return Status::failure(unknownFormatMessage());
}

}  // namespace yz::imaging
