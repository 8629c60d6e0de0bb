// Writing files where POSIX permissions and links apply: a replaced file
// keeps its permissions, a new one gets those of any new file, a link is
// written through, and a file the user may not write is not replaced.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "files/file_io.h"
#include "support/run_converter.h"

namespace yz {
namespace {

namespace fs = std::filesystem;
using test::bytesOf;
using test::writeBytes;

class FileIoPosix : public test::InTemporaryFolder {
protected:
    static mode_t modeOf(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }
};

// Without root's powers for as long as it lives, so that permissions count.
class AsOrdinaryUser {
public:
    AsOrdinaryUser() : switched_(::geteuid() == 0 && ::seteuid(65534) == 0) {}
    ~AsOrdinaryUser() {
        if (switched_ && ::seteuid(0) != 0) std::abort();
    }

private:
    bool switched_;
};

TEST_F(FileIoPosix, WriteReplacesAFileKeepingItsPermissionsAndLeavesNoTemporaryBehind) {
    const fs::path target = dir_ / "icon.ico";
    writeBytes(target, ByteBuffer(5000, 0xAB));
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const ByteBuffer icon{1, 2, 3};
    ASSERT_EQ(writeFileAtomically(target.string(), icon).error, "");
    EXPECT_EQ(bytesOf(target), icon);
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(entries(dir_), 1u);
}

TEST_F(FileIoPosix, WriteGivesANewFileThePermissionsOfAnyNewFile) {
    // Readable by others as any new file is, not the temporary's owner-only mode.
    const fs::path target = dir_ / "new.ico";
    ASSERT_EQ(writeFileAtomically(target.string(), ByteBuffer{7}).error, "");
    EXPECT_EQ(bytesOf(target), ByteBuffer{7});
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(target), 0666u & ~mask);
    EXPECT_EQ(entries(dir_), 1u);
}

TEST_F(FileIoPosix, WriteThroughALinkReplacesTheFileItPointsTo) {
    fs::create_directory(dir_ / "icons");
    const fs::path real = dir_ / "icons" / "real.ico";
    writeBytes(real, ByteBuffer(10, 0x22));
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    const fs::path link = dir_ / "link.ico";
    fs::create_symlink(fs::path("icons") / "real.ico", link);

    const ByteBuffer icon{4, 5, 6};
    ASSERT_EQ(writeFileAtomically(link.string(), icon).error, "");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(bytesOf(real), icon);
    EXPECT_EQ(modeOf(real), 0600u);
    EXPECT_EQ(entries(dir_), 2u);
    EXPECT_EQ(entries(dir_ / "icons"), 1u);
}

TEST_F(FileIoPosix, WriteRefusesAFileTheUserMayNotWriteThoughTheFolderAllowsIt) {
    // Anyone may write in the folder, so only the file's own permissions
    // stand between the write and a rename over it.
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    const fs::path target = dir_ / "locked.ico";
    const ByteBuffer old(20, 0x33);
    writeBytes(target, old);
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    std::string error;
    {
        AsOrdinaryUser asUser;
        error = writeFileAtomically(target.string(), ByteBuffer{1}).error;
    }
    EXPECT_NE(error, "");
    EXPECT_EQ(bytesOf(target), old);
    EXPECT_EQ(modeOf(target), 0444u);
    EXPECT_EQ(entries(dir_), 1u);
}

TEST_F(FileIoPosix, WriteInAFolderTheUserMayNotWriteChangesNothing) {
    const fs::path locked = dir_ / "locked";
    fs::create_directory(locked);
    const ByteBuffer old(9662, 0x22);
    writeBytes(locked / "old.ico", old);
    ASSERT_EQ(::chmod((locked / "old.ico").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    Status replaced, created;
    {
        AsOrdinaryUser asUser;
        replaced = writeFileAtomically((locked / "old.ico").string(), ByteBuffer(1150, 0x11));
        created = writeFileAtomically((locked / "new.ico").string(), ByteBuffer(1150, 0x11));
    }
    EXPECT_NE(replaced.error, "");
    EXPECT_NE(created.error, "");
    EXPECT_EQ(bytesOf(locked / "old.ico"), old);
    EXPECT_EQ(entries(locked), 1u);
    ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
}

// Files no picture reader may wait on: a FIFO with no writer would block an
// ordinary open for ever, and the kernel's own files claim to be regular and
// empty while some never end (/proc/kmsg hands out messages as they come).
// Each is refused at once; a read that blocks ends the test by its alarm.
struct SpecialCase {
    const char* name;
    const char* path;  // "" for the FIFO the test makes
    const char* refusal;
};

void PrintTo(const SpecialCase& c, std::ostream* out) { *out << c.name; }

class SpecialFiles : public FileIoPosix, public testing::WithParamInterface<SpecialCase> {};

TEST_P(SpecialFiles, AreRefusedAsPicturesWithoutWaiting) {
    const SpecialCase& c = GetParam();
    std::string path = c.path;
    if (path.empty()) {
        path = (dir_ / "pipe.jpg").string();
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else if (!fs::exists(path)) {
        GTEST_SKIP() << "no " << path << " here";
    }
    ::alarm(10);
    const FileContent read = readPictureFile(path, std::uint64_t{1} << 20);
    ::alarm(0);
    EXPECT_NE(read.error.find(c.refusal), std::string::npos) << read.error;
    EXPECT_TRUE(read.value.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpecialFiles,
    testing::Values(SpecialCase{"Fifo", "", "is not a regular file"},
                    SpecialCase{"KernelMessages", "/proc/kmsg", "kernel"},
                    SpecialCase{"ProcessStatus", "/proc/self/status", "kernel"},
                    SpecialCase{"SysfsCounter", "/sys/kernel/uevent_seqnum", "kernel"}),
    [](const auto& info) { return std::string(info.param.name); });

// A link planted in a shared folder (sticky, writable by all) must not make
// a save replace a file its owner never meant to give up: such a link is
// followed only when its owner is the user saving or the folder's owner, as
// the kernel's protected-links rule has it. Elsewhere links are followed.
struct LinkCase {
    const char* name;
    mode_t folderMode;
    uid_t linkOwner;
    bool followed;
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

constexpr uid_t kUser = 65534, kFolderOwner = 65533, kThird = 65532;

class FileIoLinks : public FileIoPosix, public testing::WithParamInterface<LinkCase> {};

TEST_P(FileIoLinks, AreFollowedOnlyAsTheKernelWould) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to other users";
    const LinkCase& c = GetParam();
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    fs::create_directory(dir_ / "victim");
    const fs::path own = dir_ / "victim" / "own.ico";
    const ByteBuffer old(30, 0x44);
    writeBytes(own, old);
    ASSERT_EQ(::chown((dir_ / "victim").c_str(), kUser, kUser), 0);
    ASSERT_EQ(::chown(own.c_str(), kUser, kUser), 0);
    fs::create_directory(dir_ / "shared");
    ASSERT_EQ(::chown((dir_ / "shared").c_str(), kFolderOwner, kFolderOwner), 0);
    ASSERT_EQ(::chmod((dir_ / "shared").c_str(), c.folderMode), 0);
    const fs::path link = dir_ / "shared" / "planted.ico";
    fs::create_symlink(own, link);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

    // The user saving is an ordinary one, in a process of its own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(kUser) != 0 || ::setuid(kUser) != 0) ::_exit(3);
        const Status saved = writeFileAtomically(link.string(), ByteBuffer{1, 2, 3});
        if (!saved.ok() && saved.error.find("link") == std::string::npos) ::_exit(4);
        ::_exit(saved.ok() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.followed ? 0 : 1) << "4: refused without naming the link";
    EXPECT_EQ(bytesOf(own), (c.followed ? ByteBuffer{1, 2, 3} : old));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(entries(dir_ / "shared"), 1u);
    EXPECT_EQ(entries(dir_ / "victim"), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileIoLinks,
    testing::Values(LinkCase{"SharedFolderThirdUsersLinkRefused", 01777, kThird, false},
                    LinkCase{"SharedFolderOwnLinkFollowed", 01777, kUser, true},
                    LinkCase{"SharedFolderFolderOwnersLinkFollowed", 01777, kFolderOwner, true},
                    LinkCase{"WritableByAllButNotStickyFollowed", 0777, kThird, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yz
