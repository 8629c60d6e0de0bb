// The converter's arguments and terminal on POSIX systems.

#include <unistd.h>

#include "convert/console.h"

namespace yz::convert {

Console openConsole(int argc, char** argv) {
    // Arguments are bytes here, passed on as they come: file names included,
    // whatever their encoding.
    Console console;
    console.args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    console.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    return console;
}

}  // namespace yz::convert
