#include "ui/controls/files.h"

#include <sys/vfs.h>

#include <QFile>

#include "app/file_io.h"

namespace yz::ui {

namespace {

// File names in the encoding the system uses for them, as Qt itself opens
// files.
std::string localName(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The kernel's own file systems: their files claim to be regular and empty,
// and some of them never end (/proc/kmsg hands out the kernel's messages as
// they come), so reading one whole would never finish.
bool onKernelFileSystem(const std::string& path) {
    constexpr long kProc = 0x9fa0, kSysfs = 0x62656572, kDebugfs = 0x64626720, kTracefs = 0x74726163;
    struct statfs system {};
    if (::statfs(path.c_str(), &system) != 0) return false;
    const long type = static_cast<long>(system.f_type);
    return type == kProc || type == kSysfs || type == kDebugfs || type == kTracefs;
}

}  // namespace

ByteBuffer readWholeFile(const QString& path) {
    if (path.isEmpty()) return {};
    const std::string name = localName(path);
    if (onKernelFileSystem(name)) return {};
    return readRegularFile(name, kMaxFileBytes).value;
}

bool writeWholeFile(const QString& path, ByteView bytes) {
    if (path.isEmpty()) return false;
    return writeFileAtomically(localName(path), bytes).ok();
}

}  // namespace yz::ui
