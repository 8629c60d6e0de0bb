#pragma once

// Starting a program on Windows, for run_converter.h.

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace yz::test {

namespace detail {

inline std::wstring wide(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// One argument as the C runtime's parser will split it back out: in
// quotes, a quote escaped, and the backslashes before a quote doubled.
inline void appendQuoted(std::wstring& line, const std::wstring& arg) {
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

inline HANDLE inheritableFile(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

// One try of runProgram below; when the program could not be started,
// -1 with the system's error in lastError.
inline int runProgramOnce(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                          const std::filesystem::path& out, const std::filesystem::path& err,
                          const std::filesystem::path& in, DWORD& lastError) {
    std::wstring line;
    for (const auto& a : argv) {
        if (!line.empty()) line += L' ';
        detail::appendQuoted(line, detail::wide(a));
    }
    const HANDLE outFile = detail::inheritableFile(out), errFile = detail::inheritableFile(err);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE inFile = in.empty() ? INVALID_HANDLE_VALUE
                                     : ::CreateFileW(in.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit,
                                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inFile;
    startup.hStdOutput = outFile;
    startup.hStdError = errFile;
    PROCESS_INFORMATION process{};
    const std::wstring program = detail::wide(argv[0]), folder = cwd.wstring();
    const bool started = outFile != INVALID_HANDLE_VALUE && errFile != INVALID_HANDLE_VALUE &&
                         (in.empty() || inFile != INVALID_HANDLE_VALUE) &&
                         ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          folder.c_str(), &startup, &process);
    lastError = started ? 0 : ::GetLastError();
    if (outFile != INVALID_HANDLE_VALUE) ::CloseHandle(outFile);
    if (errFile != INVALID_HANDLE_VALUE) ::CloseHandle(errFile);
    if (inFile != INVALID_HANDLE_VALUE) ::CloseHandle(inFile);
    if (!started) return -1;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

}  // namespace detail

// Runs argv[0] with argv in folder cwd, stdout and stderr into the files
// out and err, stdin from the file in when one is given. Returns its exit
// code, or -1 when it could not be started. Wine on a loaded machine has
// once failed to start a process between two that started, so a failed
// start is tried again a few times before it counts, and is told with the
// system's error.
inline int runProgram(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                      const std::filesystem::path& out, const std::filesystem::path& err,
                      const std::filesystem::path& in = {}) {
    DWORD lastError = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0) ::Sleep(250);
        const int code = detail::runProgramOnce(argv, cwd, out, err, in, lastError);
        if (code != -1 || lastError == 0) return code;
    }
    std::fprintf(stderr, "runProgram: %s could not be started: Windows error %lu\n", argv[0].c_str(),
                 static_cast<unsigned long>(lastError));
    return -1;
}

}  // namespace yz::test
