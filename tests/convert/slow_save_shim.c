// Preloaded into yzicon-convert by save_test.cpp. fsync first creates the
// file named by YZICON_SHIM_FSYNC_MARK, so the test knows a save is under
// way, then takes 30 s, so the test can interrupt it there. With
// YZICON_SHIM_NO_TMPFILE set, the folder behaves as one on a file system
// without unnamed temporary files.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

int fsync(int fd) {
    const char* mark = getenv("YZICON_SHIM_FSYNC_MARK");
    if (mark != NULL) {
        const int made = (int)syscall(SYS_openat, AT_FDCWD, mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (made >= 0) close(made);
        struct timespec wait = {30, 0};
        nanosleep(&wait, NULL);
    }
    return (int)syscall(SYS_fsync, fd);
}

static int openFile(const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE && getenv("YZICON_SHIM_NO_TMPFILE") != NULL) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return (int)syscall(SYS_openat, AT_FDCWD, path, flags, mode);
}

static mode_t modeArgument(int flags, va_list arguments) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openFile(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openFile(path, flags, mode);
}
