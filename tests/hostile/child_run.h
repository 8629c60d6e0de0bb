#pragma once

// Running the converter in a child process and measuring it from outside:
// its peak resident memory and its processor time, from the kernel's
// accounting of the child, and whether it ended by itself in time; a
// folder of its own for each case, and the bounds every hostile case holds.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/byte_buffer.h"

extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
#define YZ_CHILD_RUN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YZ_CHILD_RUN_SANITIZED 1
#endif
#endif

namespace yz::test {

// Under the sanitizers the converter runs some thirty times slower, so
// there its processor time is not held against it.
#ifdef YZ_CHILD_RUN_SANITIZED
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

struct Outcome {
    bool exited = false;
    bool timedOut = false;  // killed here for taking longer than allowed
    int code = -1;
    int signal = 0;
    double seconds = 0;     // wall time
    double cpuSeconds = 0;  // user and system time of the child
    long peakKib = 0;       // the child's peak resident size
    std::string said;       // what it wrote on standard error
    std::string firstLine() const { return said.substr(0, said.find('\n')); }
};

inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> childEnvironment() {
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=", ubsan = "UBSAN_OPTIONS=";
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind(asan, 0) == 0) asan = entry + ":";
        else if (entry.rfind(ubsan, 0) == 0) ubsan = entry + ":";
        else env.push_back(entry);
    }
    // A sanitizer report must end in a signal, never in an exit code that
    // could pass for the converter's own refusal.
    asan += "abort_on_error=1:detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=16:"
            "hard_rss_limit_mb=1024";
    ubsan += "halt_on_error=1:abort_on_error=1:print_stacktrace=1";
    env.push_back(asan);
    env.push_back(ubsan);
    return env;
}

struct ChildStreams {
    std::filesystem::path input = "/dev/null";
    // Opened for reading and writing, neither created nor cut (the shell's
    // 1<>FILE).
    std::filesystem::path output = "/dev/null";
    // When set, standard input is a pipe fed this many zero bytes instead,
    // after the bytes of inputStart.
    std::uint64_t zerosOnInput = 0;
    ByteBuffer inputStart;
    // A child still running after this is killed, and the outcome says so.
    double timeoutSeconds = 300;
};

inline Outcome runMeasured(const std::vector<std::string>& args, const std::filesystem::path& errors,
                           const ChildStreams& streams = {}) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env = childEnvironment();
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    pid_t feeder = -1;
    if (streams.zerosOnInput > 0) {
        if (pipe(pipeEnds) != 0) return {};
        feeder = fork();
        if (feeder == 0) {
            // The converter may stop reading at any point; that ends this.
            std::signal(SIGPIPE, SIG_DFL);
            close(pipeEnds[0]);
            for (std::size_t at = 0; at < streams.inputStart.size();) {
                const ssize_t n = write(pipeEnds[1], streams.inputStart.data() + at, streams.inputStart.size() - at);
                if (n <= 0) _exit(0);
                at += static_cast<std::size_t>(n);
            }
            static const char zeros[1 << 16] = {};
            for (std::uint64_t left = streams.zerosOnInput; left > 0;) {
                const ssize_t n = write(pipeEnds[1], zeros, left < sizeof zeros ? left : sizeof zeros);
                if (n <= 0) _exit(0);
                left -= static_cast<std::uint64_t>(n);
            }
            _exit(0);
        }
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = streams.zerosOnInput > 0 ? pipeEnds[0] : open(streams.input.c_str(), O_RDONLY);
        const int out = open(streams.output.c_str(), O_RDWR);
        if (err < 0 || in < 0 || out < 0) _exit(126);
        if (pipeEnds[1] >= 0) close(pipeEnds[1]);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pipeEnds[0] >= 0) close(pipeEnds[0]);
    if (pipeEnds[1] >= 0) close(pipeEnds[1]);
    Outcome out;
    if (pid < 0) return out;
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0) return out;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > streams.timeoutSeconds) {
            kill(pid, SIGKILL);
            out.timedOut = true;
            wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (feeder > 0) {
        kill(feeder, SIGKILL);
        waitpid(feeder, nullptr, 0);
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.peakKib = usage.ru_maxrss;
    out.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    out.exited = !out.timedOut && WIFEXITED(status);
    out.code = out.exited ? WEXITSTATUS(status) : -1;
    out.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    out.said = fileText(errors);
    return out;
}

// The child ended by itself, with the converter started and its streams set
// up, within peakLimitKib above startKib and, without the sanitizers, within
// cpuLimitSeconds.
inline void expectWithinBounds(const Outcome& out, long peakLimitKib, double cpuLimitSeconds, long startKib = 0) {
    ASSERT_FALSE(out.timedOut) << "still running after " << out.seconds << " s\n" << out.said;
    ASSERT_TRUE(out.exited) << "killed by signal " << out.signal << "\n" << out.said;
    ASSERT_NE(out.code, 127) << "could not start the converter";
    ASSERT_NE(out.code, 126) << "could not set up the child's streams";
    EXPECT_LE(out.peakKib - startKib, peakLimitKib)
        << (startKib > 0 ? "above the converter's " + std::to_string(startKib) + " KiB at start\n" : "") << out.said;
    if (!kSanitized) {
        EXPECT_LE(out.cpuSeconds, cpuLimitSeconds) << out.said;
    }
}

// A case whose child works in a folder of its own, made anew for each case
// and removed after it; prefix starts the folder's name.
template <class Case>
class ChildFolderTest : public testing::TestWithParam<Case> {
protected:
    explicit ChildFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}
    void SetUp() override {
        std::string pattern = (std::filesystem::path(testing::TempDir()) / (prefix_ + "-XXXXXX")).string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    std::filesystem::path dir_;

private:
    std::string prefix_;
};

inline void writeFile(const std::filesystem::path& path, const ByteBuffer& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

}  // namespace yz::test
