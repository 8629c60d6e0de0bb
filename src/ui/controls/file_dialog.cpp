#include "ui/controls/file_dialog.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeView>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QItemSelectionModel>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QStandardPaths>

namespace yz::ui {

namespace {

// What a file that is neither a folder nor a regular file is, in the words
// Chinese desktops use for it; Windows, whose words the dialog speaks
// otherwise, has no such files. Qt's database tells these kinds from the
// file's status alone, never reading the file.
QString specialTypeName(const QMimeDatabase& mimeDatabase, const QFileInfo& info) {
    const QString kind = mimeDatabase.mimeTypeForFile(info, QMimeDatabase::MatchExtension).name();
    if (kind == QLatin1String("inode/fifo")) return QStringLiteral("管道");
    if (kind == QLatin1String("inode/socket")) return QStringLiteral("套接字");
    if (kind == QLatin1String("inode/chardevice")) return QStringLiteral("字符设备");
    if (kind == QLatin1String("inode/blockdevice")) return QStringLiteral("块设备");
    return QStringLiteral("系统文件");
}

// Icons and type names from the name and the kind of entry alone. Qt's own
// provider looks into a file whose name does not tell its type, and does so
// on the user-interface thread too: in /proc, reading kmsg blocks until the
// kernel logs something, and the program with it.
//
// Types read as a Chinese Windows shows them: "文件夹", "JPG 文件". Icons
// are looked up in the icon theme once for each kind of file and kept: a
// lookup tries every folder of the theme and of the themes it inherits,
// some thousand file names, which for a folder of forty pictures cost the
// dialog a quarter of a second each time it opened. The file system model
// asks on the user-interface thread only.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot()) return cached(QStringLiteral("/drive"), [this] { return icon(Drive); });
        if (info.isDir()) return cached(QStringLiteral("/folder"), [this] { return icon(Folder); });
        if (!info.isFile()) return cached(QStringLiteral("/file"), [this] { return icon(File); });
        const QMimeType mime = mimeDatabase_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        if (mime.isDefault()) return cached(QStringLiteral("/file"), [this] { return icon(File); });
        return cached(mime.name(), [this, &mime] {
            const QIcon fallback = icon(File);
            return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), fallback));
        });
    }

    QString type(const QFileInfo& info) const override {
        if (info.isRoot()) return QStringLiteral("本地磁盘");
        if (info.isDir()) return QStringLiteral("文件夹");
        if (info.isFile()) {
            const QString suffix = info.suffix();
            return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
        }
        if (info.isSymLink()) return QStringLiteral("快捷方式");
        return specialTypeName(mimeDatabase_, info);
    }

private:
    template <typename Make>
    QIcon cached(const QString& key, Make make) const {
        auto at = icons_.constFind(key);
        if (at == icons_.constEnd()) at = icons_.insert(key, make());
        return *at;
    }

    QMimeDatabase mimeDatabase_;
    mutable QHash<QString, QIcon> icons_;
};

// The detail view's columns as a Chinese Windows shows them: "大小" in
// whole KB rounded up (empty for folders and for files that are not
// regular, whose size means nothing), "修改日期" as 2026/12/12 15:57. Qt
// would write sizes and dates in the system's locale, which on a machine
// without one is English, and call the size "体积".
class ChineseColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            switch (section) {
            case 0: return QStringLiteral("名称");
            case 1: return QStringLiteral("大小");
            case 2: return QStringLiteral("类型");
            case 3: return QStringLiteral("修改日期");
            default: break;
            }
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && (index.column() == 1 || index.column() == 3)) {
            const auto* files = static_cast<const QFileSystemModel*>(sourceModel());
            const QModelIndex source = mapToSource(index);
            if (index.column() == 1) {
                const QFileInfo info = files->fileInfo(source);
                return info.isFile() && !info.isSymLink() ? sizeText(files->size(source)) : QString();
            }
            const QDateTime modified = files->lastModified(source);
            return modified.isValid() ? modified.toString(QStringLiteral("yyyy/M/d H:mm")) : QString();
        }
        return QIdentityProxyModel::data(index, role);
    }

    // 0 bytes is "0 KB", 1 to 1024 bytes "1 KB", 1234567 bytes "1,206 KB".
    static QString sizeText(qint64 bytes) {
        if (bytes < 0) return {};
        QLocale grouping(QLocale::Chinese, QLocale::China);
        return grouping.toString((bytes + 1023) / 1024) + QStringLiteral(" KB");
    }
};

// The widest date the column shows, with the margins of a cell around it.
int dateColumnWidth(const QFontMetrics& metrics) {
    return metrics.horizontalAdvance(QStringLiteral("8888/88/88 88:88")) + 4 * metrics.averageCharWidth();
}

// "*.ico" gives "ico"; a pattern without a plain extension gives nothing.
QString extensionOfPattern(const QString& pattern) {
    if (!pattern.startsWith(QStringLiteral("*."))) return {};
    const QString extension = pattern.mid(2);
    if (extension.isEmpty() || extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')))
        return {};
    return extension;
}

// The first pattern of a filter in Qt's syntax: "description (*.a *.b)".
QString firstPatternOf(const QString& qtFilter) {
    const qsizetype open = qtFilter.lastIndexOf(QLatin1Char('('));
    if (open < 0) return {};
    const QString inside = qtFilter.mid(open + 1).chopped(qtFilter.endsWith(QLatin1Char(')')) ? 1 : 0);
    return inside.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
}

}  // namespace

// The one Qt dialog behind the object, with what it needs; made once and
// shown again at every use, as building a file dialog's widgets, its model
// and its icons costs far more than showing it. The dialog becomes a child
// of the window it is shown over, which may delete it when it goes first.
struct FileDialog::Parts {
    // First, so that it outlives the dialog's model and the thread that
    // gathers file information for it.
    NameOnlyIconProvider iconProvider;
    QPointer<QFileDialog> dialog = new QFileDialog;
    QString defaultExtension;

    Parts() {
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setOption(QFileDialog::DontUseCustomDirectoryIcons);
        dialog->setIconProvider(&iconProvider);
        dialog->setProxyModel(new ChineseColumns(dialog));
        // Wide enough for a whole date at the view's font, as Qt's default
        // width, made for its own shorter format, cuts "2026/12/12 22:50".
        if (auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
            const QFontMetrics metrics(view->font());
            view->header()->resizeSection(3, dateColumnWidth(metrics));
        }
        // The descriptions already name their patterns; Qt would repeat them.
        dialog->setOption(QFileDialog::HideNameFilterDetails);
        // The name box would drop a completion list open by itself after a
        // folder's name, over the type list and the buttons; the list of
        // files below it shows the same names.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setCompleter(nullptr);
        QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                         [this](const QString& qtFilter) { applySuffix(qtFilter); });
    }
    ~Parts() { delete dialog.data(); }
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;

    void applySuffix(const QString& qtFilter) {
        dialog->setDefaultSuffix(defaultExtension.isEmpty() ? QString()
                                                            : extensionOfPattern(firstPatternOf(qtFilter)));
    }
};

FileDialog::FileDialog() = default;
FileDialog::~FileDialog() = default;

QStringList FileDialog::qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << pattern.trimmed();
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

QString FileDialog::initialFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
    return QDir::homePath();
}

void FileDialog::prepare() {
    if (!parts_ || parts_->dialog.isNull()) parts_ = std::make_unique<Parts>();
}

bool FileDialog::show(QWidget* parent, const QString& offered) {
    prepare();
    QFileDialog& dialog = *parts_->dialog;
    if (dialog.parentWidget() != parent) dialog.setParent(parent, dialog.windowFlags());
    if (kind_ == Kind::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    }
    const QStringList filters = qtNameFilters(filter_);
    dialog.setNameFilters(filters.isEmpty() ? QStringList{QFileDialog::tr("All Files (*)")} : filters);
    parts_->defaultExtension = defaultExtension_;
    parts_->applySuffix(filters.value(0));

    const QString proposed = offered.isEmpty() ? fileName_ : offered;
    if (proposed.isEmpty() || QFileInfo(proposed).isDir()) {
        dialog.setDirectory(proposed.isEmpty() ? initialFolder() : proposed);
        // No name: neither one left in the box nor the file chosen last,
        // which stays selected in the list of the dialog shown again and
        // would be taken (a picture, to be saved over) by a press on Return.
        if (auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView")))
            list->selectionModel()->clear();
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
    } else {
        dialog.selectFile(proposed);
    }

    if (dialog.exec() != QDialog::Accepted) return false;
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty()) return false;
    fileName_ = chosen;
    chosenIn_ = kind_;
    return true;
}

}  // namespace yz::ui
