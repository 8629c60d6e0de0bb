// The ending signals on Linux and other POSIX systems: SIGINT, SIGTERM and
// SIGHUP taken by a thread of their own; SIGXFSZ ignored.

#include "convert/interruption.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "files/file_io.h"

namespace yz::convert {

namespace {

// The signals are blocked in every thread and taken by one thread of their
// own with sigwait, so the clean-up runs as ordinary code, free to take the
// lock that saves name their temporary files under.
void awaitEndingSignal(sigset_t signals) {
    int signal = 0;
    if (::sigwait(&signals, &signal) != 0) return;
    abandonSaves();
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // only should the signal somehow not end the process
}

}  // namespace

void takeOverEndingSignals() {
    ::signal(SIGXFSZ, SIG_IGN);
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaddset(&signals, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        std::thread(awaitEndingSignal, signals).detach();
    } catch (const std::system_error&) {
        // Without the thread the signals would never be taken at all.
        ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    }
}

}  // namespace yz::convert
