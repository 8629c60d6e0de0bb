// "保存": the icon 图片框2 holds, written to the file the user names.

#include <QDir>
#include <QFileInfo>

#include "ui/controls/files.h"
#include "ui/controls/message_box.h"
#include "ui/main/main_window.h"

namespace yz::ui {

namespace {

// What the save dialog proposes: the name last chosen in either dialog, as
// the shared dialog always has, except that a picture chosen in the open
// dialog is never proposed itself, or one "Yes" to the replace question
// would overwrite the photo with icon bytes: its name with the extension
// .ico in its folder is, or only its folder when the picture is that icon.
QString proposedIconName(const FileDialog& dialog) {
    const QString last = dialog.fileName();
    if (last.isEmpty() || dialog.chosenIn() != FileDialog::Kind::Open) return {};
    const QFileInfo picture(last);
    const QString icon = picture.dir().filePath(picture.completeBaseName() + QStringLiteral(".ico"));
    if (QFileInfo(icon).absoluteFilePath() == picture.absoluteFilePath()) return picture.absolutePath();
    return icon;
}

}  // namespace

void MainWindow::saveIcon() {
    if (图片框2->picture().empty()) return;
    通用对话框1.setKind(FileDialog::Kind::Save);
    通用对话框1.setDefaultExtension(QStringLiteral("图片文件（*.ico）|*.ico"));
    通用对话框1.setFilter(QStringLiteral("图片文件（*.ico）|*.ico"));
    if (!通用对话框1.show(this, proposedIconName(通用对话框1))) return;
    // Read again: the editor's hand-back may have changed the picture while
    // the dialog was open.
    const ByteBuffer icon = 图片框2->picture();
    // Written beside the target and renamed over it when complete, so a
    // failed save leaves the old file as it was.
    if (!writeWholeFile(通用对话框1.fileName(), icon))
        showMessage(QStringLiteral("保存失败，请检查保存位置是否可以写入"));
}

}  // namespace yz::ui
