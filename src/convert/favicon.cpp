/*
 * Builds a website's icon set from one picture and writes it into a folder. faviconSet decodes the
 * picture once through drawSizes at every size the set needs. It flattens the opaque variants with
 * overColour and centredOn, and takes the manifest colour from the caller or from siteColour of
 * the 192 drawing. It adds a self-contained SVG when the input sniffs as SVG. runFavicon reads the
 * picture, calls faviconSet, makes the folder, then prepares every file before placing any.
 */
#include "convert/favicon.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <new>
#include <unordered_map>
#include <ostream>

#include "convert/batch.h"
#include "convert/icon_set.h"
#include "convert/names.h"
#include "convert/outputs.h"
#include "convert/picture_files.h"
#include "convert/svg_publish.h"
#include "files/file_io.h"
#include "imaging/ico_writer.h"
#include "imaging/picture.h"
#include "imaging/png_writer.h"

namespace yz::convert {

namespace {

namespace fs = std::filesystem;
using imaging::RgbaImage;

// The image over an opaque colour.
RgbaImage overColour(RgbaImage image, imaging::Rgb colour) {
    const std::uint8_t behind[3] = {colour.r, colour.g, colour.b};
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        // Each colour channel is blended straight-alpha over the colour, rounded to the nearest:
        // channel 200 at alpha 128 over 0 gives (25600 + 0 + 127) / 255 = 100.
        const unsigned alpha = image.rgba[i + 3];
        for (int c = 0; c < 3; ++c)
            image.rgba[i + c] = static_cast<std::uint8_t>((image.rgba[i + c] * alpha + behind[c] * (255 - alpha) + 127) / 255);
        // Alpha is forced to 255 after blending, so the result never holds transparency.
        image.rgba[i + 3] = 255;
    }
    return image;
}

// The image centred on an opaque square of colour.
RgbaImage centredOn(const RgbaImage& image, int size, imaging::Rgb colour) {
    RgbaImage square{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
    for (std::size_t i = 0; i < square.rgba.size(); i += 4)
        square.rgba[i] = colour.r, square.rgba[i + 1] = colour.g, square.rgba[i + 2] = colour.b, square.rgba[i + 3] = 255;
    // The picture is flattened over the same colour first, so its transparent pixels match the
    // surround.
    const RgbaImage flat = overColour(image, colour);
    // One offset serves both rows and columns, so the picture is centred only when it is square
    // and no larger than size: 288 in 512 gives (512 - 288) / 2 = 112.
    const int at = (size - image.width) / 2;
    for (int y = 0; y < image.height; ++y)
        std::copy_n(flat.rgba.begin() + static_cast<std::ptrdiff_t>(y) * image.width * 4, image.width * 4,
                    square.rgba.begin() + (static_cast<std::ptrdiff_t>(at + y) * size + at) * 4);
    return square;
}

// Lowercase "#rrggbb", seven characters plus the terminator, which fits text: {255, 0, 16} gives
// "#ff0010".
std::string hexColour(imaging::Rgb colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r, colour.g, colour.b);
    return text;
}

// A JSON string, quotes included.
std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Quote and backslash are escaped with a backslash.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            // Bytes from 0x80 up pass unchanged, so a UTF-8 name stays as it was.
            out += ch;
        }
    }
    return out + "\"";
}

ByteBuffer textBytes(const std::string& text) { return ByteBuffer(text.begin(), text.end()); }

}  // namespace

std::optional<imaging::Rgb> siteColour(const RgbaImage& image) {
    // at points at a pixel's four bytes, row-major.
    const auto at = [&image](int x, int y) { return &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4]; };
    const auto colourOf = [](const std::uint8_t* p) { return imaging::Rgb{p[0], p[1], p[2]}; };
    const auto same = [](const std::uint8_t* p, const std::uint8_t* q) {
        return p[3] == 255 && q[3] == 255 && p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
    };
    // An empty image gives none before at(0, 0) is read.
    if (image.width <= 0 || image.height <= 0) return std::nullopt;
    bool border = true;
    const std::uint8_t* corner = at(0, 0);
    // Top and bottom rows, then left and right columns, are each compared with the corner. The
    // loops stop at the first mismatch. A corner that is not fully opaque never matches, so such
    // an image always falls through to counting.
    for (int x = 0; x < image.width && border; ++x) border = same(at(x, 0), corner) && same(at(x, image.height - 1), corner);
    for (int y = 0; y < image.height && border; ++y) border = same(at(0, y), corner) && same(at(image.width - 1, y), corner);
    if (border) return colourOf(corner);

    std::unordered_map<std::uint32_t, std::uint32_t> counts;
    std::uint32_t best = 0, bestCount = 0;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        if (image.rgba[i + 3] != 255) continue;
        // Opaque pixels are counted by their colour packed as 0xRRGGBB.
        const std::uint32_t key = std::uint32_t{image.rgba[i]} << 16 | std::uint32_t{image.rgba[i + 1]} << 8 | image.rgba[i + 2];
        const std::uint32_t count = ++counts[key];
        // A colour takes the lead only by passing the leader's count. So pixels A, B, B, A give B,
        // the first colour to reach two.
        if (count > bestCount) best = key, bestCount = count;
    }
    if (bestCount == 0) return std::nullopt;
    return imaging::Rgb{static_cast<std::uint8_t>(best >> 16), static_cast<std::uint8_t>(best >> 8),
                        static_cast<std::uint8_t>(best)};
}

Result<std::vector<FaviconFile>> faviconSet(ByteView pictureFile, const IconSettings& settings,
                                            std::string_view siteName, std::optional<imaging::Rgb> themeColour) {
    using Set = Result<std::vector<FaviconFile>>;
    IconSettings drawing = settings;
    // Sizes are replaced in a fixed order: 16, 32, 48, then 180, 192, 512 and 288. The indices
    // icoCount + 0 to + 3 below rely on this order.
    drawing.sizes.assign(std::begin(kFaviconIcoSizes), std::end(kFaviconIcoSizes));
    drawing.sizes.insert(drawing.sizes.end(), {kAppleTouchSize, 192, 512, kMaskableInner});
    auto drawn = drawSizes(pictureFile, drawing);
    if (!drawn.ok()) return Set::failure(drawn.error);
    const std::vector<RgbaImage>& at = drawn.value;  // in the order of drawing.sizes
    const std::size_t icoCount = std::size(kFaviconIcoSizes);

    // The picture at 192 is what an installed web app shows on its splash
    // screen, over this colour.
    const std::string background =
        hexColour(themeColour ? *themeColour : siteColour(at[icoCount + 1]).value_or(settings.background));
    std::optional<std::string> svg;
    // Only the first kSniffBytes are handed to sniffFormat.
    if (imaging::sniffFormat(pictureFile.first(std::min(pictureFile.size(), imaging::kSniffBytes))) ==
        imaging::PictureFormat::Svg) {
        auto published = selfContainedSvg(pictureFile);
        // An SVG that cannot be made self-contained fails the whole set.
        if (!published.ok()) return Set::failure(published.error);
        svg = std::move(published.value);
    }
    // The site name fills both name and short_name, and one colour serves as both theme and
    // background.
    const std::string manifest =
        "{\n"
        "  \"name\": " + jsonString(siteName) + ",\n"
        "  \"short_name\": " + jsonString(siteName) + ",\n"
        "  \"icons\": [\n"
        "    {\"src\": \"icon-192.png\", \"sizes\": \"192x192\", \"type\": \"image/png\"},\n"
        "    {\"src\": \"icon-512.png\", \"sizes\": \"512x512\", \"type\": \"image/png\"},\n"
        "    {\"src\": \"icon-512-maskable.png\", \"sizes\": \"512x512\", \"type\": \"image/png\", \"purpose\": \"maskable\"}\n"
        "  ],\n"
        "  \"theme_color\": \"" + background + "\",\n"
        "  \"background_color\": \"" + background + "\",\n"
        "  \"display\": \"standalone\"\n"
        "}\n";
    // Paths from the site's root, where browsers also look for favicon.ico
    // of their own accord.
    // The SVG first: it scales to every size a browser asks for, and a
    // browser that cannot draw it passes over it by its type.
    const std::string links =
        "<link rel=\"icon\" href=\"/favicon.ico\" sizes=\"16x16 32x32 48x48\">\n" +
        std::string(svg ? "<link rel=\"icon\" href=\"/icon.svg\" type=\"image/svg+xml\">\n" : "") +
        "<link rel=\"apple-touch-icon\" href=\"/apple-touch-icon.png\">\n"
        "<link rel=\"manifest\" href=\"/site.webmanifest\">\n";

    // Files are listed in this order, icon.svg first when present, and runFavicon prepares and
    // places them in it.
    Set set;
    if (svg) set.value.push_back({"icon.svg", textBytes(*svg)});
    set.value.push_back({"favicon.ico", imaging::encodeIco(std::span(at).first(icoCount))});
    // The 180 drawing is flattened over settings.background, not over the manifest colour.
    set.value.push_back({"apple-touch-icon.png", imaging::encodePng(overColour(at[icoCount], settings.background))});
    set.value.push_back({"icon-192.png", imaging::encodePng(at[icoCount + 1])});
    set.value.push_back({"icon-512.png", imaging::encodePng(at[icoCount + 2])});
    // The 288 drawing is centred in a 512 square of settings.background, at offset 112.
    set.value.push_back(
        {"icon-512-maskable.png", imaging::encodePng(centredOn(at[icoCount + 3], kMaskableSize, settings.background))});
    set.value.push_back({"site.webmanifest", textBytes(manifest)});
    set.value.push_back({"favicon.html", textBytes(links)});
    return set;
}

int runFavicon(const Options& options, std::ostream& err) {
    // Only the first picture of the options is used.
    const std::string& picture = options.pictures.front();
    const bool fromInput = picture == kStandardStream;
    const std::string shown = fromInput ? "(standard input)" : printableName(picture);
    // Every failure goes through fail, so each is printed with the picture's name and returns
    // kExitSomeFailed.
    auto fail = [&](const std::string& why) {
        err << "yzicon-convert: " << shown << ": " << why << '\n';
        return kExitSomeFailed;
    };
    try {
        // The input's identity, when there is one, is given to Outputs below.
        const auto source = fromInput ? identifyStandardInput() : identifyFile(picture);
        FileRead file = fromInput ? readStandardInputPicture() : readPictureFileBytes(picture);
        if (!file.ok()) return fail(file.error);
        // The site name is the file's stem, so "logo.png" gives "logo". Standard input, or an
        // empty stem, gives "icon".
        std::string siteName = fromInput ? std::string("icon") : nameOf(pathOf(picture).stem());
        if (siteName.empty()) siteName = "icon";
        const auto set = faviconSet(file.value.view(), options.settings, siteName,
                                    options.backgroundGiven ? std::optional(options.settings.background) : std::nullopt);
        if (!set.ok()) return fail(set.error);
        // Made only once there is something to put in it.
        const fs::path folder = pathOf(options.favicon);
        std::error_code ec;
        // The error_code form does not throw. An existing folder is accepted, and a path that is a
        // file is caught by is_directory.
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder, ec))
            return fail(printableName(options.favicon) + ": cannot use it as the folder of the icons" +
                        (ec ? ": " + ec.message() : std::string()));
        // The set changes as a whole: every file is written and flushed
        // beside its place first, and only then are they renamed, so that a
        // full disk or a refused name leaves the old set as it was (the
        // files prepared so far are removed as they go).
        const Outputs outputs(source ? std::vector<FileId>{*source} : std::vector<FileId>{});
        std::vector<std::pair<std::string, PreparedFile>> prepared;
        for (const FaviconFile& made : set.value) {
            std::string path = nameOf(folder / made.name);
            // Nothing is renamed yet; a refused preparation stops the run before any file is
            // placed.
            Result<PreparedFile> ready = outputs.prepare(path, made.bytes, AtALink::Refuse);
            if (!ready.ok()) return fail(ready.error);
            prepared.emplace_back(std::move(path), std::move(ready.value));
        }
        // Files are placed in set order, and placing stops at the first failure.
        for (auto& [path, ready] : prepared)
            if (Status placed = ready.place(); !placed.ok()) return fail(printableName(path) + ": " + placed.error);
        return kExitSuccess;
    } catch (const std::bad_alloc&) {
        return fail("not enough memory");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace yz::convert
