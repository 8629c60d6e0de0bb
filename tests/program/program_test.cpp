// The application frame: a whole run from start to Esc, the end routine,
// and the application icon.

#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <algorithm>

#include "icon/icon_layout.h"
#include "imaging/program_icon_fixture.h"
#include "ui/main_window_support.h"

using namespace yz;

class FrameTest : public QObject {
    Q_OBJECT

private slots:
    void init() { test::failOnUnexpectedWarnings(); }
    void cleanup() { test::stopWaiting(); }

    void applicationIconIsOurLayout();
    void escapeEndsTheProgramWithExitCodeZero();
};

// The icon the windows carry: every size the desktop's icon theme lists,
// each a single 32-bit image in the program's own layout (the 48 and 16 ones
// with the very header bytes of the program's icons), an all-zero mask,
// alpha only 0 or 255, a transparent corner and an opaque middle; and Qt
// reads each.
void FrameTest::applicationIconIsOurLayout() {
    const QList<int> sizes{16, 24, 32, 48, 64, 128, 256};
    for (int size : sizes) {
        const QString path = QStringLiteral(":/app-icon/yzicon-%1.ico").arg(size);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray bytes = file.readAll();
        const ByteBuffer ico(bytes.begin(), bytes.end());
        const std::size_t pixelBytes = icon::pixelBytesFor(size);
        const std::size_t maskBytes = static_cast<std::size_t>((size + 31) / 32) * 4 * size;
        QCOMPARE(ico.size(), icon::kHeaderLength + pixelBytes + maskBytes);
        if (size == 48 || size == 16) {
            QCOMPARE(ByteBuffer(ico.begin(), ico.begin() + icon::kHeaderLength), imaging::test::programIconHeader(size));
        } else {
            QCOMPARE(int(ico[6]), size % 256);  // 0 stands for 256
            QCOMPARE(int(ico[22 + 4] | ico[22 + 5] << 8), size);
            QCOMPARE(int(ico[22 + 8] | ico[22 + 9] << 8), 2 * size);
        }
        QCOMPARE(ByteBuffer(ico.end() - maskBytes, ico.end()), ByteBuffer(maskBytes, 0));
        int transparent = 0;
        for (std::size_t i = icon::kHeaderLength + 3; i < icon::kHeaderLength + pixelBytes; i += 4) {
            QVERIFY(ico[i] == 0 || ico[i] == 255);
            transparent += ico[i] == 0;
        }
        QVERIFY(transparent > 0 && transparent < size * size);

        const QImage image = QImageReader(path).read();
        QCOMPARE(image.size(), QSize(size, size));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }

    // The windows get every one of them, not one scaled.
    QList<int> carried;
    for (const QSize& size : program::applicationIcon().availableSizes()) carried.append(size.width());
    std::sort(carried.begin(), carried.end());
    QCOMPARE(carried, sizes);
}

void FrameTest::escapeEndsTheProgramWithExitCodeZero() {
    program::Program program;
    bool pressed = false;
    QTimer::singleShot(50, [&] {
        QVERIFY(program.mainWindow != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(program.mainWindow.get()));
        QCOMPARE(program.document.tolerance(), 35);
        pressed = true;
        QTest::keyClick(program.mainWindow->generateButton, Qt::Key_Escape);
    });
    // Should Esc fail, the loop still ends, with a code that fails the test.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(3); });
    const int code = program::runProgram(program);
    QVERIFY(pressed);
    QCOMPARE(code, 0);
    QVERIFY(program.mainWindow == nullptr);
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

YZ_UI_TEST_MAIN(FrameTest)
#include "program_test.moc"
