#include "convert/batch.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <new>
#include <ostream>
#include <set>
#include <system_error>
#include <thread>

#include "convert/conversion.h"
#include "convert/favicon.h"
#include "convert/icon_report.h"
#include "convert/names.h"
#include "convert/outputs.h"
#include "convert/standard_streams.h"
#include "convert/picture_files.h"
#include "imaging/decode_watch.h"

namespace yz::convert {

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgramName = "yzicon-convert";

bool isStandardStream(const std::string& name) { return name == kStandardStream; }

bool endsInSeparator(const std::string& output) {
    return output.ends_with('/') || (fs::path::preferred_separator == '\\' && output.ends_with('\\'));
}

// How a picture is named in messages.
std::string shownName(const std::string& picture) {
    return isStandardStream(picture) ? "(standard input)" : printableName(picture);
}

std::string stemOf(const std::string& picture) {
    std::string stem = nameOf(pathOf(picture).filename().stem());
    return stem.empty() ? "icon" : stem;
}

// Clears the progress line before anything else is written to the terminal.
constexpr const char* kClearLine = "\r\033[K";

}  // namespace

Result<Plan> planJobs(const Options& options) {
    Plan plan;
    const std::string& output = options.output;
    auto refuse = [](std::string why, int exitCode = kExitUsage) {
        Plan refused;
        refused.failureExit = exitCode;
        return Result<Plan>::failure(std::move(why), std::move(refused));
    };
    const auto fromInput = std::count(options.pictures.begin(), options.pictures.end(), kStandardStream);
    if (fromInput > 1) return refuse("standard input ('-') is given as a picture more than once");
    for (const std::string& picture : options.pictures) {
        const auto identity = isStandardStream(picture) ? identifyStandardInput() : identifyFile(picture);
        if (identity) plan.inputs.push_back(*identity);
    }

    if (isStandardStream(output)) {
        if (options.pictures.size() != 1)
            return refuse("-o - writes one icon to standard output; give exactly one picture");
        plan.jobs.push_back({options.pictures.front(), output, {}});
        return {std::move(plan), {}};
    }
    std::error_code ec;
    const bool isFolder = fs::is_directory(pathOf(output), ec);
    const bool namedAsFolder = endsInSeparator(output);
    if (options.pictures.size() == 1 && !isFolder && !namedAsFolder) {
        plan.jobs.push_back({options.pictures.front(), output, {}});
        return {std::move(plan), {}};
    }
    if (fromInput > 0)
        return refuse("the picture from standard input needs a name for its icon: -o FILE.ico, or -o - for "
                      "standard output");
    if (!isFolder) {
        // "file/" is no name at all to lstat; "file" is what is in the way.
        std::string bare = output;
        while (bare.size() > 1 && endsInSeparator(bare)) bare.pop_back();
        if (fs::exists(fs::symlink_status(pathOf(bare), ec)))
            return refuse(printableName(output) +
                          ": is not a folder; with several pictures, or a name ending in '/', -o names the folder "
                          "for the icons");
        if (!namedAsFolder)
            return refuse(printableName(output) +
                          ": no such folder; with several pictures -o names the folder for the icons (end the "
                          "name with '/' to have it made)");
        fs::create_directories(pathOf(output), ec);
        if (ec) return refuse(printableName(output) + ": cannot create the folder: " + ec.message(), kExitSomeFailed);
    }

    // Each picture claims NAME.ico in the order given; a later one of the
    // same name takes the first free NAME-2.ico, NAME-3.ico, ...
    const std::string extension(extensionOf(options.settings.format));
    std::set<std::string> taken;
    std::vector<const std::string*> takenBy;
    for (const std::string& picture : options.pictures) {
        const std::string stem = stemOf(picture);
        std::string name = stem + extension;
        for (int n = 2; taken.contains(name); ++n) name = stem + "-" + std::to_string(n) + extension;
        Job job{picture, nameOf(pathOf(output) / pathOf(name)), {}, AtALink::Refuse};
        if (name != stem + extension) {
            const std::string earlier = nameOf(pathOf(output) / pathOf(stem + extension));
            const auto first = std::find_if(plan.jobs.begin(), plan.jobs.end(),
                                            [&](const Job& j) { return j.icon == earlier; });
            job.note = printableName(earlier) + " is the icon of " +
                       (first != plan.jobs.end() ? shownName(first->picture) : "another picture") + "; this one is " +
                       printableName(job.icon);
        }
        taken.insert(name);
        plan.jobs.push_back(std::move(job));
    }
    return {std::move(plan), {}};
}

namespace {

FileRead readPicture(const std::string& picture, FileBytes buffer) {
    if (isStandardStream(picture)) return readStandardInputPicture(kMaxPictureFileBytes, std::move(buffer));
    return readPictureFileBytes(picture, kMaxPictureFileBytes, std::move(buffer));
}

Status writeIcon(const Job& job, ByteView bytes, const Outputs& outputs) {
    if (isStandardStream(job.icon)) return writeStandardOutput(bytes);
    return outputs.write(job.icon, bytes, job.links);
}

// One picture from file to icon file, or why not. buffer carries the
// memory of one picture file over to the next.
Status convertOne(const Job& job, const IconSettings& settings, const Outputs& outputs, FileBytes& buffer) {
    try {
        // Checked before any work; the folder cannot be told from a picture
        // made after this, which nobody running a conversion does. Standard
        // output may be a file too, and so one of the pictures.
        if (isStandardStream(job.icon)) {
            if (outputs.isPicture(identifyStandardOutput()))
                return Status::failure("standard output: is one of the pictures being converted; not written over");
        } else if (Status refused = outputs.refusal(job.icon); !refused.ok()) {
            return refused;
        }
        FileRead file = readPicture(job.picture, std::move(buffer));
        struct GiveBack {
            FileBytes& to;
            FileBytes& from;
            ~GiveBack() { to = std::move(from); }
        } giveBack{buffer, file.value};
        if (!file.ok()) return Status::failure(std::move(file.error));
        const Conversion icon = convertPicture(file.value.view(), settings);
        if (!icon.ok()) return Status::failure(icon.error);
        return writeIcon(job, icon.value, outputs);
    } catch (const std::bad_alloc&) {
        return Status::failure("not enough memory");
    } catch (const std::exception& e) {
        return Status::failure(e.what());
    }
}

}  // namespace

namespace {

// How long a picture decodes before its progress is shown, and how often
// the line is brought up to date then.
constexpr auto kQuietPeriod = std::chrono::seconds(1);
constexpr auto kProgressTick = std::chrono::milliseconds(100);

// What a worker is at, for the progress line.
struct Worker {
    imaging::DecodeWatch watch;
    std::size_t job = 0;
    bool busy = false;
    std::chrono::steady_clock::time_point since;
};

}  // namespace

int runJobs(const Plan& plan, const IconSettings& settings, std::ostream& err, bool progress, int workers,
            std::uint64_t maxPixels) {
    const std::size_t total = plan.jobs.size();
    struct Outcome {
        bool done = false;
        Status converted;
    };
    std::vector<Outcome> outcomes(total);

    // Workers take pictures in order and may finish them out of order; this
    // thread reports them in order, so the messages of a run do not depend
    // on timing. Several pictures at once use every processor and overlap
    // one icon's flush to disk with the next picture's decoding.
    const Outputs outputs(plan.inputs);
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t next = 0;
    const std::size_t threadCount = std::min<std::size_t>(static_cast<std::size_t>(std::max(workers, 1)), total);
    std::deque<Worker> states(std::max<std::size_t>(threadCount, 1));
    for (Worker& state : states) state.watch.maxPixels = maxPixels;
    auto work = [&](Worker& state) {
        const imaging::WatchedDecode watched(state.watch);
        FileBytes buffer;
        for (;;) {
            std::size_t i;
            {
                std::lock_guard lock(mutex);
                if (next >= total) return;
                i = next++;
                state.job = i;
                state.busy = true;
                state.since = std::chrono::steady_clock::now();
                state.watch.total = 0;
                state.watch.done = 0;
            }
            Status converted = convertOne(plan.jobs[i], settings, outputs, buffer);
            std::lock_guard lock(mutex);
            state.busy = false;
            outcomes[i] = {true, std::move(converted)};
            finished.notify_all();
        }
    };
    // On a terminal even one picture is converted beside this thread, which
    // keeps its progress line up to date.
    std::vector<std::thread> threads;
    if (threadCount > 1 || progress) {
        for (std::size_t t = 0; t < threadCount; ++t) {
            try {
                threads.emplace_back(work, std::ref(states[t]));
            } catch (const std::system_error&) {
                break;  // fewer threads than asked for still finish the work
            }
        }
    }
    if (threads.empty()) work(states.front());

    // The line shows the count of pictures done, with several, and the
    // furthest of those that have taken more than a second; it is written
    // only when that changes.
    std::string shown;
    const auto showProgress = [&](std::size_t reported) {
        std::string line = total > 1 ? "[" + std::to_string(reported) + "/" + std::to_string(total) + "]" : "";
        const auto now = std::chrono::steady_clock::now();
        for (const Worker& state : states) {
            const std::uint64_t all = state.watch.total, done = state.watch.done;
            if (!state.busy || now - state.since < kQuietPeriod || all == 0) continue;
            line += (line.empty() ? "" : " ") + shownName(plan.jobs[state.job].picture) + " " +
                    std::to_string(std::min<std::uint64_t>(done * 100 / all, 99)) + "%";
            break;
        }
        if (line == shown) return;
        shown = line;
        err << kClearLine << line << std::flush;
    };

    std::size_t failed = 0;
    for (std::size_t i = 0; i < total; ++i) {
        Status converted;
        {
            std::unique_lock lock(mutex);
            while (!finished.wait_for(lock, kProgressTick, [&] { return outcomes[i].done; }))
                if (progress) showProgress(i);
            converted = outcomes[i].converted;
        }
        const Job& job = plan.jobs[i];
        if (!converted.ok()) ++failed;
        if (!converted.ok() || !job.note.empty()) {
            if (progress && !shown.empty()) err << kClearLine;
            shown.clear();
            err << kProgramName << ": " << shownName(job.picture) << ": "
                << (converted.ok() ? job.note : converted.error) << '\n';
        }
        if (progress) {
            std::lock_guard lock(mutex);
            showProgress(i + 1);
        }
    }
    for (std::thread& thread : threads) thread.join();
    if (progress && !shown.empty()) err << kClearLine << std::flush;
    if (total > 1) err << "converted " << total - failed << " of " << total << " pictures\n" << std::flush;
    return failed == 0 ? kExitSuccess : kExitSomeFailed;
}

int runConverter(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal) {
    const ParsedOptions parsed = parseArguments(args);
    if (!parsed.ok()) {
        err << kProgramName << ": " << printableName(parsed.error) << "\nTry '" << kProgramName << " --help' for more information.\n";
        return kExitUsage;
    }
    const Options& options = parsed.value;
    if (options.help) {
        out << helpText(kProgramName);
        return kExitSuccess;
    }
    if (options.version) {
        out << versionText();
        return kExitSuccess;
    }
    if (options.check) return runCheck(options.pictures, out, err);
    if (!options.favicon.empty()) return runFavicon(options, err);
    const Result<Plan> planned = planJobs(options);
    if (!planned.ok()) {
        err << kProgramName << ": " << planned.error << '\n';
        return planned.value.failureExit;
    }
    const Plan& plan = planned.value;
    const Outputs outputs(plan.inputs);
    if (!options.preview.empty()) {
        // Both told before anything is written: a sheet that cannot be
        // written leaves no icon either.
        if (sameDestination(options.preview, plan.jobs.front().icon)) {
            err << kProgramName << ": " << printableName(options.preview)
                << ": is the icon's own name (-o); give the preview sheet a name of its own\n";
            return kExitUsage;
        }
        if (Status refused = outputs.refusal(options.preview); !refused.ok()) {
            err << kProgramName << ": " << refused.error << '\n';
            return kExitSomeFailed;
        }
    }
    const int status = runJobs(plan, options.settings, err, errIsTerminal, options.jobs, options.maxPixels);
    if (status != kExitSuccess || options.preview.empty()) return status;
    return writePreview(plan.jobs.front().icon, options.preview, outputs, err);
}

}  // namespace yz::convert
