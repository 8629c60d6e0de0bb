#pragma once

// The converter's command line: what it accepts, its defaults, and the text
// --help prints. Parsing is a pure function so that every refusal can be
// checked without running the program.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "icon/keying.h"
#include "icon/source_box.h"
#include "base/status.h"
#include "imaging/render.h"

namespace yz::convert {

// How a picture that is not square fills the square icon.
enum class Fit {
    Stretch,  // to the whole square, as the program draws it
    Pad,      // whole, centred, the rest transparent
    Crop,     // its centre square only
};

// Which colour becomes transparent.
enum class Keying {
    Default,    // the top-right pixel's; with --sizes only for pictures without transparency of their own
    Automatic,  // the top-right pixel's, for every picture
    Colour,     // the colour in key
    None,       // none: only a picture's own transparency
    Edges,      // the top-right pixel's, only where it reaches the border (drawn per size)
};

// What file each picture becomes.
enum class Format {
    Ico,   // a Windows icon
    Png,   // one PNG of --size
    Icns,  // a macOS icon of every size from 16 to 1024
};

// The settings of one conversion, with the program's start-up values: 48x48,
// tolerance 35, the key taken from the top-right pixel, the button face
// behind the picture.
struct IconSettings {
    int size = 48;
    // One entry per size, each drawn straight from the picture. Empty for
    // the program's own icon of `size`, drawn through its 128x128 box.
    std::vector<int> sizes;
    Fit fit = Fit::Stretch;
    int tolerance = 35;
    Keying keying = Keying::Default;
    icon::KeyColour key;  // used only with Keying::Colour
    imaging::Rgb background = icon::kButtonFace;
    // Pixels beside the removed background get partial alpha and their
    // colour freed of the key's (drawn per size only).
    bool softEdges = false;
    Format format = Format::Ico;

    bool automaticKey() const { return keying != Keying::Colour; }
};

inline constexpr int kMaxTolerance = 100;
inline constexpr int kMaxIconSize = 256;  // the largest an icon file can say
inline constexpr int kMaxPngSize = 1024;  // as large as the largest macOS icon

inline constexpr int kMaxJobs = 64;

// The number of processors, at least 1: how many pictures are converted at once by default.
int defaultJobs();

struct Options {
    IconSettings settings;
    int jobs = defaultJobs();
    // --max-pixels: the most pixels a picture may have, below the formats'
    // own limit; 0 leaves that limit.
    std::uint64_t maxPixels = 0;
    std::string output;
    std::vector<std::string> pictures;
    bool help = false;
    bool version = false;
    // --check: the pictures are icons to examine; nothing is written.
    bool check = false;
    // A PNG sheet of every entry of the icon on light, dark and grey.
    std::string preview;
    // --favicon: the folder that receives a website's icons for the one picture.
    std::string favicon;
    // --background was given: the favicon set's colours are then that one,
    // not the picture's.
    bool backgroundGiven = false;
};

// The name ending of a file of the format: ".ico", ".png", ".icns".
std::string_view extensionOf(Format format);

// When refused, error says why, naming the offending argument.
using ParsedOptions = Result<Options>;

// args excludes the program name. --help and --version are accepted with
// anything else and win over it; otherwise -o and at least one picture are
// required. Options may come before or after the pictures; "--" ends them.
// --fit pad or crop and --key none, which the program's icon knows nothing
// of, make `size` the one entry of `sizes`; so do --key edges and
// --soft-edges. --sizes windows is the set Windows asks for, kWindowsSizes.
// The format is --format's, or else that of the output's name ending (.png,
// .icns, any other an icon); a PNG is one entry of --size (1 to 1024), an
// ICNS every size of kIcnsSizes.
ParsedOptions parseArguments(std::span<const std::string> args);

// "RRGGBB" or "#RRGGBB", hexadecimal, as red, green, blue.
std::optional<imaging::Rgb> parseColour(std::string_view text);

std::string helpText(std::string_view programName);
std::string versionText();

}  // namespace yz::convert
