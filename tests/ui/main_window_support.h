#pragma once

// A fresh program for one test: the document, MainWindow created by the frame
// (creation step included) and shown.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>

#include "icon/icon_layout.h"
#include "icon/source_box.h"
#include "program/program.h"
#include "ui/ui_test_support.h"

namespace yz::test {

struct Session {
    program::Program program;

    Session() {
        program::createMainWindow(program);
        // Tests close windows freely; that must not end their event loops.
        program.mainWindow->onClosing = nullptr;
        program.mainWindow->show();
        if (!QTest::qWaitForWindowExposed(program.mainWindow.get())) qWarning("main window not exposed");
    }
    ui::MainWindow& window() { return *program.mainWindow; }
    app::IconDocument& document() { return program.document; }
};

inline QMimeData* filesData(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// A drag entering over `over` (any control of the window) and, when the
// window takes it, the drop: Qt itself carries both to the widget that
// accepts drops. Returns whether the drag was taken.
inline bool dragAndDrop(QWidget* over, const QMimeData& data) {
    const QPoint at = over->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(over, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(over, &drop);
    return drop.isAccepted();
}

// Answers the next file dialog by choosing path, or by cancelling when path
// is empty; records the name the dialog offered at first.
inline std::shared_ptr<QString> answerFileDialog(const QString& path) {
    auto offered = std::make_shared<QString>();
    whenModal<QFileDialog>([offered, path](QFileDialog* dialog) {
        *offered = dialog->selectedFiles().value(0);
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        chooseInDialog(dialog, path);
    });
    return offered;
}

// Whether the editor's enlarged picture shows the document's edited pixels
// as crisp cells of the grid the mouse addresses: every client pixel in
// the colour of the icon pixel whose cell holds it, over the button face.
inline bool showsEditedPixels(editor::EditorWindow& w) {
    const app::IconDocument& d = w.document();
    // Inside the border, which lies over the cells' outermost pixels: the
    // grid counts from the box's outer corner.
    const QRect client = w.enlargedPicture->clientRect();
    const QImage shown = grabExactly(w.enlargedPicture, client);
    const int n = d.editedSize();
    const int cell = 240 / n;
    const ByteBuffer& pixels = d.editedPixels();
    if (pixels.size() != 4u * n * n) return false;
    const imaging::Rgb face = icon::kButtonFace;
    for (int y = 0; y < client.height(); ++y)
        for (int x = 0; x < client.width(); ++x) {
            const int column = (x + client.left()) / cell, row = (y + client.top()) / cell;
            const std::uint8_t* p = pixels.data() + icon::pixelOffset(n, column, row);
            const QRgb expected = p[3] == 255 ? qRgb(p[2], p[1], p[0])
                                  : p[3] == 0 ? qRgb(face.r, face.g, face.b)
                                              : shown.pixel(x, y);  // only 0 and 255 are made
            if (shown.pixel(x, y) != expected) {
                qWarning("enlarged picture at %d,%d is %08x, not %08x", x, y, shown.pixel(x, y), expected);
                return false;
            }
        }
    return true;
}

}  // namespace yz::test
