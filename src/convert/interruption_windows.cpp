// The ending signals on Windows: Ctrl+C, Ctrl+Break and a closed console
// reach a handler that runs in a thread of its own, as on POSIX; there is
// no file-size signal to ignore.

#include "convert/interruption.h"

#include <windows.h>

#include "files/file_io.h"

namespace yz::convert {

namespace {

BOOL WINAPI onConsoleEvent(DWORD) {
    abandonSaves();
    return FALSE;  // the default handler then ends the process
}

}  // namespace

void takeOverEndingSignals() { ::SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

}  // namespace yz::convert
