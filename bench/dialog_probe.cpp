// Probe for bench/dialogs: how long the program's open and save dialogs take
// from the click on their button to their first pixels.
//
//   dialog_probe ROUNDS PICTURE
//
// Starts the program as main.cpp does and, once its window has first been
// painted, clicks "更换图片" ROUNDS times, cancelling each open dialog as
// soon as it has painted; takes PICTURE in through one more open dialog,
// clicks "生成", then clicks "保存" ROUNDS times in the same way. Each timed
// round prints "open N MS" or "save N MS" (N from 1; the first is the
// dialog's first showing in the run), with the time from the click to the
// moment the dialog's first paint has been flushed to the window system.
// Then it closes the program.
//
// The buttons are found by their layout names and clicked as the mouse
// does, so the probe goes through whatever their handlers do.

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "program/early_start.h"
#include "program/program.h"

namespace {

using Clock = std::chrono::steady_clock;

QWidget* mainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("MainWindow")) return widget;
    return nullptr;
}

QAbstractButton* button(const char* name) {
    QWidget* window = mainWindow();
    return window != nullptr ? window->findChild<QAbstractButton*>(QString::fromUtf8(name)) : nullptr;
}

// Calls the next step once the first paint of the next file dialog has been
// flushed: the paint runs inside the backing store's sync, whose flush
// follows before the event loop takes the next posted call.
class DialogWatch : public QObject {
public:
    std::function<void(QFileDialog*)> onPainted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && onPainted)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
                auto then = std::move(onPainted);
                onPainted = nullptr;
                QTimer::singleShot(0, dialog, [dialog, then] { then(dialog); });
            }
        return false;
    }
};

class Driver {
public:
    Driver(int rounds, QString picture) : rounds_(rounds), picture_(std::move(picture)) {
        qApp->installEventFilter(&watch_);
    }

    void start() { openRound(1); }

private:
    // Clicks a button from the event loop; its handler runs the dialog's
    // own loop, inside which the watch answers the dialog. next runs once
    // the handler has returned.
    void click(const char* name, std::function<void(QFileDialog*)> answer, std::function<void()> next) {
        QAbstractButton* target = button(name);
        if (target == nullptr) {
            std::fprintf(stderr, "dialog_probe: no button %s\n", name);
            std::exit(1);
        }
        watch_.onPainted = std::move(answer);
        QTimer::singleShot(0, target, [this, target, next] {
            clicked_ = Clock::now();
            target->click();
            if (watch_.onPainted) {
                std::fprintf(stderr, "dialog_probe: %s showed no file dialog\n",
                             target->objectName().toUtf8().constData());
                std::exit(1);
            }
            QTimer::singleShot(0, qApp, next);
        });
    }

    void report(const char* kind, int round) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - clicked_).count();
        std::printf("%s %d %.2f\n", kind, round, ms);
        std::fflush(stdout);
    }

    void openRound(int round) {
        if (round > rounds_) return takePicture();
        click(
            "按钮打开",
            [this, round](QFileDialog* dialog) {
                report("open", round);
                dialog->reject();
            },
            [this, round] { openRound(round + 1); });
    }

    void takePicture() {
        click(
            "按钮打开",
            [this](QFileDialog* dialog) {
                // Typed into the name box, as selectFile() leaves a focused
                // box alone.
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(picture_);
                static_cast<QDialog*>(dialog)->accept();
            },
            [this] {
                button("按钮1")->click();
                saveRound(1);
            });
    }

    void saveRound(int round) {
        if (round > rounds_) {
            mainWindow()->close();
            return;
        }
        click(
            "按钮保存",
            [this, round](QFileDialog* dialog) {
                report("save", round);
                dialog->reject();
            },
            [this, round] { saveRound(round + 1); });
    }

    int rounds_;
    QString picture_;
    DialogWatch watch_;
    Clock::time_point clicked_;
};

// Starts the driver once the main window has first been painted.
class StartAfterFirstPaint : public QObject {
public:
    explicit StartAfterFirstPaint(Driver& driver) : driver_(driver) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!started_ && event->type() == QEvent::Paint && watched->objectName() == QStringLiteral("MainWindow")) {
            started_ = true;
            QTimer::singleShot(0, qApp, [this] { driver_.start(); });
        }
        return false;
    }

private:
    Driver& driver_;
    bool started_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dialog_probe ROUNDS PICTURE\n");
        return 2;
    }
    const int rounds = std::stoi(argv[1]);
    int qtArgc = 1;
    yz::program::EarlyStart early;
    QApplication app(qtArgc, argv);
    early.finish();
    yz::program::prepareApplication(app);
    Driver driver(rounds, QString::fromLocal8Bit(argv[2]));
    StartAfterFirstPaint starter(driver);
    app.installEventFilter(&starter);
    static yz::program::Program program;
    return yz::program::runProgram(program);
}
