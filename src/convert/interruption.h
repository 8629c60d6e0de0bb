#pragma once

// How the converter's process meets the signals that end it early.

namespace yz::convert {

// From here on, an interrupt (SIGINT), a request to end (SIGTERM) or a lost
// terminal (SIGHUP) first removes the temporary file of any save under way
// (see abandonSaves in files/file_io.h) and then ends the process by that same
// signal, as the shell expects; signals that were ignored when the process
// started stay ignored. A file-size limit (SIGXFSZ) no longer ends the
// process: the write that meets it fails, and that picture with it.
// Call first thing in main, before any other thread exists.
void takeOverEndingSignals();

}  // namespace yz::convert
