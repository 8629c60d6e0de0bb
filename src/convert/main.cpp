// yzicon-convert: the program's "生成" from the command line.

#include <iostream>

#include "convert/batch.h"
#include "convert/console.h"
#include "convert/interruption.h"

// Takes over the ending signals before anything else, runs the converter on the arguments from
// openConsole, and returns kExitSomeFailed instead when standard output could not be written.
int main(int argc, char** argv) {
    yz::convert::takeOverEndingSignals();
    const yz::convert::Console console = yz::convert::openConsole(argc, argv);
    std::ios::sync_with_stdio(false);
    const int status = yz::convert::runConverter(console.args, std::cout, std::cerr, console.errIsTerminal);
    std::cout.flush();
    return std::cout.good() ? status : yz::convert::kExitSomeFailed;
}
