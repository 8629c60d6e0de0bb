/*
 * Reports on icon files and draws previews of them. runCheck reads each named file, or standard
 * input, and judges it with icon::checkIcon. It prints a summary, up to 64 entries, the problems,
 * the grouped problems and the notes, and folds each file's result into one exit status.
 * previewSheet decodes every entry and repeats the row of entries in one band per
 * kPreviewBackgrounds colour. writePreview reads an icon, builds its sheet and writes the sheet as
 * a PNG through Outputs.
 */
#include "convert/icon_report.h"

#include <algorithm>

#include "convert/batch.h"
#include "convert/names.h"
#include "convert/outputs.h"
#include "convert/picture_files.h"
#include "icon/icon_check.h"
#include "imaging/png_writer.h"

namespace yz::convert {

int runCheck(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
    bool anyProblem = false;
    for (const std::string& name : files) {
        const FileRead file = name == kStandardStream ? readStandardInputPicture() : readPictureFileBytes(name);
        const std::string shown = name == kStandardStream ? "(standard input)" : printableName(name);
        // An unreadable file counts as a problem, and checking goes on with the next file.
        if (!file.ok()) {
            err << "yzicon-convert: " << shown << ": " << file.error << '\n';
            anyProblem = true;
            continue;
        }
        const icon::CheckedIcon checked = icon::checkIcon(file.value.view());
        // Only a count of exactly one reads "entry"; zero or many read "entries".
        out << shown << ": " << (checked.cursor ? "cursor" : "icon") << ", " << checked.entries.size()
            << (checked.entries.size() == 1 ? " entry" : " entries") << '\n';
        // The largest icons people make hold a few dozen entries; a file of
        // thousands is listed as far as that, and its rest counted.
        constexpr std::size_t kEntriesListed = 64;
        const std::size_t listed = std::min(checked.entries.size(), kEntriesListed);
        for (std::size_t i = 0; i < listed; ++i) {
            const icon::CheckedEntry& e = checked.entries[i];
            out << "  " << i + 1 << ": " << e.width << 'x' << e.height << ", " << (e.png ? "PNG" : "bitmap");
            // A bitCount of zero is left unprinted.
            if (e.bitCount != 0) out << ", " << e.bitCount << " bits";
            // Soft alpha is reported in preference to on/off alpha when both are set.
            out << (e.softAlpha ? ", soft alpha" : e.onOffAlpha ? ", on/off alpha" : "") << '\n';
        }
        // A file of 100 entries lists 64, then prints "... and 36 more entries".
        if (listed < checked.entries.size()) out << "  ... and " << checked.entries.size() - listed << " more entries\n";
        for (const std::string& problem : checked.problems) out << "  problem: " << problem << '\n';
        for (const icon::CheckedIcon::MoreProblems& more : checked.moreProblems)
            out << "  problem: " << more.count << " more of the same kind (" << more.kind << ")\n";
        for (const std::string& note : checked.notes) out << "  note: " << note << '\n';
        if (checked.clean()) out << "  ok\n";
        anyProblem = anyProblem || !checked.clean();
    }
    out << std::flush;
    return anyProblem ? kExitSomeFailed : kExitSuccess;
}

Result<imaging::RgbaImage> previewSheet(ByteView iconFile) {
    const std::vector<imaging::RgbaImage> entries = icon::decodeIconEntries(iconFile);
    if (entries.empty()) return Result<imaging::RgbaImage>::failure("no entry to draw");
    constexpr int kGap = 8;
    // Entries are laid in one row with kGap around each. Widths 16, 32 and 48 give 8 + 24 + 40 +
    // 56 = 128. The tallest is 48, so each band is 48 + 16 = 64 high, and the sheet is 128 x 192.
    int width = kGap, tallest = 0;
    for (const imaging::RgbaImage& e : entries) {
        width += e.width + kGap;
        tallest = std::max(tallest, e.height);
    }
    const int band = tallest + 2 * kGap;
    constexpr int kBands = static_cast<int>(std::size(kPreviewBackgrounds));
    imaging::RgbaImage sheet{width, band * kBands, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * band * kBands * 4)};
    for (int b = 0; b < kBands; ++b) {
        const imaging::Rgb under = kPreviewBackgrounds[b];
        for (int y = b * band; y < (b + 1) * band; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &sheet.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                // Each band is filled opaque first, so the whole sheet stays opaque after
                // blending.
                p[0] = under.r, p[1] = under.g, p[2] = under.b, p[3] = 255;
            }
        // Each entry over the band as a screen draws it: straight alpha,
        // rounded to the nearest.
        int left = kGap;
        for (const imaging::RgbaImage& e : entries) {
            // Shorter entries are centred vertically: a 16-high entry beside a 48-high one starts
            // 16 rows further down in its band.
            const int top = b * band + kGap + (tallest - e.height) / 2;
            for (int y = 0; y < e.height; ++y)
                for (int x = 0; x < e.width; ++x) {
                    const std::uint8_t* s = &e.rgba[(static_cast<std::size_t>(y) * e.width + x) * 4];
                    std::uint8_t* p = &sheet.rgba[(static_cast<std::size_t>(top + y) * width + left + x) * 4];
                    // Only colour is blended; the band's alpha of 255 is left as it is.
                    for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((s[c] * s[3] + p[c] * (255 - s[3]) + 127) / 255);
                }
            left += e.width + kGap;
        }
    }
    return {std::move(sheet), {}};
}

namespace {

// The preview of the icon file at icon, written as a PNG file at sheet.
Status writePreviewFile(const std::string& icon, const std::string& sheet, const Outputs& outputs) {
    const FileRead file = readPictureFileBytes(icon);
    if (!file.ok()) return Status::failure(printableName(icon) + ": " + file.error);
    const Result<imaging::RgbaImage> drawn = previewSheet(file.value.view());
    if (!drawn.ok()) return Status::failure(printableName(icon) + ": " + drawn.error);
    // The sheet is written through Outputs with AtALink::WriteThrough.
    return outputs.write(sheet, imaging::encodePng(drawn.value), AtALink::WriteThrough);
}

}  // namespace

int writePreview(const std::string& icon, const std::string& sheet, const Outputs& outputs, std::ostream& err) {
    const Status written = writePreviewFile(icon, sheet, outputs);
    if (written.ok()) return kExitSuccess;
    // The message already carries the file's name from writePreviewFile.
    err << "yzicon-convert: " << written.error << '\n';
    return kExitSomeFailed;
}

}  // namespace yz::convert
