// Reading and atomic replacing on Linux and other POSIX systems.

#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "files/file_io.h"
#include "files/file_io_platform.h"

namespace yz {

namespace {

std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded: a failed close can
    // be the first sign of a failed write (a full disk reported late).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool writeAll(int fd, ByteView bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;  // no progress and no error: give up rather than spin
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The permissions any newly created file gets. umask can only be read by
// setting it, so that is done once. Should another thread create a file in
// that instant, the temporary files here are unaffected: mkostemp always
// asks for 0600, and each is given its mode explicitly.
mode_t creationMode() {
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    return 0666 & ~mask;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Waits until fd has something to read after a read said it would block
// (standard input may come non-blocking from the caller).
void awaitInput(int fd) {
    pollfd wanted{fd, POLLIN, 0};
    ::poll(&wanted, 1, -1);
}

// --- Links -----------------------------------------------------------------
// Saving over a link replaces the file it points to, as writing through it
// would, not the link itself. The link is resolved here rather than by the
// kernel (the temporary file has to go beside the file it replaces), so the
// kernel's protection of shared folders has to be applied here too.

// The kernel's rule for following a link (fs.protected_symlinks): in a
// folder that is sticky and writable by all, only a link that belongs to the
// follower or to the folder's owner. Applied whatever the system's setting.
bool mayFollowLink(const std::string& folder, const struct stat& link) {
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) return false;
    const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

// The file a save to path replaces: path itself, or, when path is a link,
// the end of its chain of links. A chain that leads nowhere leaves the link
// itself to be replaced. Links among the folders of a path are left to the
// kernel, which applies its own rule to them.
Result<std::string> resolveOutputLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) return {hops == 0 ? current : path, {}};
        if (!S_ISLNK(info.st_mode)) return {current, {}};
        const std::string folder = folderOf(current);
        if (!mayFollowLink(folder, info))
            return Result<std::string>::failure(
                "is a link in a folder that anyone may write to, belonging neither to you nor to the "
                "folder's owner; not followed");
        std::vector<char> target(static_cast<std::size_t>(std::max<off_t>(info.st_size, 255)) + 2);
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return {path, {}};
        const std::string next(target.data(), static_cast<std::size_t>(n));
        current = next.starts_with('/') ? next : folder + "/" + next;
    }
    return Result<std::string>::failure("is a link in a loop of links");
}

// --- Temporary files -------------------------------------------------------
// A temporary file is only ever given a name while this lock is held, and
// named ones are listed, so that abandonSaves can remove every one of them.

struct PendingSaves {
    std::mutex lock;
    std::vector<std::string> names;
};

PendingSaves& pendingSaves() {
    static PendingSaves* saves = new PendingSaves;  // never destroyed: abandonSaves may hold it at exit
    return *saves;
}

// folder/.yzicon-save-XXXXXX with six unpredictable characters.
std::string temporaryName(const std::string& folder) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Without the kernel's randomness a unique name still comes from
        // the creation's exclusivity; unpredictability is lost only then.
        static std::uint32_t counter = 0;
        const std::uint32_t mixed = static_cast<std::uint32_t>(::getpid()) * 2654435761u + counter++;
        std::memcpy(random, &mixed, 4);
    }
    std::string name = folder + (folder.back() == '/' ? "" : "/") + ".yzicon-save-";
    for (const unsigned char r : random) name += kAlphabet[r % (sizeof kAlphabet - 1)];
    return name;
}

// Gives the unnamed file fd the name `name`; false with errno when it cannot.
bool nameUnnamedFile(int fd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) return false;
    // Without /proc: the same by the descriptor itself, which needs more
    // privilege on older kernels.
    return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

// How writing through an unnamed file ended when it did not fail: the file
// is written, flushed and named, or the file system cannot make or name
// one, and the temporary file has yet to be made another way.
enum class Unnamed { Named, Unsupported };
using UnnamedSave = Result<Unnamed>;

UnnamedSave failedUnnamed(const char* what) { return UnnamedSave::failure(systemError(what)); }

// Gives the unnamed file fd, its bytes flushed, a temporary name in folder,
// listed for abandonSaves under the same lock, so that the name never
// outlives the process.
UnnamedSave nameTemporary(int fd, const std::string& folder, std::string& temporary) {
    PendingSaves& saves = pendingSaves();
    std::lock_guard hold(saves.lock);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryName(folder);
        if (!nameUnnamedFile(fd, temporary)) {
            if (errno == EEXIST) continue;
            if (errno == ENOENT || errno == EPERM || errno == EOPNOTSUPP || errno == EINVAL)
                return {Unnamed::Unsupported, {}};
            return failedUnnamed("cannot name the new file");
        }
        saves.names.push_back(temporary);
        return {Unnamed::Named, {}};
    }
    errno = EEXIST;
    return failedUnnamed("cannot name the new file");
}

// Writes and flushes a file made with no name at all, which vanishes with
// the process however it ends while it is written, and names it.
UnnamedSave writeUnnamedFile(const std::string& folder, mode_t mode, ByteView bytes, std::string& temporary) {
    FileDescriptor file(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (file.get() < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return {Unnamed::Unsupported, {}};
        return failedUnnamed("cannot create a temporary file in the destination folder");
    }
    if (::fchmod(file.get(), mode) != 0) return failedUnnamed("cannot set permissions");
    if (!writeAll(file.get(), bytes)) return failedUnnamed("cannot write");
    if (::fsync(file.get()) != 0) return failedUnnamed("cannot flush");
    return nameTemporary(file.get(), folder, temporary);
}

// Removes the temporary file and its listing.
void forgetTemporary(const std::string& temporary, bool remove) {
    PendingSaves& saves = pendingSaves();
    std::lock_guard hold(saves.lock);
    if (remove) ::unlink(temporary.c_str());
    std::erase(saves.names, temporary);
}

// The same through a temporary file named from the start, listed for
// abandonSaves until it is renamed or removed.
Status writeNamedFile(const std::string& folder, mode_t mode, ByteView bytes, std::string& temporary) {
    PendingSaves& saves = pendingSaves();
    int fd = -1;
    {
        std::lock_guard hold(saves.lock);
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporary = temporaryName(folder);
            fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) return Status::failure(systemError("cannot create a temporary file in the destination folder"));
        saves.names.push_back(temporary);
    }
    FileDescriptor file(fd);
    auto fail = [&](const char* what) {
        Status failed = Status::failure(systemError(what));
        forgetTemporary(temporary, true);
        return failed;
    };
    if (::fchmod(file.get(), mode) != 0) return fail("cannot set permissions");
    if (!writeAll(file.get(), bytes)) return fail("cannot write");
    if (::fsync(file.get()) != 0) return fail("cannot flush");
    if (!file.close()) return fail("cannot write");
    return {};
}

}  // namespace

BoundedRead readRegularFileInto(const std::string& path, std::uint64_t maxBytes, ReadDestination& into) {
    auto fail = [](std::string why) { return BoundedRead::failure(std::move(why), 0); };
    // O_NONBLOCK keeps the open of a FIFO with no writer from hanging; it is
    // refused right after, as anything but a regular file is, before a byte
    // is read.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return fail(systemError("cannot open"));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return fail(systemError("cannot examine"));
    if (S_ISDIR(info.st_mode)) return fail("is a folder, not a picture");
    if (!S_ISREG(info.st_mode)) return fail("is not a regular file");
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxBytes) return fail(tooLarge(maxBytes));
    return readStatedSize(static_cast<std::uint64_t>(info.st_size), maxBytes, into,
                          [&file](std::span<std::uint8_t> room) {
                              for (;;) {
                                  const ssize_t n = ::read(file.get(), room.data(), room.size());
                                  if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                                  if (n < 0) return ReadStep::failure(systemError("cannot read"));
                                  return ReadStep{static_cast<std::size_t>(n), {}};
                              }
                          });
}

struct PreparedFile::Pending {
    std::string temporary, target, folder;
};

void PreparedFile::Abandon::operator()(Pending* pending) const {
    forgetTemporary(pending->temporary, true);
    delete pending;
}

Status PreparedFile::place() {
    if (!pending_) return Status::failure("has nothing to put in place");
    const std::unique_ptr<Pending> pending(pending_.release());
    Status renamed;
    {
        std::lock_guard hold(pendingSaves().lock);
        if (::rename(pending->temporary.c_str(), pending->target.c_str()) != 0) {
            renamed = Status::failure(systemError("cannot rename into place"));
            ::unlink(pending->temporary.c_str());
        }
        std::erase(pendingSaves().names, pending->temporary);
    }
    if (!renamed.ok()) return renamed;
    // The rename itself reaches the disk with the folder's own entry. The
    // new file is in place by now whatever this gives.
    FileDescriptor dir(::open(pending->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return {};
}

Result<PreparedFile> prepareFile(const std::string& path, ByteView bytes, AtALink links) {
    using Prepared = Result<PreparedFile>;
    if (path.empty()) return Prepared::failure("has no name");
    std::string target = path;
    if (links == AtALink::WriteThrough) {
        Result<std::string> resolved = resolveOutputLinks(path);
        if (!resolved.ok()) return Prepared::failure(std::move(resolved.error));
        target = std::move(resolved.value);
    } else if (struct stat entry {}; ::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
        return Prepared::failure("is a symbolic link; not followed");
    }

    struct stat existing {};
    mode_t mode = creationMode();
    if (::stat(target.c_str(), &existing) == 0) {
        // A folder, a device or a file the user may not write is not ours to
        // replace, though the folder it is in would let us.
        if (S_ISDIR(existing.st_mode)) return Prepared::failure("is a folder");
        if (!S_ISREG(existing.st_mode)) return Prepared::failure("is not a regular file");
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return Prepared::failure(systemError("cannot be replaced"));
        mode = existing.st_mode & 07777;
    }

    auto pending = std::make_unique<PreparedFile::Pending>();
    pending->folder = folderOf(target);
    pending->target = std::move(target);
    const UnnamedSave unnamed = writeUnnamedFile(pending->folder, mode, bytes, pending->temporary);
    if (!unnamed.ok()) return Prepared::failure(unnamed.error);
    if (unnamed.value == Unnamed::Unsupported) {
        if (Status named = writeNamedFile(pending->folder, mode, bytes, pending->temporary); !named.ok())
            return Prepared::failure(std::move(named.error));
    }
    Prepared prepared;
    prepared.value.pending_.reset(pending.release());
    return prepared;
}

BoundedRead readStandardInputInto(std::uint64_t maxBytes, ReadDestination& into) {
    struct stat info {};
    std::uint64_t expected = 0;
    if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        // A file given as standard input is read from where it stands.
        const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        expected = static_cast<std::uint64_t>(info.st_size) - (at > 0 && at <= info.st_size ? at : 0);
        if (expected > maxBytes) return BoundedRead::failure(tooLarge(maxBytes), 0);
    }
    return readStatedSize(expected, maxBytes, into, [](std::span<std::uint8_t> room) {
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, room.data(), room.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) {
                awaitInput(STDIN_FILENO);
                continue;
            }
            if (n < 0) return ReadStep::failure(systemError("cannot read"));
            return ReadStep{static_cast<std::size_t>(n), {}};
        }
    });
}

Status writeStandardOutput(ByteView bytes) {
    if (!writeAll(STDOUT_FILENO, bytes)) return Status::failure(systemError("cannot write to standard output"));
    return {};
}

void abandonSaves() {
    PendingSaves& saves = pendingSaves();
    saves.lock.lock();  // held for good: no save names another file
    for (const std::string& name : saves.names) ::unlink(name.c_str());
    saves.names.clear();
}

namespace {

std::optional<FileId> identityOf(const struct stat& info) {
    return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

std::optional<FileId> identifyFile(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
    return identityOf(info);
}

std::optional<FileId> identifyStandardInput() {
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return identityOf(info);
}

bool onKernelFileSystem(const std::string& path) {
    constexpr long kProc = 0x9fa0, kSysfs = 0x62656572, kDebugfs = 0x64626720, kTracefs = 0x74726163;
    struct statfs system {};
    if (::statfs(path.c_str(), &system) != 0) return false;
    const long type = static_cast<long>(system.f_type);
    return type == kProc || type == kSysfs || type == kDebugfs || type == kTracefs;
}

}  // namespace yz
