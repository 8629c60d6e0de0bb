#pragma once

// One open/save dialog object whose settings stay on it between uses, as the
// main window shares it between opening a picture and saving the icon.
//
//   setKind(Open | Save)
//   setFilter("description|patterns[|description|patterns...]"), patterns
//       separated by ";" (e.g. "图片文件（*.ico）|*.ico"); the user sees
//       exactly the descriptions.
//   setDefaultExtension(text)  any non-empty text turns completion on: a name
//       typed without an extension gets the extension of the selected
//       filter's first pattern. Empty turns it off.
//   fileName()   the full path chosen last (empty at first); it is offered
//       as the initial name whenever either kind of dialog opens.
//   chosenIn()   the kind of dialog fileName() was chosen in.
//   show(parent[, offered]) runs the dialog modally; true when the user
//       confirmed a non-empty name, which then replaces fileName(). A cancel
//       changes nothing. A non-empty offered path is proposed instead of
//       fileName() this once (a folder: that folder with no name).
//
// Until a name has been chosen the dialog starts in the user's pictures
// folder, or the home folder when there is none: never in the program's
// own current folder, which is where its binaries are.
//
// An open dialog accepts only an existing file; a save dialog asks before
// replacing an existing file. There is no read-only box. The dialog is Qt's
// own (never the desktop's), so it looks the same everywhere and tests can
// drive it: it is the application's active modal widget while shown. It
// speaks as a Chinese Windows does: types "文件夹", "JPG 文件"; sizes in KB;
// dates as 2026/12/12 15:57. The name box offers no completion list.
// Browsing never reads a file: special files (FIFOs, devices, /proc) are
// listed by name, since reading some of them blocks for ever.
//
// One Qt dialog serves every use of the object, made at the first show()
// or ahead of it by prepare(), which a window calls once it is on screen
// so that the first click on its button finds the dialog ready.

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace yz::ui {

class FileDialog {
public:
    enum class Kind { Open, Save };

    FileDialog();
    ~FileDialog();
    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;

    void setKind(Kind kind) { kind_ = kind; }
    Kind kind() const { return kind_; }
    void setFilter(const QString& filter) { filter_ = filter; }
    QString filter() const { return filter_; }
    void setDefaultExtension(const QString& extension) { defaultExtension_ = extension; }
    QString defaultExtension() const { return defaultExtension_; }
    void setFileName(const QString& path) { fileName_ = path; }
    QString fileName() const { return fileName_; }
    Kind chosenIn() const { return chosenIn_; }

    bool show(QWidget* parent, const QString& offered = {});
    // Makes the Qt dialog now, if it is not made yet, without showing it.
    void prepare();

    // The filter in Qt's syntax, one "description (patterns)" per entry.
    static QStringList qtNameFilters(const QString& filter);

    // Where a dialog starts while no name has been chosen: the user's
    // pictures folder when it exists, else the home folder.
    static QString initialFolder();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    Kind kind_ = Kind::Open;
    Kind chosenIn_ = Kind::Open;
    QString filter_;
    QString defaultExtension_;
    QString fileName_;
};

}  // namespace yz::ui
