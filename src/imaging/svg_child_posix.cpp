// SVG drawn in a child process: yzicon-draw-svg (src/svg_drawing), an
// executable of ours installed with the programs, so that only the process
// that draws an SVG loads librsvg. The child is started with posix_spawn,
// never forked, since the caller may have threads of its own. It limits
// itself: processor time for each document, memory, the clock, no core
// file. When it is stopped by one of them, the document is refused with the
// limit it passed; when librsvg stopped it, with the first line librsvg
// said. Its standard error comes here, never to the user's terminal.
//
// Starting a child costs more than drawing a small icon does (librsvg's
// libraries, about 10 ms), so a child that finished a document waits for
// the next: a batch of SVGs is drawn by one child for each job, not one for
// each file. The conversation is in svg_child_protocol.h.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "imaging/svg.h"
#include "imaging/svg_child_protocol.h"

extern char** environ;

namespace yz::imaging {

namespace {

using namespace svg_child;

// Where the child is: beside the running program (the build folder, where
// the tests run too), else where the programs install it, given relative to
// the folder they are installed in.
std::string findChild() {
    std::string self(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= self.size()) return {};
    self.resize(static_cast<std::size_t>(n));
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    for (const std::string& candidate : {folder + kExecutable, folder + YZICON_SVG_CHILD_FROM_PROGRAMS + "/" + kExecutable})
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    return {};
}

const std::string& childPath() {
    static const std::string path = findChild();
    return path;
}

// What the child writes to its standard error is kept, up to this much for
// each document, to find why it stopped; the rest is read and dropped.
constexpr std::size_t kKeptMessages = 8192;

// The line of the child's messages that says why it stopped: a Rust panic
// or an allocation that failed, which may follow GLib's or Pango's
// warnings; else the first line. Control characters go, and the line is
// cut to a readable length.
std::string tellingLine(const std::string& said) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < said.size();) {
        std::size_t end = said.find('\n', at);
        if (end == std::string::npos) end = said.size();
        std::string line;
        for (std::size_t i = at; i < end; ++i)
            if (static_cast<unsigned char>(said[i]) >= 0x20 && said[i] != 0x7F) line += said[i];
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        at = end + 1;
    }
    if (lines.empty()) return {};
    std::string chosen = lines.front();
    for (const std::string& line : lines)
        if (line.find("panicked") != std::string::npos || line.find("memory allocation of") != std::string::npos ||
            line.find("failed to allocate") != std::string::npos || line.find("out of memory") != std::string::npos) {
            chosen = line;
            break;
        }
    constexpr std::size_t kLongest = 240;
    if (chosen.size() > kLongest) {
        chosen.resize(kLongest);
        // Not in the middle of a UTF-8 sequence.
        while (!chosen.empty() && (static_cast<unsigned char>(chosen.back()) & 0xC0) == 0x80) chosen.pop_back();
        if (!chosen.empty() && static_cast<unsigned char>(chosen.back()) >= 0xC0) chosen.pop_back();
        chosen += "...";
    }
    return chosen;
}

// In words of the program's own, whatever the locale.
std::string signalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "segmentation fault";
        case SIGBUS: return "bus error";
        case SIGABRT: return "aborted";
        case SIGKILL: return "killed";
        case SIGTERM: return "terminated";
        case SIGTRAP: return "trap";
        case SIGILL: return "illegal instruction";
        case SIGFPE: return "arithmetic exception";
        default: return "signal " + std::to_string(signal);
    }
}

bool saysOutOfMemory(const std::string& line) {
    return line.find("memory allocation of") != std::string::npos || line.find("failed to allocate") != std::string::npos ||
           line.find("out of memory") != std::string::npos || line.find("Cannot allocate memory") != std::string::npos;
}

// --- the parent -------------------------------------------------------------

}  // namespace

// The child ended before it answered: by one of its limits (the signal
// says which), by librsvg stopping it (its message says why), or
// otherwise.
std::string svg_child::whyTheChildStopped(const Ending& ending) {
    const std::string line = tellingLine(ending.said);
    const std::size_t peak = ending.peakBytes;
    const bool died = WIFSIGNALED(ending.waitStatus), late = ending.late;
    const int signal = died ? WTERMSIG(ending.waitStatus) : 0;
    const std::string memoryLimit =
        "svg: drawing it needs more than " + std::to_string(kSvgDrawingBytes >> 20) + " MiB of memory";
    const std::string wall = "svg: its drawing took longer than " + std::to_string(kSvgDrawingWallSeconds) + " s";
    if (late || signal == SIGALRM) return wall;
    if (signal == SIGPROF || signal == SIGXCPU) {
        char seconds[16];
        std::snprintf(seconds, sizeof seconds, "%.1f", kCpuSeconds);
        return std::string("svg: drawing it takes more than ") + seconds +
               " s of processor time, out of all proportion to an icon";
    }
    if (saysOutOfMemory(line)) return memoryLimit + " (librsvg: " + line + ")";
    if (!line.empty()) return "svg: librsvg stopped: " + line;
    if (died && !kSanitized && peak >= kSvgDrawingBytes / 4 * 3) {
        // Stopped without a word where an allocation near the limit
        // failed (a C library that does not check what malloc gives).
        return memoryLimit;
    }
    if (died) {
        return "svg: its drawing stopped (" + signalName(signal) + ") after using " + std::to_string(peak >> 20) +
               " MiB of memory";
    }
    return "svg: its drawing stopped without finishing";
}

namespace {

// One child, and the conversation with it.
struct DrawingChild {
    int fd = -1;
    pid_t pid = -1;
    // A copy of this process made by fork() has the same objects but not
    // the children; it leaves them alone.
    pid_t parent = -1;
    // Each exchange must be over by then.
    std::chrono::steady_clock::time_point deadline;
    // Once the child has stopped, why; every later drawing answers with it.
    std::string stopped;
    // The read end of the child's standard error, and what it said about
    // the document in hand.
    int messages = -1;
    std::string said;
    ~DrawingChild() {
        if (fd >= 0) close(fd);
        if (messages >= 0) close(messages);
        if (pid > 0 && parent == getpid()) {
            kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }

    Status start() {
        const std::string& path = childPath();
        if (path.empty())
            return Status::failure(std::string("svg: cannot start its drawing: ") + kExecutable +
                                   " is neither beside this program nor in " + YZICON_SVG_CHILD_FROM_PROGRAMS +
                                   " from it");
        int ends[2], errors[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return Status::failure(std::string("svg: cannot start its drawing: ") + std::strerror(errno));
        if (pipe2(errors, O_CLOEXEC) != 0) {
            const int error = errno;
            close(ends[0]);
            close(ends[1]);
            return Status::failure(std::string("svg: cannot start its drawing: ") + std::strerror(error));
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
        // The caller's thread may block signals, or the caller ignore some;
        // the child's limits are signals, and a parent gone is SIGPIPE.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (const int s : {SIGPIPE, SIGPROF, SIGXCPU, SIGALRM, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        char* argv[] = {const_cast<char*>(kExecutable), nullptr};
        const int error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        close(errors[1]);
        fd = ends[0];
        messages = errors[0];
        fcntl(messages, F_SETFL, O_NONBLOCK);
        parent = getpid();
        if (error != 0) {
            pid = -1;
            return Status::failure(std::string("svg: cannot start its drawing: ") + std::strerror(error));
        }
        return {};
    }

    void startExchange() {
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSvgDrawingWallSeconds);
    }

    // Reads what the child has written to its standard error, keeping the
    // first kKeptMessages bytes of it.
    void readMessages() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(messages, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            said.append(buffer, std::min(static_cast<std::size_t>(n), kKeptMessages - std::min(said.size(), kKeptMessages)));
        }
    }

    // Waits for the socket to be ready, until the deadline, reading the
    // child's messages meanwhile: a child that writes many would otherwise
    // wait on a full pipe.
    bool ready(short events) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p[2] = {{fd, events, 0}, {messages, POLLIN, 0}};
            const int n = poll(p, messages >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
            if (n < 0 && errno != EINTR) return false;
            if (n <= 0) continue;
            if (p[1].revents & (POLLIN | POLLHUP)) {
                readMessages();
                if (p[1].revents & POLLHUP) {
                    close(messages);
                    messages = -1;
                }
            }
            if (p[0].revents) return true;
        }
    }

    bool send(const void* from, std::size_t size) {
        const auto* at = static_cast<const char*>(from);
        while (size > 0) {
            if (!ready(POLLOUT)) return false;
            const ssize_t n = ::send(fd, at, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return false;
            at += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    bool receive(void* into, std::size_t size) {
        auto* at = static_cast<char*>(into);
        while (size > 0) {
            if (!ready(POLLIN)) return false;
            const ssize_t n = recv(fd, at, size, MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return false;
            at += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    // The child said nothing more: find out what stopped it.
    Status stop() {
        if (stopped.empty()) {
            close(fd);
            fd = -1;
            // A child past the deadline is of no further use; any other has
            // ended or is ending (its alarm ends it at the latest).
            const bool late = std::chrono::steady_clock::now() >= deadline;
            if (late) kill(pid, SIGKILL);
            int status = 0;
            rusage used{};
            while (wait4(pid, &status, 0, &used) < 0 && errno == EINTR) {
            }
            // It has ended: whatever it wrote is in the pipe.
            if (messages >= 0) {
                readMessages();
                close(messages);
                messages = -1;
            }
            stopped = whyTheChildStopped({late, status, static_cast<std::size_t>(used.ru_maxrss) << 10, said});
            pid = -1;
        }
        return Status::failure(stopped);
    }

    // What the child said after 'E'.
    Status message() {
        std::uint32_t length = 0;
        if (!receive(&length, sizeof length) || length > kLongestMessage) return stop();
        std::string text(length, '\0');
        if (!receive(text.data(), text.size())) return stop();
        return Status::failure(std::move(text));
    }
};

// Children waiting for their next document, a few at most.
class IdleChildren {
public:
    // A child that ended while it waited (killed from outside, say) is
    // passed over: it would refuse a document it never saw.
    std::unique_ptr<DrawingChild> take() {
        const std::lock_guard lock(mutex_);
        while (!children_.empty()) {
            std::unique_ptr<DrawingChild> child = std::move(children_.back());
            children_.pop_back();
            if (waitpid(child->pid, nullptr, WNOHANG) == 0) return child;
            child->pid = -1;
        }
        return nullptr;
    }
    void giveBack(std::unique_ptr<DrawingChild> child) {
        const std::lock_guard lock(mutex_);
        if (children_.size() < kKept) children_.push_back(std::move(child));
    }

private:
    static constexpr std::size_t kKept = 4;
    std::mutex mutex_;
    std::vector<std::unique_ptr<DrawingChild>> children_;
};

IdleChildren& idleChildren() {
    static IdleChildren idle;
    return idle;
}

}  // namespace

struct SvgDocument::Handle {
    std::unique_ptr<DrawingChild> child;
    // A child that answered everything asked of it waits for the next
    // document; one that stopped is gone.
    ~Handle() {
        if (child && child->stopped.empty()) idleChildren().giveBack(std::move(child));
    }
};

bool svgSupported() { return true; }

SvgDocument::SvgDocument(std::unique_ptr<Handle> handle, double width, double height)
    : handle_(std::move(handle)), width_(width), height_(height) {}
SvgDocument::~SvgDocument() = default;

Result<std::unique_ptr<SvgDocument>> SvgDocument::load(ByteView stored) {
    using Loaded = Result<std::unique_ptr<SvgDocument>>;
    // Inflated and in UTF-8 here, the child is sent what the budget read.
    auto asStored = svgAsStored(stored);
    if (!asStored.ok()) return Loaded::failure(asStored.error);
    const ByteView file(asStored.value.data(), asStored.value.size());
    // Refused here, what the budget refuses costs no child.
    if (Status budget = svgWithinBudget(file); !budget.ok()) return Loaded::failure(budget.error);
    auto handle = std::make_unique<Handle>();
    handle->child = idleChildren().take();
    if (!handle->child) {
        handle->child = std::make_unique<DrawingChild>();
        if (Status started = handle->child->start(); !started.ok()) {
            handle->child->stopped = started.error;
            return Loaded::failure(started.error);
        }
    }
    DrawingChild& child = *handle->child;
    child.startExchange();
    // What it said about earlier documents has no bearing on this one.
    child.said.clear();
    const char request = 'L';
    const std::uint64_t size = file.size();
    char tag = 0;
    if (!child.send(&request, 1) || !child.send(&size, sizeof size) || !child.send(file.data(), file.size()) ||
        !child.receive(&tag, 1))
        return Loaded::failure(child.stop().error);
    if (tag == 'E') return Loaded::failure(child.message().error);
    double size2[2] = {0, 0};
    if (tag != 'D' || !child.receive(size2, sizeof size2)) return Loaded::failure(child.stop().error);
    return {std::unique_ptr<SvgDocument>(new SvgDocument(std::move(handle), size2[0], size2[1])), {}};
}

Status SvgDocument::render(int width, int height, RowSink& sink) const {
    if (!dimensionsAcceptable(width, height)) return Status::failure("svg: cannot be drawn at that size");
    DrawingChild& child = *handle_->child;
    if (!child.stopped.empty()) return Status::failure(child.stopped);
    child.startExchange();
    const char request = 'S';
    const std::int32_t asked[2] = {width, height};
    char tag = 0;
    if (!child.send(&request, 1) || !child.send(asked, sizeof asked) || !child.receive(&tag, 1)) return child.stop();
    if (tag == 'E') return child.message();
    if (tag != 'R') return child.stop();
    sink.begin(width, height);
    const std::size_t w = static_cast<std::size_t>(width), piece = rowsAPiece(width);
    std::vector<Rgba> rows(piece * w);
    for (int y = 0; y < height;) {
        const std::size_t count = std::min<std::size_t>(piece, static_cast<std::size_t>(height - y));
        if (!child.receive(rows.data(), count * w * sizeof(Rgba))) return child.stop();
        for (std::size_t k = 0; k < count; ++k, ++y) sink.row(y, std::span<const Rgba>(rows).subspan(k * w, w));
    }
    return {};
}

}  // namespace yz::imaging
