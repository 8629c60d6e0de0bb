#include "program/program.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <functional>

#include "imaging/decoders.h"
#include "imaging/picture.h"
#include "program/early_start.h"
#include "program/hand_back.h"
#include "ui/controls/look.h"

namespace yz::program {

namespace {

// One of the icon's files, read by the program's own ICO decoder: Qt's
// reader would first look through all of Qt's image format plugins and load
// one, which the start-up would wait for.
QPixmap iconPixmap(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    struct IntoImage : imaging::RowSink {
        QImage image;
        void begin(int width, int height) override { image = QImage(width, height, QImage::Format_ARGB32); }
        void row(int y, std::span<const imaging::Rgba> pixels) override {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (std::size_t x = 0; x < pixels.size(); ++x)
                line[x] = qRgba(pixels[x].r, pixels[x].g, pixels[x].b, pixels[x].a);
        }
    } sink;
    const ByteView view(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    if (!imaging::decodeIco(view, sink).ok() || sink.image.isNull()) return {};
    return QPixmap::fromImage(sink.image);
}

// Runs then() from the event loop once window has first been painted.
void afterFirstPaint(QWidget* window, std::function<void()> then) {
    struct Watch : QObject {
        QWidget* window = nullptr;
        std::function<void()> then;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (watched == window && event->type() == QEvent::Paint) {
                window->removeEventFilter(this);
                QTimer::singleShot(0, qApp, then);
                deleteLater();
            }
            return false;
        }
    };
    auto* watch = new Watch;
    watch->window = window;
    watch->then = std::move(then);
    window->installEventFilter(watch);
}

}  // namespace

void initMainWindow(Program& program) {
    program.mainWindow->dropTarget->registerOnWindow();
    program.mainWindow->dropTarget->setAcceptFiles(true);
}

void createMainWindow(Program& program) {
    // Pictures decode on a worker, so that the windows keep answering; the
    // drawing comes back through the event loop.
    program.document.decodeInBackground([](std::function<void()> collect) {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(collect), Qt::QueuedConnection);
    });
    program.mainWindow = std::make_unique<ui::MainWindow>(program.document);
    program.mainWindow->onClosing = [] { quitApplication(); };
    attachEditor(program);
    initMainWindow(program);
}

void quitApplication() { QCoreApplication::exit(0); }

QIcon applicationIcon() {
    // Each size as drawn, so that a title bar and a task switcher each take
    // the one nearest what they show instead of a scaled copy.
    QIcon icon;
    for (const QFileInfo& file : QDir(QStringLiteral(":/app-icon")).entryInfoList(QDir::Files)) {
        const QPixmap size = iconPixmap(file.filePath());
        if (!size.isNull()) icon.addPixmap(size);
    }
    return icon;
}

int runProgram(Program& program) {
    createMainWindow(program);
    program.mainWindow->centreOnScreen();
    // Seven sizes of icon, read and handed to the window system (a third of
    // a megabyte), would hold up the first sight of the window; the title
    // bar shows the icon a moment later instead.
    // The file dialog is made then too, so that the first click on "更换图片"
    // shows a dialog that is ready instead of building one.
    afterFirstPaint(program.mainWindow.get(), [&program] {
        QApplication::setWindowIcon(applicationIcon());
        program.mainWindow->fileDialog.prepare();
    });
    program.mainWindow->show();
    const int code = QApplication::exec();
    // A worker still decoding must not reach for the application object,
    // which goes before the document does.
    program.document.stopPosting();
    // Windows still open go with the program; none of their handlers runs.
    program.mainWindow->onClosing = nullptr;
    program.mainWindow.reset();
    qDeleteAll(QApplication::topLevelWidgets());
    // Then the picture under way, whose thread is joined, and the document
    // last, as the program goes out of scope.
    program.document.stopDecoding();
    return code;
}

void prepareApplication(QApplication& app) {
    ui::setUpApplication(app);
    // Ties the windows to the desktop entry where the window system goes by
    // it (Wayland) rather than by the executable's name.
    QGuiApplication::setDesktopFileName(QStringLiteral(YZICON_APP_ID));
    QDir::setCurrent(QCoreApplication::applicationDirPath());
}

int startApplication(int argc, char** argv) {
    // Only the program's own name reaches Qt: no argument is read.
    int qtArgc = argc > 0 ? 1 : 0;
    EarlyStart early;
    QApplication app(qtArgc, argv);
    early.finish();
    prepareApplication(app);

    // After the application object, so that it goes first.
    Program program;
    return runProgram(program);
}

}  // namespace yz::program
