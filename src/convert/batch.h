#pragma once

// Running the converter over its pictures: where each icon goes, reporting
// per picture, and the exit status.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "convert/options.h"
#include "files/file_io.h"

namespace yz::convert {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;

// "-" as a picture is standard input, as the output standard output.
inline constexpr std::string_view kStandardStream = "-";

struct Job {
    std::string picture;
    std::string icon;
    std::string note;  // said when the icon is written: why it is not named as usual
    // A name the user gave is written through a link; one made in a folder
    // of icons is not.
    AtALink links = AtALink::WriteThrough;
};

struct Plan {
    std::vector<Job> jobs;
    // Every picture of the run that exists: no icon is written over one.
    std::vector<FileId> inputs;
    // The exit status when the output cannot be used at all: a usage error,
    // unless the output was well given but could not be made.
    int failureExit = kExitUsage;
};

// With several pictures, or an output that is an existing folder or named
// with a trailing slash (created when missing), every picture gets
// FOLDER/NAME.ico, NAME being its file name without the extension; a later
// picture whose NAME is taken gets NAME-2.ico, NAME-3.ico... in the order
// given. With several pictures any other output is refused. With one
// picture, otherwise, the output is the icon file itself. Fails when the
// output cannot be used at all.
Result<Plan> planJobs(const Options& options);

// Converts every job, up to workers of them at once, reporting failures on
// err in the order of the jobs as "PICTURE: reason"; with several jobs, a
// closing count of those converted. When progress is set (err is a
// terminal), one line there, rewritten in place and cleared at the end,
// shows the count of jobs done (with several) and how far a picture that
// has taken more than a second has come. A picture of more than maxPixels
// pixels is refused (0: the formats' own limit). Returns the exit status.
int runJobs(const Plan& plan, const IconSettings& settings, std::ostream& err, bool progress, int workers = 1,
            std::uint64_t maxPixels = 0);

// The whole command: parse, plan, run. out receives --help and --version.
int runConverter(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal);

}  // namespace yz::convert
