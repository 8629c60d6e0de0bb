#include "ui/controls/files.h"

#include <QFile>

#include "files/file_io.h"

namespace yz::ui {

namespace {

// File names in the encoding the system uses for them, as Qt itself opens
// files.
std::string localName(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

ByteBuffer readWholeFile(const QString& path) {
    if (path.isEmpty()) return {};
    const std::string name = localName(path);
    if (onKernelFileSystem(name)) return {};
    return readRegularFile(name, kMaxFileBytes).value;
}

Status writeWholeFile(const QString& path, ByteView bytes) {
    return writeFileAtomically(localName(path), bytes);
}

}  // namespace yz::ui
