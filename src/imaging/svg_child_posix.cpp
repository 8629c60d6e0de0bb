// SVG drawn in a child process: the program's own executable started again
// with a switch that a function run before main() answers, so every program
// that draws SVG (the converter, the program, a test) can also serve as its
// own drawing child and nothing extra is installed. The child is started
// with posix_spawn, never forked, since the caller may have threads of its
// own. It limits itself: processor time for each document, memory, the
// clock, no core file. When it is stopped by one of them, the document is
// refused with the limit it passed.
//
// Starting a child costs what starting the program costs (librsvg's
// libraries, about 10 ms), more than drawing a small icon does, so a child
// that finished a document waits for the next: a batch of SVGs is drawn by
// one child for each job, not one for each file.
//
// The two talk over a socket (a pipe's writer would be killed by SIGPIPE
// when the child is stopped). 'L', the file's length and bytes: the child
// answers 'D' and the document's width and height as doubles, or 'E', a
// length and a message. 'S' and a size as two 32-bit integers: the child
// answers 'R' and the rows as straight RGBA, top row first, or 'E' and why.
// The parent closing its end ends the child.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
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
#include "imaging/svg_drawing.h"

extern char** environ;

namespace yz::imaging {

namespace {

constexpr const char* kChildName = "yzicon-draw-svg";
constexpr const char* kChildSwitch = "--yzicon-draw-svg-child";

// The sanitizers reserve terabytes of address space for their shadow, so a
// memory limit would stop every child; and they make the drawing several
// times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
constexpr double kCpuSeconds = kSanitized ? 4 * kSvgDrawingSeconds : kSvgDrawingSeconds;

// A document larger than this was never sent by a parent of ours.
constexpr std::uint64_t kLargestFile = std::uint64_t{1} << 31;

// --- the child --------------------------------------------------------------

bool readAll(int fd, void* into, std::size_t size) {
    auto* at = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t n = read(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void writeAll(int fd, const void* from, std::size_t size) {
    const auto* at = static_cast<const char*>(from);
    while (size > 0) {
        const ssize_t n = write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        // The parent is gone or gave up: nothing is left to do.
        if (n <= 0) _exit(0);
        at += n;
        size -= static_cast<std::size_t>(n);
    }
}

void writeError(int fd, const std::string& message) {
    const char tag = 'E';
    const auto length = static_cast<std::uint32_t>(message.size());
    writeAll(fd, &tag, 1);
    writeAll(fd, &length, sizeof length);
    writeAll(fd, message.data(), message.size());
}

void limitThisProcess() {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (!kSanitized) {
        const rlimit data{kSvgDrawingBytes, kSvgDrawingBytes};
        setrlimit(RLIMIT_DATA, &data);
    }
}

// Each document gets its own processor time, to the millisecond, by the
// profiling timer, whose signal ends the process.
void startTheClock() {
    const double whole = std::floor(kCpuSeconds);
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(whole);
    timer.it_value.tv_usec = static_cast<suseconds_t>((kCpuSeconds - whole) * 1e6);
    setitimer(ITIMER_PROF, &timer, nullptr);
}

// Rows go out in pieces of about kPiece bytes: one write a row made the
// conversation cost more than the drawing of a small icon.
constexpr std::size_t kPiece = 64 * 1024;

std::size_t rowsAPiece(int width) {
    return std::max<std::size_t>(1, kPiece / (static_cast<std::size_t>(width) * sizeof(Rgba)));
}

class SocketSink final : public RowSink {
public:
    explicit SocketSink(int fd) : fd_(fd) {}
    void begin(int width, int height) override {
        const char tag = 'R';
        writeAll(fd_, &tag, 1);
        height_ = height;
        pending_.clear();
        pending_.reserve(rowsAPiece(width) * static_cast<std::size_t>(width));
    }
    void row(int y, std::span<const Rgba> pixels) override {
        static_assert(sizeof(Rgba) == 4);
        pending_.insert(pending_.end(), pixels.begin(), pixels.end());
        if (pending_.size() >= pending_.capacity() || y == height_ - 1) {
            writeAll(fd_, pending_.data(), pending_.size() * sizeof(Rgba));
            pending_.clear();
        }
    }

private:
    int fd_;
    int height_ = 0;
    std::vector<Rgba> pending_;
};

[[noreturn]] void serve(int fd) {
    limitThisProcess();
    std::unique_ptr<SvgDrawing> drawing;
    // The clock runs only while a request is answered: a child waiting in
    // the parent's pool for its next document may wait as long as it likes.
    for (char request = 0; readAll(fd, &request, 1); alarm(0)) {
        alarm(kSvgDrawingWallSeconds);
        if (request == 'L') {
            drawing.reset();
            startTheClock();
            std::uint64_t size = 0;
            if (!readAll(fd, &size, sizeof size) || size > kLargestFile) break;
            std::vector<std::uint8_t> file(size);
            if (!readAll(fd, file.data(), file.size())) break;
            auto loaded = SvgDrawing::load(ByteView(file.data(), file.size()));
            if (!loaded.ok()) {
                writeError(fd, loaded.error);
                continue;
            }
            drawing = std::move(loaded.value);
            const char tag = 'D';
            const double size2[2] = {drawing->width(), drawing->height()};
            writeAll(fd, &tag, 1);
            writeAll(fd, size2, sizeof size2);
        } else if (request == 'S' && drawing) {
            std::int32_t asked[2];
            if (!readAll(fd, asked, sizeof asked)) break;
            SocketSink sink(fd);
            if (const Status drawn = drawing->render(asked[0], asked[1], sink); !drawn.ok())
                writeError(fd, drawn.error);
        } else {
            break;
        }
    }
    _exit(0);
}

// Run before main() in every program this file is linked into; it returns
// at once unless the program was started as a drawing child. glibc hands
// its start-up functions the program's arguments.
[[gnu::constructor, gnu::used]] void serveWhenStartedAsChild(int argc, char** argv, char**) {
    if (argc == 2 && argv && argv[1] && std::strcmp(argv[1], kChildSwitch) == 0) serve(STDIN_FILENO);
}

// --- the parent -------------------------------------------------------------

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
    ~DrawingChild() {
        if (fd >= 0) close(fd);
        if (pid > 0 && parent == getpid()) {
            kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }

    Status start() {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return Status::failure(std::string("svg: cannot start its drawing: ") + std::strerror(errno));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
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
        char* argv[] = {const_cast<char*>(kChildName), const_cast<char*>(kChildSwitch), nullptr};
        const int error = posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        fd = ends[0];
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

    // Waits for the socket to be ready, until the deadline.
    bool ready(short events) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd, events, 0};
            const int n = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
            if (n > 0) return true;
            if (n < 0 && errno != EINTR) return false;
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
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (late) {
                stopped = "svg: its drawing took longer than " + std::to_string(kSvgDrawingWallSeconds) + " s";
            } else if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGPROF || WTERMSIG(status) == SIGXCPU)) {
                char seconds[16];
                std::snprintf(seconds, sizeof seconds, "%.1f", kCpuSeconds);
                stopped = std::string("svg: drawing it takes more than ") + seconds +
                          " s of processor time, out of all proportion to an icon";
            } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
                stopped = "svg: its drawing took longer than " + std::to_string(kSvgDrawingWallSeconds) + " s";
            } else if (WIFSIGNALED(status)) {
                stopped = "svg: its drawing stopped (" + std::string(strsignal(WTERMSIG(status))) +
                          "), as it does when it needs more than " + std::to_string(kSvgDrawingBytes >> 20) +
                          " MiB of memory";
            } else {
                stopped = "svg: its drawing stopped without finishing";
            }
            pid = -1;
        }
        return Status::failure(stopped);
    }

    // What the child said after 'E'.
    Status message() {
        std::uint32_t length = 0;
        if (!receive(&length, sizeof length) || length > 4096) return stop();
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

Result<std::unique_ptr<SvgDocument>> SvgDocument::load(ByteView file) {
    using Loaded = Result<std::unique_ptr<SvgDocument>>;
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
