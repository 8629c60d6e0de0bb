#pragma once

// Shared by the widget tests: the application set up as the program sets it
// up, Qt warnings turned into failures, small BMP fixtures, and a way to
// answer modal message boxes and dialogs for real from a timer.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include "ui/controls/message_box.h"
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "base/byte_buffer.h"
#include "imaging/render.h"
#include "support/bmp_picture.h"
#include "ui/controls/look.h"

namespace yz::test {

// Every test function fails on any Qt warning except the offscreen
// platform's notes about window features it does not have.
inline void failOnUnexpectedWarnings() {
    QTest::failOnWarning(QRegularExpression(QStringLiteral(
        "^(?!This plugin does not support|QFont::setPixelSize|propagateSizeHints).*")));
}

inline imaging::Rgb rgbOf(QRgb c) {
    return {static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
            static_cast<std::uint8_t>(qBlue(c))};
}

// The pictures of support/bmp_picture.h in Qt's colours.
inline ByteBuffer makeBmp(int width, int height, const std::function<QRgb(int, int)>& colour) {
    const std::function<imaging::Rgb(int, int)> rgb = [&colour](int x, int y) { return rgbOf(colour(x, y)); };
    return makeBmp(width, height, rgb);
}
inline ByteBuffer framedPicture(int size, QRgb background, QRgb block) {
    return framedBmp(size, rgbOf(background), rgbOf(block));
}

inline bool writeFile(const QString& path, const ByteBuffer& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
           static_cast<qint64>(bytes.size());
}

inline ByteBuffer readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = file.readAll();
    return ByteBuffer(all.begin(), all.end());
}

// The widget as displayed, one image pixel per widget pixel.
inline QImage grabExactly(QWidget* widget, const QRect& area) {
    QImage image(area.size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    image.fill(Qt::magenta);
    widget->render(&image, QPoint(), QRegion(area));
    return image;
}

inline QImage toQImage(const imaging::RgbImage& rgb) {
    return QImage(rgb.rgb.data(), rgb.width, rgb.height, rgb.width * 3, QImage::Format_RGB888)
        .convertToFormat(QImage::Format_RGB32);
}

// Modal widgets already handed to an answer: each showing is answered
// once, even while it is still closing. A dialog shown again (the program
// keeps its file dialog) is a new showing once it has been hidden.
inline std::vector<QPointer<QWidget>>& answeredModals() {
    static std::vector<QPointer<QWidget>> answered;
    return answered;
}

inline void markAnswered(QWidget* widget) {
    struct ForgetOnHide : QObject {
        QPointer<QWidget> widget;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (watched == widget && event->type() == QEvent::Hide) {
                auto& answered = answeredModals();
                answered.erase(std::remove(answered.begin(), answered.end(), widget), answered.end());
                deleteLater();
            }
            return false;
        }
    };
    answeredModals().emplace_back(widget);
    auto* forget = new ForgetOnHide;
    forget->setParent(widget);
    forget->widget = widget;
    widget->installEventFilter(forget);
}

// Waits, from the event loop, for the application's active modal widget to
// be a T not answered yet (and, with wanted, one it accepts), then hands it
// to answer. Several may wait at the same time (a save dialog, then its
// overwrite question; two messages in a row). Gives up after timeoutMs.
template <class T>
void whenModal(std::function<void(T*)> answer, int timeoutMs = 10000, std::function<bool(T*)> wanted = {}) {
    auto* timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("yzModalWaiter"));
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, answer, timeoutMs, wanted] {
        auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
        auto& answered = answeredModals();
        if (widget && (!wanted || wanted(widget)) &&
            std::find(answered.begin(), answered.end(), QPointer<QWidget>(widget)) == answered.end()) {
            markAnswered(widget);
            timer->stop();
            timer->deleteLater();
            answer(widget);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

// Drops every waiter still waiting, so none outlives its test function.
inline void stopWaiting() {
    for (QTimer* timer : qApp->findChildren<QTimer*>(QStringLiteral("yzModalWaiter"), Qt::FindDirectChildrenOnly))
        delete timer;
}

// Chooses path (absolute, or relative to the dialog's folder) in a file
// dialog and presses its accept button. The dialog preselects the file
// chosen last; a user's typing in the focused name box drops that
// selection, but offscreen the box has no focus, and the dialog would
// return the old file. selectFile drops it, and fills the box when it has
// no focus; the name is typed as well for when it has.
inline void chooseInDialog(QFileDialog* dialog, const QString& path) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (edit == nullptr) {
        QTest::qFail("file dialog without its name box", __FILE__, __LINE__);
        dialog->reject();
        return;
    }
    dialog->selectFile(path);
    edit->setText(path);
    static_cast<QDialog*>(dialog)->accept();
}

// What a message box showed.
struct SeenMessage {
    QString text;
    QString title;
    bool plain = false;  // no icon, OK only, no owner, application modal
    bool captionFits = false;  // wide enough for its caption's title bar
};

// Answers the next count message boxes with OK, recording each.
inline std::shared_ptr<std::vector<SeenMessage>> pressOkOnMessages(int count = 1) {
    auto seen = std::make_shared<std::vector<SeenMessage>>();
    for (int i = 0; i < count; ++i) {
        whenModal<QMessageBox>([seen](QMessageBox* box) {
            const auto buttons = box->buttons();
            const bool okOnly = buttons.size() == 1 && box->standardButton(buttons.front()) == QMessageBox::Ok;
            seen->push_back({box->text(), box->windowTitle(),
                             okOnly && box->icon() == QMessageBox::NoIcon && box->parentWidget() == nullptr &&
                                 box->windowModality() == Qt::ApplicationModal,
                             box->width() >= ui::captionRoom(box->windowTitle(), box->font())});
            if (okOnly)
                buttons.front()->click();
            else
                box->reject();
        });
    }
    return seen;
}

}  // namespace yz::test

// main() for a widget test: the application as the program sets it up.
#define YZ_UI_TEST_MAIN(TestClass)                     \
    int main(int argc, char** argv) {                  \
        QApplication app(argc, argv);                  \
        yz::ui::setUpApplication(app);                 \
        TestClass test;                                \
        return QTest::qExec(&test, argc, argv);        \
    }
