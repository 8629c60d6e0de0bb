/*
 * Turns the converter's command line into Options in two stages: parseArguments reads the
 * arguments once, left to right, handing each option that takes a value to applyValue, which
 * checks that value on its own. Only once every argument is read does it check how the options
 * combine and settle, through settleFormat, what depends on the output's format. --help and
 * --version end the checks first; --check and --favicon each have their own short set of rules.
 * Every refusal comes back as a single message. helpText and versionText build the texts for
 * --help and --version, the former with some numbers taken from live values.
 */
#include "convert/options.h"

#include "convert/icns_writer.h"
#include "convert/picture_files.h"
#include "icon/icon_check.h"
#include "imaging/svg.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <thread>

namespace yz::convert {

namespace {

// Parses the whole of text as a base-10 Integer within low..high, both ends included.
// std::from_chars takes no leading plus sign or space and reports a value too large for Integer as
// an error, so "+16", " 16", "16px" and "99999999999" are all refused, as is "0" when low is 1.
// low and high must be of one type, which fixes Integer.
template <class Integer>
std::optional<Integer> parseInteger(std::string_view text, Integer low, Integer high) {
    Integer value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars accepts a leading minus sign; an empty or partly numeric
    // argument is refused as a whole.
    if (text.empty() || error != std::errc{} || stop != end || value < low || value > high) return std::nullopt;
    return value;
}

// Value of one hexadecimal digit of either case, so "ff8000" and "FF8000" read alike; -1 marks any
// other character for parseColour to refuse.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A value an option does not take: what it takes, and what it was given.
Status rejected(std::string_view takes, std::string_view given) {
    // Joins the two into one message: rejected("--fit must be stretch, pad or crop", "round")
    // gives "--fit must be stretch, pad or crop, not 'round'".
    return Status::failure(std::string(takes) + ", not '" + std::string(given) + "'");
}

// Applies one option that takes a value, or says why it cannot.
Status applyValue(Options& options, std::string_view name, std::string_view value) {
    // Every branch writes into options directly, so an option given twice keeps its last value;
    // only -o is refused a second time, and that is checked in parseArguments.
    IconSettings& s = options.settings;
    if (name == "--size") {
        // Which sizes are allowed depends on the format, known once every
        // argument is read.
        const auto size = parseInteger(value, 1, kMaxPngSize);
        if (!size) return rejected("--size must be 48 or 16 (1 to 1024 for a PNG)", value);
        // Only the value is stored; whether --size was given at all is tracked by sizeGiven in
        // parseArguments, because settleFormat must tell a given size from the starting one.
        s.size = *size;
    } else if (name == "--format") {
        // Names are matched exactly and case-sensitively, so "ICO" is refused; without --format
        // the format is later taken from the output's name.
        if (value == "ico")
            s.format = Format::Ico;
        else if (value == "png")
            s.format = Format::Png;
        else if (value == "icns")
            s.format = Format::Icns;
        else
            return rejected("--format must be ico, png or icns", value);
    } else if (name == "--favicon") {
        // An empty folder name is refused here because parseArguments takes an empty favicon to
        // mean that --favicon was not given.
        if (value.empty()) return Status::failure("--favicon needs a folder name");
        options.favicon = std::string(value);
    } else if (name == "--sizes" && value == "windows") {
        s.sizes.assign(std::begin(icon::kWindowsSizes), std::end(icon::kWindowsSizes));
    } else if (name == "--sizes") {
        // Cleared first so that a second --sizes replaces the first list rather than adding to it.
        s.sizes.clear();
        std::string_view rest = value;
        // Takes one comma-separated item per turn. An empty item, as in "16,,32" or a trailing
        // "16,", is empty text and fails parseInteger; "16,32,16" fails on its third item as a
        // repeat. Sizes are stored in the order given.
        for (;;) {
            const std::size_t comma = rest.find(',');
            const std::string_view item = rest.substr(0, comma);
            const auto size = parseInteger(item, 1, kMaxIconSize);
            if (!size)
                return rejected("--sizes takes sizes from 1 to 256 separated by commas", value);
            if (std::find(s.sizes.begin(), s.sizes.end(), *size) != s.sizes.end())
                return Status::failure("--sizes names " + std::string(item) + " twice");
            s.sizes.push_back(*size);
            // The last item has no comma after it; otherwise the item and its comma are dropped
            // and the loop reads the next item.
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    } else if (name == "--fit") {
        // Exact, case-sensitive names, as for --format.
        if (value == "stretch")
            s.fit = Fit::Stretch;
        else if (value == "pad")
            s.fit = Fit::Pad;
        else if (value == "crop")
            s.fit = Fit::Crop;
        else
            return rejected("--fit must be stretch, pad or crop", value);
    } else if (name == "--tolerance") {
        // The bound is kMaxTolerance, while the message states 100 as literal text; the two must
        // be kept in step by hand.
        const auto tolerance = parseInteger(value, 0, kMaxTolerance);
        if (!tolerance) return rejected("--tolerance must be a whole number from 0 to 100", value);
        s.tolerance = *tolerance;
    } else if (name == "--key") {
        // The three keywords are tested before any colour, so they never reach parseColour, and
        // the early return leaves s.key as it was.
        if (value == "auto" || value == "none" || value == "edges") {
            s.keying = value == "auto" ? Keying::Automatic : value == "none" ? Keying::None : Keying::Edges;
            return {};
        }
        const auto colour = parseColour(value);
        if (!colour) return rejected("--key must be auto, edges, none or a colour RRGGBB", value);
        // Reached only with a valid colour. KeyColour is initialised blue first: "FF8000" gives
        // red 255, green 128, blue 0, stored as {0, 128, 255}.
        s.keying = Keying::Colour;
        // The key is kept in pixel byte order.
        s.key = icon::KeyColour{colour->b, colour->g, colour->r};
    } else if (name == "--jobs") {
        // As with --tolerance, the message's 1 to 64 is literal text while the bound is kMaxJobs.
        const auto jobs = parseInteger(value, 1, kMaxJobs);
        if (!jobs) return rejected("--jobs must be a whole number from 1 to 64", value);
        options.jobs = *jobs;
    } else if (name == "--max-pixels") {
        // The std::uint64_t low bound selects the 64-bit parseInteger to match kMaxPixels, since
        // both bounds must deduce one type; unlike the others, this message takes its upper bound
        // from the constant.
        const auto pixels = parseInteger(value, std::uint64_t{1}, imaging::kMaxPixels);
        if (!pixels)
            return rejected("--max-pixels must be a whole number from 1 to " + std::to_string(imaging::kMaxPixels), value);
        options.maxPixels = *pixels;
    } else if (name == "--background") {
        // backgroundGiven lets later code tell a colour chosen here from whatever settings held
        // before.
        const auto colour = parseColour(value);
        if (!colour) return rejected("--background must be a colour RRGGBB", value);
        s.background = *colour;
        options.backgroundGiven = true;
    } else if (name == "--preview") {
        // Only the name is kept; whether a preview fits the rest of the command is checked in
        // parseArguments after every argument is read.
        if (value.empty()) return Status::failure("--preview needs a file name");
        options.preview = std::string(value);
    } else {
        // Only -o and --output get here, because takesValue admits no other name without a branch
        // above. A name added to takesValue but given no branch of its own would be stored as the
        // output.
        if (value.empty()) return Status::failure("-o needs a file or folder name");
        options.output = std::string(value);
    }
    return {};
}

// Names of the options that take a value; any other argument starting with '-' that is not a flag
// handled in parseArguments is an unknown option. This list and the branches of applyValue must
// name the same options.
bool takesValue(std::string_view name) {
    return name == "--size" || name == "--sizes" || name == "--fit" || name == "--tolerance" || name == "--key" || name == "--background" || name == "--jobs" || name == "--max-pixels" ||
           name == "--preview" || name == "--format" || name == "--favicon" ||
           name == "-o" || name == "--output";
}

}  // namespace

// Ico is handled after the switch, so every path returns and a value outside the enumeration also
// gets ".ico". The dot is part of the result: formatOfName matches it as a whole ending, and the
// --preview message drops it with substr(1).
std::string_view extensionOf(Format format) {
    switch (format) {
        case Format::Png: return ".png";
        case Format::Icns: return ".icns";
        case Format::Ico: break;
    }
    return ".ico";
}

namespace {

// The format a name ends in, ignoring case; an icon for any other.
Format formatOfName(std::string_view name) {
    // Lowercases ASCII letters only, then tests the endings: "LOGO.PNG" is a PNG and "app.Icns" an
    // ICNS, while "app.ico", "icons/", "-" or a name with no ending all give Ico, which needs no
    // test of its own.
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const Format format : {Format::Png, Format::Icns})
        if (lower.ends_with(extensionOf(format))) return format;
    return Format::Ico;
}

// The choices that depend on the output's format, once every argument is read.
Status settleFormat(Options& options, bool sizeGiven, bool formatGiven) {
    // Called only for a conversion with -o, after a clash of --size and --sizes has been refused;
    // sizeGiven and formatGiven say whether those options appeared at all.
    IconSettings& s = options.settings;
    // An explicit --format wins over the output's ending, so --format png selects PNG even for -o
    // icon.ico.
    if (!formatGiven) s.format = formatOfName(options.output);
    switch (s.format) {
        // A PNG holds exactly one image, so sizes becomes the single s.size, which applyValue has
        // already held to 1..kMaxPngSize; the 16-or-48 rule below does not apply.
        case Format::Png:
            if (!s.sizes.empty()) return Status::failure("a PNG holds one size: give it with --size N, not --sizes");
            s.sizes = {s.size};
            return {};
        case Format::Icns:
            // The size list of an ICNS is fixed by kIcnsSizes, so any --size or --sizes is refused
            // rather than ignored.
            if (sizeGiven || !s.sizes.empty())
                return Status::failure("an ICNS holds every size from 16 to 1024; it takes no --size or --sizes");
            s.sizes.assign(std::begin(kIcnsSizes), std::end(kIcnsSizes));
            return {};
        case Format::Ico:
            break;
    }
    // Reached only for an ICO, and s.size is checked even when --sizes was given, when it still
    // holds its starting value. Example: --size 32 -o a.ico is refused with "--size must be 48 or
    // 16, not '32'", while --size 32 -o a.png is accepted.
    if (s.size != 16 && s.size != 48) return rejected("--size must be 48 or 16", std::to_string(s.size));
    return {};
}

}  // namespace

// hardware_concurrency may report 0 when the count is unknown; the clamp turns that into 1 and
// caps a large machine at kMaxJobs.
int defaultJobs() {
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxJobs);
}

// Accepts an optional leading '#', then exactly six hex digits for red, green and blue: "#FF8000"
// gives {255, 128, 0}. Three-digit forms such as "F80", and empty text, fail the length test.
std::optional<imaging::Rgb> parseColour(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    int channel[3];
    for (int i = 0; i < 3; ++i) {
        const int high = hexDigit(text[2 * i]), low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        channel[i] = high * 16 + low;
    }
    return imaging::Rgb{static_cast<std::uint8_t>(channel[0]), static_cast<std::uint8_t>(channel[1]),
                        static_cast<std::uint8_t>(channel[2])};
}

// Reads every argument before any combination is checked, so an unknown option or bad value
// anywhere fails at once, while conflicts between options are reported only after the loop.
ParsedOptions parseArguments(std::span<const std::string> args) {
    Options options;
    bool optionsEnded = false;
    bool outputGiven = false;
    bool sizeGiven = false;
    bool formatGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Pictures are an empty argument, "-" for standard input, anything not starting with '-',
        // and every argument after "--".
        if (optionsEnded || arg.empty() || arg == "-" || arg.front() != '-') {
            options.pictures.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // These flags take no value and may come anywhere, more than once; the loop goes on after
        // them, so a bad option later still fails.
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            continue;
        }
        if (arg == "--version") {
            options.version = true;
            continue;
        }
        if (arg == "--check") {
            options.check = true;
            continue;
        }
        if (arg == "--soft-edges") {
            options.settings.softEdges = true;
            continue;
        }
        // Both "--size 16" and "--size=16"; "-oFILE" as well as "-o FILE".
        std::string_view name = arg, value;
        bool inlineValue = false;
        // The '=' form applies to long options only. "-o=x" is not split here; it goes to the next
        // branch and names the file "=x". "--size=" gives an empty value, which applyValue
        // refuses.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        } else if (arg.starts_with("-o") && arg.size() > 2) {
            name = "-o";
            value = arg.substr(2);
            inlineValue = true;
        }
        // Checked after splitting, so "--help=x" or "-x" is reported as unknown with the whole
        // argument quoted.
        if (!takesValue(name)) return ParsedOptions::failure("unknown option '" + std::string(arg) + "'");
        if (!inlineValue) {
            // A separate value is the next argument whatever it holds, so "-o -" means standard
            // output and "--size --fit" hands "--fit" to --size, where it is refused.
            if (i + 1 >= args.size()) return ParsedOptions::failure(std::string(name) + " needs a value");
            value = args[++i];
        }
        // -o and --output share this check: "-o a.ico --output b.ico" is refused, though other
        // options may repeat.
        if (name == "-o" || name == "--output") {
            if (outputGiven) return ParsedOptions::failure("-o given more than once");
            outputGiven = true;
        }
        sizeGiven = sizeGiven || name == "--size";
        formatGiven = formatGiven || name == "--format";
        if (Status applied = applyValue(options, name, value); !applied.ok())
            return ParsedOptions::failure(applied.error);
    }
    // --help and --version bypass every check below, even with no picture or with conflicting
    // options.
    if (options.help || options.version) return {std::move(options), {}};
    // --check reads icon files, so it needs at least one; it refuses the output options and does
    // not check the drawing options.
    if (options.check) {
        if (options.pictures.empty()) return ParsedOptions::failure("--check needs at least one icon file");
        if (outputGiven || !options.preview.empty())
            return ParsedOptions::failure("--check only reads icons; it takes no -o or --preview");
        return {std::move(options), {}};
    }
    if (options.pictures.empty()) return ParsedOptions::failure("no picture given");
    IconSettings& s = options.settings;
    // --favicon returns before settleFormat, leaving settings.format and settings.sizes unsettled;
    // it refuses every option that names an output, format or size, and takes exactly one picture.
    if (!options.favicon.empty()) {
        if (outputGiven || formatGiven || sizeGiven || !s.sizes.empty() || !options.preview.empty())
            return ParsedOptions::failure("--favicon writes its own files and sizes; it takes no -o, --format, "
                                          "--size, --sizes or --preview");
        if (options.pictures.size() != 1) return ParsedOptions::failure("--favicon makes the icons of one picture");
        return {std::move(options), {}};
    }
    // Past this point the run is an ordinary conversion, which must name its output.
    if (!outputGiven) return ParsedOptions::failure("no output given (-o FILE.ico, or -o FOLDER for several pictures)");
    if (sizeGiven && !s.sizes.empty()) return ParsedOptions::failure("--size and --sizes cannot be given together");
    if (Status settled = settleFormat(options, sizeGiven, formatGiven); !settled.ok())
        return ParsedOptions::failure(settled.error);
    // After settleFormat a PNG or ICNS already has sizes, so only an ICO can reach this with an
    // empty list. Fit pad or crop, key none or edges, or --soft-edges give it the single entry
    // s.size, as --sizes would; --key auto or a colour alone leave the list empty.
    if (s.sizes.empty() && (s.fit != Fit::Stretch || s.keying == Keying::None || s.keying == Keying::Edges || s.softEdges))
        s.sizes = {s.size};
    // A preview only draws ICO entries; for another format the message names it without its dot,
    // as "not of a png file".
    if (!options.preview.empty() && s.format != Format::Ico)
        return ParsedOptions::failure("--preview draws the entries of an icon (.ico), not of a " +
                                      std::string(extensionOf(s.format).substr(1)) + " file");
    // The sheet belongs to one icon in a named file, so several pictures, or -o - for standard
    // output, are refused.
    if (!options.preview.empty() && (options.pictures.size() != 1 || options.output == "-"))
        return ParsedOptions::failure("--preview draws the sheet of one icon written to a file: give one picture and -o FILE.ico");
    return {std::move(options), {}};
}

// Some numbers in the text are live: the SVG line depends on imaging::svgSupported, the job count
// is defaultJobs on this machine, and the file limit is kMaxPictureFileBytes shifted down 20 bits
// to whole MiB, rounding down. Other limits (64 jobs, sizes to 256 or 1024, tolerance 100) are
// literal and must be kept in step with their constants by hand.
std::string helpText(std::string_view programName) {
    std::string text = "Usage: " + std::string(programName) +
                       " [OPTIONS] -o OUTPUT PICTURE...\n"
                       "  or:  " + std::string(programName) + " [OPTIONS] --favicon FOLDER PICTURE\n"
                       "\n"
                       "Turns pictures (BMP, JPEG, PNG, ICO/CUR, GIF, PCX, SVG; recognised by their\n"
                       "content, not their name) into 32-bit Windows icons whose background is\n"
                       "transparent, macOS icons (.icns), PNGs, or a website's set of icons.\n"
                       "An SVG is drawn from the vector at every size an output holds; SVGs that\n"
                       "name other files or servers get nothing from them, and an SVG whose\n"
                       "drawing would cost out of proportion to its file is refused.\n" +
                       std::string(imaging::svgSupported() ? "" : "This build has no SVG renderer (librsvg) and refuses every SVG.\n") +
                       "\n"
                       "By default, and with --size, the icon is exactly what the yzicon program's\n"
                       "\"生成\" (generate) makes: the picture is drawn stretched into 128x128 over\n"
                       "the background colour, reduced to the icon size by averaging, and every pixel\n"
                       "within the tolerance of the key colour on all three channels becomes fully\n"
                       "transparent; every other pixel is opaque.\n"
                       "\n"
                       "With --sizes (or --fit pad|crop, or --key none) the icon holds one entry\n"
                       "per size, each averaged straight from the picture at its own size; the\n"
                       "picture is decoded once. A picture's own transparency is kept, partial\n"
                       "transparency too, and such a picture is not keyed unless --key asks for it;\n"
                       "a picture without transparency is keyed as above. 256 is stored as PNG,\n"
                       "every other size as a 32-bit bitmap with its mask. An entry that keying\n"
                       "would leave without a visible pixel (a picture of one colour) is kept\n"
                       "unkeyed rather than written empty.\n"
                       "\n"
                       "Options:\n"
                       "  -o, --output OUTPUT      with one picture: the icon file to write, an\n"
                       "                           existing folder to write NAME.ico into, or - for\n"
                       "                           standard output;\n"
                       "                           with several pictures: an existing folder, or a\n"
                       "                           name ending in '/' for a folder to be made, that\n"
                       "                           receives one NAME.ico per picture\n"
                       "  --format ico|png|icns    what OUTPUT is: a Windows icon, one PNG of --size,\n"
                       "                           or a macOS icon of PNG entries from 16 to 1024\n"
                       "                           (icp4 to ic10, the @2x types included), each size\n"
                       "                           drawn from the picture (default: by OUTPUT's\n"
                       "                           ending, .png or .icns, else ico)\n"
                       "  --size 48|16             icon width and height in pixels (default 48); a PNG\n"
                       "                           may be any size from 1 to 1024\n"
                       "  --sizes LIST             one entry for each size in the list, 1 to 256,\n"
                       "                           separated by commas: 16,24,32,48,64,128,256;\n"
                       "                           or windows, the sizes Windows 10 and 11 ask for:\n"
                       "                           16,20,24,32,40,48,64,256. Entries are written\n"
                       "                           smallest first, so the 256 PNG comes last\n"
                       "  --fit stretch|pad|crop   how a picture that is not square fills the icon:\n"
                       "                           stretched to the square (default), whole and\n"
                       "                           centred on a transparent square, or its centre\n"
                       "                           square only\n"
                       "  --tolerance 0..100       how far each channel may differ from the key colour\n"
                       "                           and still count as background; 0 keeps every pixel\n"
                       "                           (default 35)\n"
                       "  --key auto|edges|none|RRGGBB\n"
                       "                           the background colour to remove: auto takes the\n"
                       "                           top-right pixel of the picture as drawn at each\n"
                       "                           size; edges takes the same colour only where it\n"
                       "                           reaches the border through background, so parts\n"
                       "                           of the subject in that colour stay (drawn per\n"
                       "                           size); none removes nothing; or give a colour in\n"
                       "                           hexadecimal red, green, blue (default auto, except\n"
                       "                           that with --sizes a picture with transparency of\n"
                       "                           its own is keyed only when --key is given)\n"
                       "  --soft-edges             pixels beside the removed background that are\n"
                       "                           partly background get partial alpha and lose the\n"
                       "                           background's colour (entries drawn per size)\n"
                       "  --preview SHEET.png      also write a PNG of every entry at 100% on white,\n"
                       "                           black and taskbar grey (one picture, -o FILE.ico)\n"
                       "  --favicon FOLDER         write a website's icons of one picture into FOLDER\n"
                       "                           (made when missing): favicon.ico (16, 32, 48),\n"
                       "                           apple-touch-icon.png (180, opaque over the\n"
                       "                           background colour), icon-192.png, icon-512.png,\n"
                       "                           icon-512-maskable.png (the picture inside the\n"
                       "                           maskable safe circle, on the background colour),\n"
                       "                           site.webmanifest naming them (its colours the\n"
                       "                           picture's, or --background), favicon.html with\n"
                       "                           the <link> tags for a page's <head>, and for an\n"
                       "                           SVG icon.svg, cleared of all that reaches outside\n"
                       "  --check ICON...          read icon files (.ico, .cur) and list each entry and\n"
                       "                           every problem Windows or browsers trip over; exit\n"
                       "                           0 when all are clean, 1 when any has a problem\n"
                       "  --background RRGGBB      colour behind the transparent parts of a picture\n"
                       "                           in the program's icon (default F0F0F0, the button\n"
                       "                           face); entries drawn per size keep transparency\n"
                       "  --jobs N                 pictures converted at once, 1 to 64 (default: the\n"
                       "                           number of processors, " +
                       std::to_string(defaultJobs()) +
                       " here)\n"
                       "  --max-pixels N           refuse a picture of more than N pixels (default and\n"
                       "                           most: " + std::to_string(imaging::kMaxPixels) + ", 2^30)\n"
                       "  -h, --help               show this text and exit\n"
                       "  --version                show the version and exit\n"
                       "  --                       everything after it is a picture\n"
                       "\n"
                       "A PICTURE of - is read from standard input; its icon needs -o FILE.ico or\n"
                       "-o -. Only regular files (and standard input) of at most " +
                       std::to_string(kMaxPictureFileBytes >> 20) +
                       " MiB are read.\n"
                       "\n"
                       "Pictures of the same NAME in one folder of icons: the first given gets\n"
                       "NAME.ico, the next NAME-2.ico, then NAME-3.ico and so on, whether or not\n"
                       "the earlier ones convert; each renamed icon is told on standard error.\n"
                       "No icon is ever written over one of the pictures being converted: that\n"
                       "picture is reported and the others go on.\n"
                       "\n"
                       "Each icon is written to a temporary file beside its destination, with no\n"
                       "name where the file system allows, and renamed into place, so no\n"
                       "half-written icon is ever left, even when the converter is interrupted.\n"
                       "An icon written through a link replaces the file the link points to; in a\n"
                       "folder anyone may write to with the sticky bit (as /tmp), only a link of\n"
                       "your own or of the folder's owner is followed. A picture that cannot be\n"
                       "read, drawn or written (a full disk, a file-size limit) is reported on\n"
                       "standard error and gets no icon; the others are still converted.\n"
                       "With several pictures, a count of those converted closes the run. With\n"
                       "standard error on a terminal, progress is shown there on one line, updated\n"
                       "in place and cleared at the end: the count of pictures done, and how far\n"
                       "a picture that has taken more than a second has come.\n"
                       "\n"
                       "A picture is decoded row by row into the sizes drawn from it, so a large\n"
                       "one (up to 65535 pixels a side and 2^30 in all) costs time, not memory.\n"
                       "An interrupt (Ctrl-C) or a request to end stops the converter at once, at\n"
                       "any point, leaving no icon and no temporary file of the one being written.\n"
                       "\n"
                       "Names are printed with a backslash and every control character, and any\n"
                       "byte that is not UTF-8, escaped as in C: \\n, \\t, \\033, \\\\.\n"
                       "\n"
                       "Examples:\n"
                       "  " + std::string(programName) + " --sizes windows -o app.ico logo.png\n"
                       "  " + std::string(programName) + " -o app.icns logo.png\n"
                       "  " + std::string(programName) + " --favicon site/ --background FFFFFF logo.png\n"
                       "  " + std::string(programName) + " --size 512 -o logo-512.png logo.png\n"
                       "\n"
                       "Exit status: 0 when every picture was converted, 1 when any failed,\n"
                       "2 when the command line was refused.\n";
    // The text ends in a newline, so it can be printed as it is.
    return text;
}

// YZICON_VERSION is joined to a std::string, so it may be any C string; the result, like the help
// text, ends in a newline.
std::string versionText() { return std::string("yzicon-convert ") + YZICON_VERSION + "\n"; }

}  // namespace yz::convert
