#include "ui/controls/file_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace yz::ui {

namespace {

// Icons and type names from the name and the kind of entry alone. Qt's own
// provider looks into a file whose name does not tell its type, and does so
// on the user-interface thread too: in /proc, reading kmsg blocks until the
// kernel logs something, and the program with it.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot()) return icon(Drive);
        if (info.isDir()) return icon(Folder);
        if (!info.isFile()) return icon(File);
        const QMimeType mime = mimeOf(info);
        const QIcon fallback = icon(File);
        if (mime.isDefault()) return fallback;
        return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), fallback));
    }

    QString type(const QFileInfo& info) const override {
        if (info.isRoot()) return QCoreApplication::translate("QAbstractFileIconProvider", "Drive");
        if (info.isDir()) return QCoreApplication::translate("QAbstractFileIconProvider", "Folder");
        if (info.isFile()) {
            const QMimeType mime = mimeOf(info);
            return mime.comment().isEmpty() ? mime.name() : mime.comment();
        }
        if (info.isSymLink()) return QCoreApplication::translate("QAbstractFileIconProvider", "Shortcut");
        return QCoreApplication::translate("QAbstractFileIconProvider", "Unknown");
    }

private:
    QMimeType mimeOf(const QFileInfo& info) const {
        return mimeDatabase_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
    QMimeDatabase mimeDatabase_;
};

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

bool FileDialog::show(QWidget* parent, const QString& offered) {
    // Declared first, so that it outlives the dialog's model and the thread
    // that gathers file information for it.
    NameOnlyIconProvider iconProvider;
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    dialog.setIconProvider(&iconProvider);
    // The descriptions already name their patterns; Qt would repeat them.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (kind_ == Kind::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    }
    const QStringList filters = qtNameFilters(filter_);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);

    auto applySuffix = [&dialog, this](const QString& qtFilter) {
        dialog.setDefaultSuffix(defaultExtension_.isEmpty() ? QString() : extensionOfPattern(firstPatternOf(qtFilter)));
    };
    applySuffix(filters.value(0));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, applySuffix);

    const QString proposed = offered.isEmpty() ? fileName_ : offered;
    if (proposed.isEmpty())
        dialog.setDirectory(initialFolder());
    else if (QFileInfo(proposed).isDir())
        dialog.setDirectory(proposed);
    else
        dialog.selectFile(proposed);

    if (dialog.exec() != QDialog::Accepted) return false;
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty()) return false;
    fileName_ = chosen;
    chosenIn_ = kind_;
    return true;
}

}  // namespace yz::ui
