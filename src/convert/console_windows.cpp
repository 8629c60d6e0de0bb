// The converter's arguments and terminal on Windows.

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "convert/console.h"

namespace yz::convert {

namespace {

// UTF-8 from UTF-16; what does not convert (a lone surrogate) becomes
// U+FFFD.
std::string utf8(const wchar_t* wide) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), length, nullptr, nullptr);
    out.pop_back();  // the terminating zero
    return out;
}

// The arguments as the user typed them: argv has them in the ANSI code page,
// which cannot hold a Chinese file name on most Windows systems.
std::vector<std::string> wideArguments() {
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return args;
    for (int i = 1; i < count; ++i) args.push_back(utf8(wide[i]));
    ::LocalFree(wide);
    return args;
}

// The progress line redraws itself with a carriage return and an erase
// sequence; a console that cannot take the sequence gets no progress line.
bool errorsShowProgress() {
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (err == INVALID_HANDLE_VALUE || !::GetConsoleMode(err, &mode)) return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
           ::SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

}  // namespace

Console openConsole(int, char**) {
    // Messages are UTF-8 with plain line feeds, byte for byte what Linux
    // prints; a console shows them right once told the code page.
    ::SetConsoleOutputCP(CP_UTF8);
    ::_setmode(_fileno(stdout), _O_BINARY);
    ::_setmode(_fileno(stderr), _O_BINARY);
    Console console;
    console.args = wideArguments();
    console.errIsTerminal = errorsShowProgress();
    return console;
}

}  // namespace yz::convert
