#pragma once

// What the converter takes from the system it runs on before it starts: its
// arguments as UTF-8, and whether its messages go to a terminal that can
// show a progress line.

#include <string>
#include <vector>

namespace yz::convert {

struct Console {
    std::vector<std::string> args;  // without the program's own name
    bool errIsTerminal = false;
};

// Also readies the standard streams: on Windows they carry UTF-8 and
// plain line feeds, as they do on Linux.
Console openConsole(int argc, char** argv);

}  // namespace yz::convert
