// yzicon-draw-svg: draws SVG documents for the program and the converter,
// which start it (imaging/svg_child_posix.cpp) and talk to it over a socket
// on its standard input (imaging/svg_child_protocol.h). It limits itself:
// processor time for each document, memory, the clock, no core file. When
// one of them stops it, the parent finds out which from how it ended, and
// refuses the document with that limit. What librsvg, GLib or Pango write
// to standard error goes to the parent, which gives the user its first line
// when the drawing stopped on it.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imaging/svg_child_protocol.h"
#include "svg_drawing/svg_drawing.h"

namespace yz::imaging {
namespace {

using namespace svg_child;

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
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(message.size(), kLongestMessage));
    writeAll(fd, &tag, 1);
    writeAll(fd, &length, sizeof length);
    writeAll(fd, message.data(), length);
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

// Sends a finished drawing. The document's clock stops while the rows go
// out: the drawing has been judged, and a limit reached while its rows were
// being sent would leave the parent holding part of a picture it must then
// refuse. What is left (undoing the premultiplication, writing) is linear
// in the pixels the parent asked for.
class SocketSink final : public RowSink {
public:
    explicit SocketSink(int fd) : fd_(fd) {}
    ~SocketSink() override {
        if (paused_) setitimer(ITIMER_PROF, &left_, nullptr);
    }
    void begin(int width, int height) override {
        const itimerval stopped{};
        setitimer(ITIMER_PROF, &stopped, &left_);
        paused_ = true;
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
    bool paused_ = false;
    itimerval left_{};
    std::vector<Rgba> pending_;
};

int serve(int fd) {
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
    return 0;
}

}  // namespace
}  // namespace yz::imaging

int main(int argc, char**) {
    // Started by hand, it would wait on a terminal for requests that never
    // come.
    struct stat in {};
    if (argc != 1 || fstat(STDIN_FILENO, &in) != 0 || !S_ISSOCK(in.st_mode)) {
        std::fputs("yzicon-draw-svg: draws SVG pictures for yzicon and yzicon-convert, which start it; "
                   "it is not run by hand\n",
                   stderr);
        return 2;
    }
    return yz::imaging::serve(STDIN_FILENO);
}
