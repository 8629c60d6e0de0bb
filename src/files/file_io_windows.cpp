// Reading and atomic replacing on Windows. Paths arrive as UTF-8 and go to
// the wide-character calls, so any name Windows allows works, Chinese ones
// included. Failures read as they do on Linux: the same words, the same
// reasons for the common causes.

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "files/file_io.h"
#include "files/file_io_platform.h"

namespace yz {

namespace {

namespace fs = std::filesystem;

// Between the UTF-8 of names and messages and the UTF-16 of the system.
// What does not convert becomes U+FFFD rather than an exception: a name
// that cannot be had is then reported as not found.
std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
    return out;
}

std::string utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), length, nullptr,
                          nullptr);
    return out;
}

// The reason for a failed system call, in the words the C library on Linux
// uses for the same cause, so that a message does not depend on the system
// the converter runs on; Windows' own text for the rest.
std::string reasonFor(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "Permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "No space left on device";
    case ERROR_WRITE_PROTECT:
        return "Read-only file system";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return "Cannot allocate memory";
    case ERROR_FILENAME_EXCED_RANGE:
        return "File name too long";
    case ERROR_DIRECTORY:
        return "Not a directory";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return "File exists";
    case ERROR_INVALID_NAME:
        return "Invalid argument";
    default:
        break;
    }
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = length > 0 ? std::wstring(text, length) : L"error " + std::to_wstring(code);
    if (text != nullptr) ::LocalFree(text);
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L'.'))
        reason.pop_back();
    return utf8(reason);
}

std::string systemError(const char* what, DWORD code = ::GetLastError()) {
    return std::string(what) + ": " + reasonFor(code);
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) ::CloseHandle(handle_);
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    // Closes now and reports whether the close succeeded, as a late failure
    // of a write can show only there.
    bool close() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return ::CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens what is at path without asking to read or write it, following
// links, so that a folder or a device can be told apart before anything
// else is done with it. Backup semantics is what lets a folder be opened.
HANDLE openToExamine(const std::wstring& path, DWORD access) {
    return ::CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr);
}

// What is at an opened path: a folder, something other than a file on a
// disk (a console, a pipe, a device name such as NUL), or a plain file.
enum class Kind { Folder, NotAFile, File };

Kind kindOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
    if (::GetFileType(handle) != FILE_TYPE_DISK) return Kind::NotAFile;
    if (!::GetFileInformationByHandle(handle, &info)) return Kind::NotAFile;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Kind::Folder;
    return Kind::File;
}

bool writeAll(HANDLE file, ByteView bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return false;
        if (written == 0) {  // no progress and no error: give up rather than spin
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += written;
    }
    return true;
}

// A name in folder that nothing has yet, created there for writing. The
// name is not hidden by a leading dot as on Linux: Windows hides by an
// attribute, and one given to the temporary file would stay with a new icon.
HANDLE createTemporary(const fs::path& folder, std::wstring& name) {
    static thread_local std::mt19937_64 random{std::random_device{}() ^ ::GetCurrentProcessId()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[20];
        std::swprintf(suffix, 20, L"%012llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        name = (folder / (std::wstring(L".yzicon-save-") + suffix)).wstring();
        const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    ::SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Saving over a link replaces the file it points to, as writing through it
// would, not the link itself. A link that points nowhere is replaced.
std::wstring followLink(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
    Handle target(openToExamine(path, 0));
    if (!target.valid()) return path;
    std::wstring resolved(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(target.get(), resolved.data(),
                                                         static_cast<DWORD>(resolved.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return path;
        if (length < resolved.size()) {
            resolved.resize(length);
            return resolved;
        }
        resolved.resize(length + 1);
    }
}

}  // namespace

BoundedRead readRegularFileInto(const std::string& path, std::uint64_t maxBytes, ReadDestination& into) {
    auto fail = [](std::string why) { return BoundedRead::failure(std::move(why), 0); };
    Handle file(::CreateFileW(wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) return fail(systemError("cannot open"));
    BY_HANDLE_FILE_INFORMATION info{};
    switch (kindOf(file.get(), info)) {
    case Kind::Folder:
        return fail("is a folder, not a picture");
    case Kind::NotAFile:
        return fail("is not a regular file");
    case Kind::File:
        break;
    }
    const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    if (size > maxBytes) return fail(tooLarge(maxBytes));
    return readStatedSize(size, maxBytes, into, [&file](std::span<std::uint8_t> room) {
        DWORD got = 0;
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(room.size(), 1u << 30));
        if (!::ReadFile(file.get(), room.data(), asked, &got, nullptr)) return ReadStep::failure(systemError("cannot read"));
        return ReadStep{got, {}};
    });
}

struct PreparedFile::Pending {
    std::wstring temporary, target;
    bool exists = false;
};

void PreparedFile::Abandon::operator()(Pending* pending) const {
    ::DeleteFileW(pending->temporary.c_str());
    delete pending;
}

Status PreparedFile::place() {
    if (!pending_) return Status::failure("has nothing to put in place");
    const std::unique_ptr<Pending> pending(pending_.release());
    auto fail = [&pending](const char* what) {
        Status failed = Status::failure(systemError(what));
        ::DeleteFileW(pending->temporary.c_str());
        return failed;
    };
    // An existing file is replaced so that it keeps what Windows keeps with
    // a file's name: its permissions, attributes and creation time. A new
    // one is moved into place with the move itself written through.
    const bool replaced =
        pending->exists && ::ReplaceFileW(pending->target.c_str(), pending->temporary.c_str(), nullptr,
                                          REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                                          nullptr);
    if (!replaced && pending->exists && ::GetLastError() != ERROR_FILE_NOT_FOUND) return fail("cannot rename into place");
    if (!replaced && !::MoveFileExW(pending->temporary.c_str(), pending->target.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail("cannot rename into place");
    return {};
}

Result<PreparedFile> prepareFile(const std::string& path, ByteView bytes, AtALink links) {
    using Prepared = Result<PreparedFile>;
    if (path.empty()) return Prepared::failure("has no name");
    // Whole paths from here on: ReplaceFileW fails on a relative one in some
    // implementations of it (Wine's among them).
    std::error_code ec;
    const fs::path whole = fs::absolute(wide(path), ec);
    if (ec) return Prepared::failure("cannot be replaced: " + reasonFor(static_cast<DWORD>(ec.value())));
    std::wstring target = whole.wstring();
    if (links == AtALink::WriteThrough) {
        target = followLink(target);
    } else if (const DWORD attributes = ::GetFileAttributesW(target.c_str());
               attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
               !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Prepared::failure("is a symbolic link; not followed");
    }

    auto pending = std::make_unique<PreparedFile::Pending>();
    {
        Handle existing(openToExamine(target, 0));
        if (existing.valid()) {
            pending->exists = true;
            BY_HANDLE_FILE_INFORMATION info{};
            switch (kindOf(existing.get(), info)) {
            case Kind::Folder:
                return Prepared::failure("is a folder");
            case Kind::NotAFile:
                return Prepared::failure("is not a regular file");
            case Kind::File:
                break;
            }
        } else if (const DWORD code = ::GetLastError();
                   code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
            return Prepared::failure(systemError("cannot be replaced", code));
        }
    }
    if (pending->exists) {
        // A read-only file, or one whose permissions forbid writing, is not
        // ours to replace, though the folder it is in would let us. The
        // attribute is looked at itself, as an administrator may open a
        // read-only file for writing.
        const DWORD attributes = ::GetFileAttributesW(target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            return Prepared::failure(systemError("cannot be replaced", ERROR_ACCESS_DENIED));
        Handle writable(openToExamine(target, FILE_WRITE_DATA));
        if (!writable.valid()) return Prepared::failure(systemError("cannot be replaced"));
    }

    const fs::path folder = fs::path(target).parent_path();
    Handle file(createTemporary(folder, pending->temporary));
    if (!file.valid())
        return Prepared::failure(systemError("cannot create a temporary file in the destination folder"));
    pending->target = std::move(target);

    auto fail = [&pending, &file](const char* what) {
        Prepared failed = Prepared::failure(systemError(what));
        if (file.valid()) file.close();  // a file open for writing alone cannot be deleted
        ::DeleteFileW(pending->temporary.c_str());
        return failed;
    };
    if (!writeAll(file.get(), bytes)) return fail("cannot write");
    if (!::FlushFileBuffers(file.get())) return fail("cannot flush");
    if (!file.close()) return fail("cannot write");
    Prepared prepared;
    prepared.value.pending_.reset(pending.release());
    return prepared;
}

BoundedRead readStandardInputInto(std::uint64_t maxBytes, ReadDestination& into) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    return readStatedSize(0, maxBytes, into, [input](std::span<std::uint8_t> room) {
        DWORD got = 0;
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(room.size(), 1u << 30));
        if (!::ReadFile(input, room.data(), asked, &got, nullptr)) {
            // A pipe whose writer is gone has simply ended.
            if (::GetLastError() == ERROR_BROKEN_PIPE) return ReadStep{0, {}};
            return ReadStep::failure(systemError("cannot read"));
        }
        return ReadStep{got, {}};
    });
}

Status writeStandardOutput(ByteView bytes) {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD wrote = 0;
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (!::WriteFile(output, bytes.data() + done, asked, &wrote, nullptr) || wrote == 0)
            return Status::failure(systemError("cannot write to standard output"));
        done += wrote;
    }
    return {};
}

// Not yet on Windows: a save interrupted there may leave its temporary file.
void abandonSaves() {}

namespace {

std::optional<FileId> identityOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
    return FileId{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

}  // namespace

std::optional<FileId> identifyFile(const std::string& path) {
    if (path.empty()) return std::nullopt;
    Handle file(::CreateFileW(wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr));
    if (!file.valid()) return std::nullopt;
    return identityOf(file.get());
}

std::optional<FileId> identifyStandardInput() {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (input == INVALID_HANDLE_VALUE || input == nullptr || ::GetFileType(input) != FILE_TYPE_DISK) return std::nullopt;
    return identityOf(input);
}

// Windows has no file systems of that kind.
bool onKernelFileSystem(const std::string&) { return false; }

}  // namespace yz
