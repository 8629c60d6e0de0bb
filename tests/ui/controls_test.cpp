// Our Qt controls on their own: what each keeps, shows and raises.

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QHeaderView>
#include <QTreeView>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "ui/controls/buttons.h"
#include "ui/controls/colour_picker.h"
#include "ui/controls/file_dialog.h"
#include "ui/controls/file_drop_target.h"
#include "ui/controls/labels.h"
#include "ui/controls/message_box.h"
#include "ui/controls/picture_box.h"
#include "ui/ui_test_support.h"

using namespace yz;
using namespace yz::ui;

namespace {

// Ends the test program when the user-interface thread stops answering: a
// timer on it counts, a thread of its own watches the count. A blocked
// thread cannot fail a test by itself, and would hang it instead.
class Watchdog {
public:
    // The timer lives on the constructing thread and ticks every 20 ms only while that thread's
    // event loop runs. The watcher wakes every 50 ms and exits the process with status 1 once the
    // count has stood still for more than limitMs. With 5000, that is about 100 checks in a row
    // without a beat.
    explicit Watchdog(int limitMs) : limitMs_(limitMs) {
        // beats_ is atomic because the timer's thread writes it and the watcher thread reads it.
        QObject::connect(&beat_, &QTimer::timeout, [this] { ++beats_; });
        beat_.start(20);
        // The lambda captures this. The destructor joins the thread before any member it reads
        // goes away.
        watcher_ = std::thread([this] {
            int last = beats_;
            auto since = std::chrono::steady_clock::now();
            // stop_ is polled only between 50 ms sleeps, so destruction can wait up to about that
            // long for the join.
            while (!stop_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                const auto now = std::chrono::steady_clock::now();
                if (beats_ != last) {
                    last = beats_;
                    since = now;
                } else if (now - since > std::chrono::milliseconds(limitMs_)) {
                    std::fprintf(stderr, "FAIL!  : the user-interface thread has not answered for %d ms\n", limitMs_);
                    // std::_Exit skips destructors and atexit handlers. A blocked user-interface
                    // thread therefore cannot hold up the exit, and the test run fails instead of
                    // hanging.
                    std::_Exit(1);
                }
            }
        });
    }
    // stop_ must be set before join, or the watcher loop would never end and join would wait for
    // ever.
    ~Watchdog() {
        stop_ = true;
        watcher_.join();
    }

private:
    // Written once before the thread starts and only read afterwards, so it needs no atomic.
    int limitMs_;
    QTimer beat_;
    // Counts timer ticks. Only changes in it matter, never its value.
    std::atomic<int> beats_{0};
    std::atomic<bool> stop_{false};
    std::thread watcher_;
};

// The names of the entries of a folder opened (for reading or otherwise)
// since the watch began; the folder's own listing is not counted.
class OpenWatch {
public:
    // The descriptor is non-blocking, so read in opened() returns -1 once the queue is empty
    // instead of waiting. Events about the folder itself carry no name, so only opens of entries
    // inside it yield names.
    explicit OpenWatch(const QString& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Reports only whether inotify_init1 succeeded.
    bool ok() const { return fd_ >= 0; }
    // Drains every queued event. Events read here are consumed, so a later call reports only opens
    // made after this one.
    QStringList opened() {
        QStringList names;
        // Aligned so the bytes can be read as inotify_event records. Each record is the header
        // followed by len bytes of name.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            // -1 means the non-blocking queue is empty, which ends the drain.
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Only events about an entry carry a name (len > 0). The name is null-padded
                // within len bytes, so it reads as a C string.
                if (event->len > 0) names << QString::fromLocal8Bit(event->name);
                // len includes the name's padding, so header plus len lands on the next record.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        // A single file usually gives both an open and an access event, so names repeat.
        names.removeDuplicates();
        return names;
    }

private:
    int fd_;
};

// HOME pointed at a folder of the test's own for the rest of a scope.
struct HomeAt {
    // Member initialisers run before the constructor body, so these hold the values from before
    // HOME is changed.
    QByteArray oldHome = qgetenv("HOME");
    QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    explicit HomeAt(const QString& home) {
        qputenv("HOME", QFile::encodeName(home));
        // With XDG_CONFIG_HOME unset, the XDG rules fall back to $HOME/.config, which now lies
        // inside the test's folder.
        qunsetenv("XDG_CONFIG_HOME");
    }
    // A previous XDG_CONFIG_HOME that was unset or empty is left unset here.
    ~HomeAt() {
        qputenv("HOME", oldHome);
        if (!oldConfig.isEmpty()) qputenv("XDG_CONFIG_HOME", oldConfig);
    }
};

// True as soon as any character is in the Han script. For example, text in Chinese characters
// passes, while plain "Cancel" fails.
bool hasHan(const QString& text) {
    for (QChar c : text)
        if (c.script() == QChar::Script_Han) return true;
    return false;
}

}  // namespace

// QtTest runs each private slot as a test function and feeds each one from its matching _data
// slot, one row at a time.
class ControlsTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before each test function and each data row.
    void init() { test::failOnUnexpectedWarnings(); }
    // QtTest calls cleanup after each test function and each data row, whether or not it passed.
    void cleanup() { test::stopWaiting(); }

    void pictureBoxGivesBackExactlyTheBytesSet_data();
    void pictureBoxGivesBackExactlyTheBytesSet();
    void pictureBoxShowsTheRendererPixelForPixel_data();
    void pictureBoxShowsTheRendererPixelForPixel();
    void pictureBoxReportsMouseInClientCoordinates();
    void labelKeepsItsColourValueAndPaintsIt();
    void transparentLabelDrawsOnlyItsText();
    void checkBoxHasToggledWhenClickedIsRaised();
    void sliderStepsByOne();
    void colourPickerRaisesEveryConfirmedColour();
    void colourPickerDialogConfirmsAnyColour();
    void messageBoxIsPlainAndOwnedByNoWindow();
    void fileDialogFilterShowsTheDescriptionsOnly_data();
    void fileDialogFilterShowsTheDescriptionsOnly();
    void fileDialogCancelKeepsTheName();
    void fileDialogOpenNeedsAnExistingFile();
    void fileDialogSaveCompletesTheExtension();
    void fileDialogStartsInThePicturesFolder();
    void fileDialogNeverBlocksOnSpecialFiles_data();
    void fileDialogNeverBlocksOnSpecialFiles();
    void qtDialogsSpeakChinese();
    void fileDialogColumnsReadAsChineseWindows();
    void fileDialogNameBoxOpensNoCompletionList();
    void colourPickerWorksByKeyboard();
    void colourPickerShowsTheFocusedSwatch();
    void dropTextTakesLocalFilesOnly_data();
    void dropTextTakesLocalFilesOnly();
    void dropTargetDeliversDropsOnTheWindow();
};

// The rows cover empty bytes, non-picture text, a BMP header cut short and a whole BMP. The box
// must keep each one whether or not it decodes.
void ControlsTest::pictureBoxGivesBackExactlyTheBytesSet_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a picture") << QByteArray("not a picture at all");
    QTest::newRow("truncated BMP") << QByteArray("BM\x10\0\0\0", 6);
    const ByteBuffer bmp = test::framedPicture(8, 0xFFFFFFFF, 0xFFFF0000);
    QTest::newRow("BMP") << QByteArray(reinterpret_cast<const char*>(bmp.data()), static_cast<qsizetype>(bmp.size()));
}

// The box starts with no picture and must return the bytes it was given unchanged, undecodable
// ones included.
void ControlsTest::pictureBoxGivesBackExactlyTheBytesSet() {
    QFETCH(QByteArray, bytes);
    PictureBox box;
    QVERIFY(box.picture().empty());
    // The iterator range copies each char into a uint8_t element, so the byte values are kept.
    const ByteBuffer given(bytes.begin(), bytes.end());
    box.setPicture(given);
    QCOMPARE(box.picture(), given);
}

// The picture is 20×10. The rows shrink it to 13×7, stretch it by different factors in each
// direction (61/20 ≈ 3.05, 37/10 = 3.7), and put a border around a 40×40 client area.
void ControlsTest::pictureBoxShowsTheRendererPixelForPixel_data() {
    QTest::addColumn<bool>("border");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("no border, reduced") << false << 13 << 7;
    QTest::newRow("no border, enlarged unevenly") << false << 61 << 37;
    QTest::newRow("single-line border") << true << 42 << 42;
}

// The box must show exactly what the renderer makes at the client size, so
// that a capture of it agrees with the converter.
void ControlsTest::pictureBoxShowsTheRendererPixelForPixel() {
    QFETCH(bool, border);
    QFETCH(int, width);
    QFETCH(int, height);
    // Every pixel differs by position, so a shift or a wrong scale changes the comparison. For
    // example, red runs 0 to 228 (x·12), green 0 to 225 (y·25) and blue 200 down to 105.
    const ByteBuffer bmp = test::makeBmp(20, 10, [](int x, int y) { return qRgb(x * 12, y * 25, 200 - x * 5); });
    PictureBox box;
    box.setBorder(border);
    box.resize(width, height);
    box.setPicture(bmp);
    const QRect client = box.clientRect();
    // A single-line border takes one pixel on each side. For example, 42×42 gives QRect(1, 1, 40,
    // 40).
    QCOMPARE(client, border ? QRect(1, 1, width - 2, height - 2) : QRect(0, 0, width, height));

    // The renderer is asked for exactly the client size and the button face colour, so the box
    // must have added no scaling of its own.
    const imaging::Rendering expected = imaging::renderPicture(bmp, client.width(), client.height(), icon::kButtonFace);
    QVERIFY2(expected.ok(), expected.error.c_str());
    QCOMPARE(test::grabExactly(&box, client), test::toQImage(expected.value));
    if (border) {
        // With the border, corner (0, 0) and the middle of the right edge, here (41, 21), must be
        // black.
        const QImage whole = test::grabExactly(&box, box.rect());
        QCOMPARE(whole.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(whole.pixel(width - 1, height / 2), qRgb(0, 0, 0));
    }

    // Bytes nothing can decode leave the button face alone.
    box.setPicture(ByteBuffer{'x', 'y', 'z'});
    // After undecodable bytes, both corners of the client area must stay the F0F0F0 grey.
    const QImage blank = test::grabExactly(&box, client);
    QCOMPARE(blank.pixel(0, 0), qRgb(0xF0, 0xF0, 0xF0));
    QCOMPARE(blank.pixel(client.width() - 1, client.height() - 1), qRgb(0xF0, 0xF0, 0xF0));
}

// The box is shown and exposed because QTest mouse events need a visible window to land on.
void ControlsTest::pictureBoxReportsMouseInClientCoordinates() {
    PictureBox box;
    box.setBorder(true);
    box.resize(50, 50);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy moved(&box, &PictureBox::mouseMoved);
    QSignalSpy left(&box, &PictureBox::leftPressed);
    QSignalSpy right(&box, &PictureBox::rightPressed);
    QTest::mouseMove(&box, QPoint(10, 12));
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(10, 12));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(10, 12));
    QTest::mousePress(&box, Qt::RightButton, {}, QPoint(1, 1));
    QTest::mouseRelease(&box, Qt::RightButton, {}, QPoint(1, 1));
    QVERIFY(!moved.isEmpty());
    // Several move signals may be raised, so only the last is checked. The border shifts the
    // widget point (10, 12) to client (9, 11).
    QCOMPARE(moved.last(), (QList<QVariant>{9, 11}));
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first(), (QList<QVariant>{9, 11}));
    QCOMPARE(right.size(), 1);
    // Widget point (1, 1) is the first client pixel, so it reports (0, 0).
    QCOMPARE(right.first(), (QList<QVariant>{0, 0}));
}

// A colour value keeps red in the low byte: colourRef(255, 128, 0) reads back as 0x000080FF.
void ControlsTest::labelKeepsItsColourValueAndPaintsIt() {
    Label label;
    label.resize(16, 16);
    label.setBorder(Label::Border::Single);
    QCOMPARE(label.backgroundColour(), kDefaultColour);
    // The default colour paints the middle pixel F0F0F0 grey.
    QCOMPARE(test::grabExactly(&label, label.rect()).pixel(8, 8), qRgb(0xF0, 0xF0, 0xF0));
    label.setBackgroundColour(colourRef(255, 128, 0));
    QCOMPARE(label.backgroundColour(), 0x000080FFu);
    const QImage shown = test::grabExactly(&label, label.rect());
    QCOMPARE(shown.pixel(8, 8), qRgb(255, 128, 0));
    // The single border paints the corner pixel black.
    QCOMPARE(shown.pixel(0, 0), qRgb(0, 0, 0));

    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QSignalSpy left(&label, &Label::leftPressed);
    QSignalSpy right(&label, &Label::rightPressed);
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(3, 4));
    QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(5, 6));
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first(), (QList<QVariant>{3, 4}));
    // Only the count is checked for the right button.
    QCOMPARE(right.size(), 1);
}

// The label is created after the box in the same parent, so it lies on top of it. Grabbing the
// parent shows both together.
void ControlsTest::transparentLabelDrawsOnlyItsText() {
    QWidget parent;
    parent.resize(60, 30);
    auto* box = new PictureBox(&parent);
    box->setGeometry(0, 0, 60, 30);
    box->setPicture(test::makeBmp(4, 4, [](int, int) { return qRgb(0, 0, 255); }));
    auto* label = new TransparentLabel(QStringLiteral("字"), &parent);
    label->setGeometry(0, 0, 60, 30);
    label->setFont(songFont(20, true));
    label->setTextColour(Qt::black);
    const QImage shown = test::grabExactly(&parent, parent.rect());
    // Beside the text the picture shows through; the text itself is drawn.
    QCOMPARE(shown.pixel(55, 25), qRgb(0, 0, 255));
    // Any pixel in the left 30×30 whose blue falls below 100 can only come from the glyph, since
    // the picture is pure blue.
    bool anyDark = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) anyDark = anyDark || qBlue(shown.pixel(x, y)) < 100;
    QVERIFY(anyDark);
}

// When clicked is raised the check state has already changed, so the two clicks record true then
// false.
void ControlsTest::checkBoxHasToggledWhenClickedIsRaised() {
    CheckBox box(QStringLiteral("选项"));
    box.resize(100, 24);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QList<bool> seen;
    connect(&box, &QCheckBox::clicked, &box, [&] { seen << box.isChecked(); });
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, 12));
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, 12));
    QCOMPARE(seen, (QList<bool>{true, false}));
    // setChecked does not raise clicked, so seen stays at two entries.
    box.setChecked(true);
    QCOMPARE(seen.size(), 2);
}

// Right steps by 1 (35 → 36). PageDown coming back to 35 shows the page step is 1 as well. End
// jumps to the maximum, 100.
void ControlsTest::sliderStepsByOne() {
    Slider slider(0, 100);
    slider.resize(216, 16);
    slider.setValue(35);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    slider.setFocus();
    QSignalSpy changed(&slider, &QSlider::valueChanged);
    QTest::keyClick(&slider, Qt::Key_Right);
    QCOMPARE(slider.value(), 36);
    QTest::keyClick(&slider, Qt::Key_PageDown);
    QCOMPARE(slider.value(), 35);
    QTest::keyClick(&slider, Qt::Key_End);
    QCOMPARE(slider.value(), 100);
    // The three key presses each changed the value, so there are three valueChanged signals.
    QCOMPARE(changed.size(), 3);
    QCOMPARE(slider.tickPosition(), QSlider::NoTicks);
}

// The picker starts on black. Red is then chosen twice from the drop-down.
void ControlsTest::colourPickerRaisesEveryConfirmedColour() {
    ColourPicker picker;
    picker.resize(64, 24);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QCOMPARE(picker.colour(), colourRef(0, 0, 0));
    // Each palette colour must fit in 24 bits, with the top byte zero.
    for (ColourRef c : ColourPicker::paletteColours()) QVERIFY(c <= 0x00FFFFFFu);

    QSignalSpy picked(&picker, &ColourPicker::colourPicked);
    const QString red = QStringLiteral("swatchFF0000");
    // The second round picks the colour already shown. It must still raise the signal, since every
    // confirmed choice is reported, not only changes.
    for (int round = 0; round < 2; ++round) {  // the second time the colour is already shown
        QTest::mouseClick(&picker, Qt::LeftButton);
        QWidget* popup = QApplication::activePopupWidget();
        QVERIFY(popup != nullptr);
        auto* swatch = popup->findChild<QToolButton*>(red);
        QVERIFY(swatch != nullptr);
        QTest::mouseClick(swatch, Qt::LeftButton);
        // QTRY_VERIFY polls with events processed until the popup has closed or the default
        // timeout passes.
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    }
    QCOMPARE(picked.size(), 2);
    // Red in the low-byte layout reads as 0x000000FF.
    QCOMPARE(picked.at(0).at(0).toUInt(), 0x000000FFu);
    QCOMPARE(picked.at(1).at(0).toUInt(), 0x000000FFu);
    QCOMPARE(picker.colour(), 0x000000FFu);

    // Setting the colour from code raises no colourPicked.
    picker.setColour(colourRef(1, 2, 3));
    QCOMPARE(picked.size(), 2);
}

// The dialog reached through "otherColours" raises nothing when rejected and raises the chosen
// colour when accepted.
void ControlsTest::colourPickerDialogConfirmsAnyColour() {
    ColourPicker picker;
    picker.resize(64, 24);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QSignalSpy picked(&picker, &ColourPicker::colourPicked);

    // A QVERIFY failure here leaves only the lambda. The failure is still recorded for the test.
    auto openDialog = [&picker] {
        QTest::mouseClick(&picker, Qt::LeftButton);
        QWidget* popup = QApplication::activePopupWidget();
        QVERIFY(popup != nullptr);
        auto* other = popup->findChild<QPushButton*>(QStringLiteral("otherColours"));
        QVERIFY(other != nullptr);
        QTest::mouseClick(other, Qt::LeftButton);
    };

    // The handler is set up before the click that opens the dialog, because the dialog runs
    // modally once opened.
    bool answered = false;
    test::whenModal<QColorDialog>([&](QColorDialog* dialog) {
        answered = true;
        dialog->reject();
    });
    openDialog();
    QTRY_VERIFY(answered);
    // The short wait lets any queued signal arrive before checking that none came.
    QTest::qWait(20);
    QCOMPARE(picked.size(), 0);

    test::whenModal<QColorDialog>([](QColorDialog* dialog) {
        dialog->setCurrentColor(QColor(255, 128, 0));
        dialog->accept();
    });
    openDialog();
    // The signal may come after the dialog has closed, so the count is polled.
    QTRY_COMPARE(picked.size(), 1);
    QCOMPARE(picked.at(0).at(0).toUInt(), colourRef(255, 128, 0));
    QCOMPARE(picker.colour(), colourRef(255, 128, 0));
}

void ControlsTest::messageBoxIsPlainAndOwnedByNoWindow() {
    // seen collects each message box shown. OK is pressed for each, so showMessage returns.
    auto seen = test::pressOkOnMessages();
    showMessage(QStringLiteral("请先加入需要生成的图片"));
    QCOMPARE(seen->size(), 1u);
    QCOMPARE(seen->at(0).text, QStringLiteral("请先加入需要生成的图片"));
    QCOMPARE(seen->at(0).title, QStringLiteral("信息："));
    QVERIFY(seen->at(0).plain);
}

// Filters are written as description|patterns pairs, with ';' between patterns. For example,
// "A|*.a|B|*.b;*.c" becomes "A (*.a)" and "B (*.b *.c)" for Qt, and the type box shows only "A".
void ControlsTest::fileDialogFilterShowsTheDescriptionsOnly_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("qtFilters");
    QTest::addColumn<QString>("shown");
    QTest::newRow("open") << QStringLiteral("图片文件（*.jpg;*.bmp）|*.jpg;*.bmp")
                          << QStringList{QStringLiteral("图片文件（*.jpg;*.bmp） (*.jpg *.bmp)")}
                          << QStringLiteral("图片文件（*.jpg;*.bmp）");
    QTest::newRow("save") << QStringLiteral("图片文件（*.ico）|*.ico")
                          << QStringList{QStringLiteral("图片文件（*.ico） (*.ico)")}
                          << QStringLiteral("图片文件（*.ico）");
    QTest::newRow("two entries") << QStringLiteral("A|*.a|B|*.b;*.c")
                                 << QStringList{QStringLiteral("A (*.a)"), QStringLiteral("B (*.b *.c)")}
                                 << QStringLiteral("A");
}

void ControlsTest::fileDialogFilterShowsTheDescriptionsOnly() {
    QFETCH(QString, filter);
    QFETCH(QStringList, qtFilters);
    QFETCH(QString, shown);
    // The conversion is checked on its own first, then as shown in the dialog's type box.
    QCOMPARE(FileDialog::qtNameFilters(filter), qtFilters);

    FileDialog dialog;
    dialog.setFilter(filter);
    QString seen;
    test::whenModal<QFileDialog>([&seen](QFileDialog* d) {
        if (auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) seen = combo->currentText();
        d->reject();
    });
    // show returns false when the dialog is rejected.
    QVERIFY(!dialog.show(nullptr));
    QCOMPARE(seen, shown);
}

// The earlier name is preselected when the dialog opens, and cancelling must not clear it.
void ControlsTest::fileDialogCancelKeepsTheName() {
    QTemporaryDir dir;
    const QString earlier = dir.filePath(QStringLiteral("earlier.bmp"));
    QVERIFY(test::writeFile(earlier, {1, 2, 3}));
    FileDialog dialog;
    dialog.setFileName(earlier);
    QString offered;
    test::whenModal<QFileDialog>([&offered](QFileDialog* d) {
        offered = d->selectedFiles().value(0);
        d->reject();
    });
    QVERIFY(!dialog.show(nullptr));
    QCOMPARE(offered, earlier);
    QCOMPARE(dialog.fileName(), earlier);
}

// Only an existing file may be opened. A missing name raises Qt's warning and leaves the dialog up
// for another choice.
void ControlsTest::fileDialogOpenNeedsAnExistingFile() {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("here.jpg"));
    QVERIFY(test::writeFile(existing, {0xFF, 0xD8}));
    FileDialog dialog;
    dialog.setKind(FileDialog::Kind::Open);
    dialog.setFilter(QStringLiteral("图片文件（*.jpg;*.bmp）|*.jpg;*.bmp"));

    // A missing name is refused with Qt's own warning; the dialog stays.
    bool stayedOpen = false;
    // The warning handler is set up before the missing name is chosen, because choosing it opens
    // the warning modally.
    test::whenModal<QFileDialog>([&](QFileDialog* d) {
        test::whenModal<QMessageBox>([&, d](QMessageBox* warning) {
            warning->accept();
            // The zero-delay timer runs once the warning has closed, so visibility is read after
            // the warning and before the second choice.
            QTimer::singleShot(0, d, [&, d] {
                stayedOpen = d->isVisible();
                test::chooseInDialog(d, existing);
            });
        });
        test::chooseInDialog(d, dir.filePath(QStringLiteral("missing.jpg")));
    });
    QVERIFY(dialog.show(nullptr));
    QVERIFY(stayedOpen);
    QCOMPARE(dialog.fileName(), existing);
}

// A bare name typed in the dialog's folder gains .ico, so "typed" becomes typed.ico. A name that
// already has another extension keeps it.
void ControlsTest::fileDialogSaveCompletesTheExtension() {
    QTemporaryDir dir;
    FileDialog dialog;
    dialog.setKind(FileDialog::Kind::Save);
    dialog.setFilter(QStringLiteral("图片文件（*.ico）|*.ico"));
    dialog.setDefaultExtension(QStringLiteral("图片文件（*.ico）|*.ico"));
    // The icon saved last exists and is preselected; the name typed wins.
    const QString start = dir.filePath(QStringLiteral("start.ico"));
    QVERIFY(test::writeFile(start, {0, 0, 1, 0}));
    dialog.setFileName(start);
    test::whenModal<QFileDialog>([](QFileDialog* d) {
        test::chooseInDialog(d, QStringLiteral("typed"));
    });
    QVERIFY(dialog.show(nullptr));
    // The folder comes from the preselected start.ico, so the completed name lies in the same
    // temporary folder.
    QCOMPARE(dialog.fileName(), dir.filePath(QStringLiteral("typed.ico")));

    // Another extension typed is kept as it is.
    test::whenModal<QFileDialog>([](QFileDialog* d) {
        test::chooseInDialog(d, QStringLiteral("other.png"));
    });
    QVERIFY(dialog.show(nullptr));
    QCOMPARE(dialog.fileName(), dir.filePath(QStringLiteral("other.png")));
}

// Until a name is chosen: the pictures folder the user's XDG settings name,
// or ~/Pictures, or the home folder when there is no such folder; never the
// program's current folder.
void ControlsTest::fileDialogStartsInThePicturesFolder() {
    // HOME points at an empty temporary folder, so each step controls exactly which folders exist.
    QTemporaryDir home;
    HomeAt at(home.path());
    // The start folder is read from the dialog when it opens, and the dialog is then rejected.
    auto startFolder = [](FileDialog& dialog) {
        QString seen;
        test::whenModal<QFileDialog>([&seen](QFileDialog* d) {
            seen = d->directory().absolutePath();
            d->reject();
        });
        dialog.show(nullptr);
        return seen;
    };
    FileDialog dialog;
    // No Pictures folder yet, so the dialog starts in home.
    QCOMPARE(startFolder(dialog), home.path());
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Pictures")));
    QCOMPARE(startFolder(dialog), home.filePath(QStringLiteral("Pictures")));
    dialog.setKind(FileDialog::Kind::Save);
    // The save kind starts in the same folder as open.
    QCOMPARE(startFolder(dialog), home.filePath(QStringLiteral("Pictures")));

    QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".config")));
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("图片")));
    QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    // The line uses the XDG user-dirs format, with $HOME expanded by whoever reads it. It names
    // the folder created just above.
    dirs.write("XDG_PICTURES_DIR=\"$HOME/\xe5\x9b\xbe\xe7\x89\x87\"\n");
    dirs.close();
    QCOMPARE(startFolder(dialog), home.filePath(QStringLiteral("图片")));

    // Once a file has been chosen, the dialog starts from it.
    QTemporaryDir elsewhere;
    const QString chosen = elsewhere.filePath(QStringLiteral("chosen.ico"));
    test::whenModal<QFileDialog>([&chosen](QFileDialog* d) { test::chooseInDialog(d, chosen); });
    QVERIFY(dialog.show(nullptr));
    // After a file is chosen, its folder wins over the pictures folder.
    QCOMPARE(startFolder(dialog), elsewhere.path());
}

// One row uses a temporary folder with a FIFO and files of unknown type. The other uses /proc.
void ControlsTest::fileDialogNeverBlocksOnSpecialFiles_data() {
    QTest::addColumn<bool>("proc");
    QTest::newRow("a folder holding a FIFO") << false;
    QTest::newRow("/proc") << true;
}

// Browsing a folder and typing its name never reads a file: a FIFO without
// a writer, /proc/kmsg and the like would block the program for ever. The
// dialog opens where a failed save there would leave it, the folder is
// typed into the name box as a user does, and the dialog has time to list
// it; all the while the user-interface thread must keep answering.
void ControlsTest::fileDialogNeverBlocksOnSpecialFiles() {
    QFETCH(bool, proc);
    QTemporaryDir dir;
    // For /proc only the user-interface thread's answering is checked. Opens are counted only in
    // the temporary folder.
    const QString folder = proc ? QStringLiteral("/proc") : dir.path();
    if (!proc) {
        // Opening a FIFO that has no writer for reading blocks, so any read of it by the dialog
        // would hang the thread.
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
        // No extension: only its content could tell its type.
        QVERIFY(test::writeFile(dir.filePath(QStringLiteral("notes")), ByteBuffer(100, 'n')));
        QVERIFY(test::writeFile(dir.filePath(QStringLiteral("picture.bmp")), ByteBuffer(100, 'b')));
    }
    // The watch starts after the files are written, so writeFile's own opens are not counted.
    OpenWatch opens(folder);
    QVERIFY(proc || opens.ok());
    // If the user-interface thread stops answering for 5 s, the process exits with a failure
    // instead of hanging the run.
    Watchdog watchdog(5000);
    for (FileDialog::Kind kind : {FileDialog::Kind::Save, FileDialog::Kind::Open}) {
        FileDialog dialog;
        dialog.setKind(kind);
        dialog.setFilter(kind == FileDialog::Kind::Save ? QStringLiteral("图片文件（*.ico）|*.ico")
                                                        : QStringLiteral("图片文件（*.jpg;*.bmp）|*.jpg;*.bmp"));
        // The name sits inside the folder, so the dialog opens there.
        dialog.setFileName(folder + QStringLiteral("/yzicon-test.ico"));
        test::whenModal<QFileDialog>([&folder](QFileDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // With no name box the dialog is rejected at once. return with a void expression is
            // allowed.
            if (edit == nullptr) return d->reject();
            edit->clear();
            // Typing the folder and a trailing '/' is what makes the dialog list that folder, as
            // it does when a user types it.
            QTest::keyClicks(edit, folder + QLatin1Char('/'));
            // 1.5 s gives the listing time to finish before the dialog is rejected.
            QTimer::singleShot(1500, d, [d] { d->reject(); });
        });
        QVERIFY(!dialog.show(nullptr));
    }
    // An empty list means no entry of the folder was opened at any point.
    if (!proc) QCOMPARE(opens.opened(), QStringList());
}

// Qt's own dialogs and boxes speak the program's language, whatever the
// locale the tests run in.
void ControlsTest::qtDialogsSpeakChinese() {
    QStringList texts;
    // Each file dialog gives its accept and cancel buttons and the "look in" label, so the open
    // and save dialogs give six texts in all.
    auto readButtons = [&texts](QDialog* d) {
        for (QDialogButtonBox* box : d->findChildren<QDialogButtonBox*>())
            for (QAbstractButton* button : box->buttons()) texts << button->text();
        if (auto* lookIn = d->findChild<QLabel*>(QStringLiteral("lookInLabel"))) texts << lookIn->text();
        d->reject();
    };
    FileDialog dialog;
    dialog.setKind(FileDialog::Kind::Open);
    test::whenModal<QFileDialog>(readButtons);
    dialog.show(nullptr);
    dialog.setKind(FileDialog::Kind::Save);
    test::whenModal<QFileDialog>(readButtons);
    dialog.show(nullptr);
    QCOMPARE(texts.size(), 6);  // open or save, cancel, "look in", twice
    for (const QString& text : texts) QVERIFY2(hasHan(text), qPrintable(text));

    QString ok;
    // The message box's OK text is read, then the button is clicked so showMessage returns.
    test::whenModal<QMessageBox>([&ok](QMessageBox* box) {
        ok = box->button(QMessageBox::Ok)->text();
        box->button(QMessageBox::Ok)->click();
    });
    showMessage(QStringLiteral("请先加入需要生成的图片"));
    QVERIFY2(hasHan(ok), qPrintable(ok));

    QString title;
    QStringList colourButtons;
    test::whenModal<QColorDialog>([&](QColorDialog* d) {
        title = d->windowTitle();
        for (QDialogButtonBox* box : d->findChildren<QDialogButtonBox*>())
            for (QAbstractButton* button : box->buttons()) colourButtons << button->text();
        d->reject();
    });
    ColourPicker picker;
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QTest::mouseClick(&picker, Qt::LeftButton);
    // The popup opened by the click is used directly here, without the null check the other tests
    // make.
    QTest::mouseClick(QApplication::activePopupWidget()->findChild<QPushButton*>(QStringLiteral("otherColours")),
                      Qt::LeftButton);
    // The colour dialog opens after the click, so the test waits until the handler has read the
    // title.
    QTRY_VERIFY(!title.isEmpty());
    QVERIFY2(hasHan(title), qPrintable(title));
    QVERIFY(!colourButtons.isEmpty());
    for (const QString& text : colourButtons) QVERIFY2(hasHan(text), qPrintable(text));
}

// The detail view as a Chinese Windows user reads it: the size column is
// "大小" in KB, types are Chinese ("文件夹", "JPG 文件"; a FIFO is no
// "Unknown" of size "-1 bytes"), dates are 2026/12/12 15:57, whatever the
// locale the program runs in.
void ControlsTest::fileDialogColumnsReadAsChineseWindows() {
    QTemporaryDir dir;
    // The folder holds five entries: a folder, a 1234567-byte JPG with a set time, a file with no
    // extension, an empty ICO and a FIFO.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("子文件夹")));
    const QString picture = dir.filePath(QStringLiteral("picture.jpg"));
    QVERIFY(test::writeFile(picture, ByteBuffer(1234567, 0xFF)));
    QFile file(picture);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 12), QTime(15, 57, 8)), QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(test::writeFile(dir.filePath(QStringLiteral("notes")), ByteBuffer(100, 'n')));
    QVERIFY(test::writeFile(dir.filePath(QStringLiteral("empty.ico")), ByteBuffer()));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);

    struct Row {
        QString size, type, date;
    };
    QMap<QString, Row> rows;
    QStringList headers;
    int dateWidth = 0;
    std::unique_ptr<QFontMetrics> dateMetrics;
    FileDialog dialog;
    dialog.setFilter(QStringLiteral("所有文件|*"));
    dialog.setFileName(picture);
    test::whenModal<QFileDialog>([&](QFileDialog* d) {
        auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (view == nullptr) return d->reject();
        // A FIFO is listed only until the model learns what it is; listed
        // for good here, to see how it reads.
        d->setFilter(d->filter() | QDir::System);
        QAbstractItemModel* model = view->model();
        // Rows come in from the model's own thread, their details after.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000 && model->rowCount(view->rootIndex()) < 5) QTest::qWait(20);
        QTest::qWait(200);
        const QModelIndex root = view->rootIndex();
        // Column 3 is the date column. Its width is taken from the header before the dialog
        // closes.
        dateWidth = view->header()->sectionSize(3);
        dateMetrics = std::make_unique<QFontMetrics>(view->font());
        for (int column = 0; column < model->columnCount(root); ++column)
            headers << model->headerData(column, Qt::Horizontal).toString();
        // Rows are keyed by name, so their order in the view does not matter.
        for (int row = 0; row < model->rowCount(root); ++row)
            rows[model->index(row, 0, root).data().toString()] = {model->index(row, 1, root).data().toString(),
                                                                  model->index(row, 2, root).data().toString(),
                                                                  model->index(row, 3, root).data().toString()};
        d->reject();
    });
    QVERIFY(!dialog.show(nullptr));
    QCOMPARE(headers, (QStringList{QStringLiteral("名称"), QStringLiteral("大小"), QStringLiteral("类型"),
                                   QStringLiteral("修改日期")}));
    QCOMPARE(rows.size(), 5);
    // The date must read as year/month/day hour:minutes, with no seconds and no AM/PM.
    const QRegularExpression date(QStringLiteral("^\\d{4}/\\d{1,2}/\\d{1,2} \\d{1,2}:\\d{2}$"));
    // Sizes are in KB rounded up: 1234567 / 1024 ≈ 1205.6 gives "1,206 KB", and 100 bytes gives "1
    // KB", not 0. The empty file shows "0 KB". The folder and the FIFO show no size.
    const struct {
        const char* name;
        const char* size;
        const char* type;
    } expected[] = {
        {"子文件夹", "", "文件夹"},       {"picture.jpg", "1,206 KB", "JPG 文件"}, {"notes", "1 KB", "文件"},
        {"empty.ico", "0 KB", "ICO 文件"}, {"pipe", "", "管道"},
    };
    for (const auto& e : expected) {
        const QString name = QString::fromUtf8(e.name);
        QVERIFY2(rows.contains(name), qPrintable(name));
        QCOMPARE(rows[name].size, QString::fromUtf8(e.size));
        QCOMPARE(rows[name].type, QString::fromUtf8(e.type));
        QVERIFY2(date.match(rows[name].date).hasMatch(), qPrintable(name + QStringLiteral(": ") + rows[name].date));
    }
    // The modification time set above shows to the minute, with its 8 seconds dropped.
    QCOMPARE(rows[QStringLiteral("picture.jpg")].date, QStringLiteral("2026/12/12 15:57"));
    // The column shows the widest date whole at its default width, with a
    // cell's margins beside it.
    QVERIFY(dateMetrics);
    // The sample is a wide date string. The column must fit it plus 12 pixels of cell margins.
    QVERIFY2(dateWidth >= dateMetrics->horizontalAdvance(QStringLiteral("2026/12/12 22:50")) + 12,
             qPrintable(QString::number(dateWidth)));
}

// A folder's name typed into the name box opens no list of completions
// over the type list and the buttons.
void ControlsTest::fileDialogNameBoxOpensNoCompletionList() {
    // a.bmp, ab.bmp and abc.jpg all match the typed "pictures/a", so a completer would have
    // entries to offer.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pictures")));
    for (const char* name : {"pictures/a.bmp", "pictures/ab.bmp", "pictures/abc.jpg"})
        QVERIFY(test::writeFile(dir.filePath(QString::fromUtf8(name)), ByteBuffer(10, 'x')));
    for (FileDialog::Kind kind : {FileDialog::Kind::Open, FileDialog::Kind::Save}) {
        FileDialog dialog;
        dialog.setKind(kind);
        dialog.setFilter(QStringLiteral("图片文件（*.jpg;*.bmp）|*.jpg;*.bmp"));
        dialog.setFileName(dir.filePath(QStringLiteral("start.bmp")));
        bool popupSeen = false;
        test::whenModal<QFileDialog>([&](QFileDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (edit == nullptr) return d->reject();
            edit->setFocus();
            edit->clear();
            QTest::keyClicks(edit, dir.filePath(QStringLiteral("pictures/a")));
            // The loop polls for up to 25 × 20 ms = 500 ms and stops at the first popup seen.
            for (int i = 0; i < 25 && !popupSeen; ++i) {
                QTest::qWait(20);
                popupSeen = QApplication::activePopupWidget() != nullptr;
            }
            // A popup that did open is closed first, so the reject reaches the dialog.
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            d->reject();
        });
        QVERIFY(!dialog.show(nullptr));
        QVERIFY2(!popupSeen, kind == FileDialog::Kind::Open ? "open dialog" : "save dialog");
    }
}

// Return opens the drop-down on the shown colour's swatch, the arrow keys
// move over the grid and Return chooses.
void ControlsTest::colourPickerWorksByKeyboard() {
    // The window must be active, not only exposed, because key presses go to the focus widget.
    ColourPicker picker;
    picker.resize(64, 24);
    picker.show();
    QVERIFY(QTest::qWaitForWindowActive(&picker));
    QSignalSpy picked(&picker, &ColourPicker::colourPicked);
    picker.setFocus();
    // Return on the picker opens the drop-down with the focus on the swatch of the shown colour,
    // which is black at the start.
    QTest::keyClick(&picker, Qt::Key_Return);
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup != nullptr);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("swatch000000"));
    // Black is first; two to the right, one down, one up, down, one left.
    const Qt::Key keys[] = {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down, Qt::Key_Left};
    const char* expected[] = {"swatch800000", "swatch008000", "swatch00FF00", "swatch008000", "swatch00FF00",
                              "swatchFF0000"};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        // With a null widget, QTest sends the key to the focus widget of the active popup, so each
        // press moves inside the grid.
        QTest::keyClick(static_cast<QWidget*>(nullptr), keys[i]);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(expected[i]));
    }
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    QCOMPARE(picked.size(), 1);
    // Return on the focused red swatch confirms it, and exactly one signal is raised.
    QCOMPARE(picked.at(0).at(0).toUInt(), colourRef(255, 0, 0));

    // Opened again, it starts on the colour now shown; down twice reaches
    // the dialog button.
    QTest::keyClick(&picker, Qt::Key_Enter);
    QVERIFY(QApplication::activePopupWidget() != nullptr);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("swatchFF0000"));
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("otherColours"));
    // Escape closes the drop-down without choosing, so the count stays at one.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    QCOMPARE(picked.size(), 1);
}

// The swatch the arrow keys have reached shows it, on black and on white
// alike, and stops showing it when the focus moves on.
void ControlsTest::colourPickerShowsTheFocusedSwatch() {
    // Each swatch is grabbed with and without the focus, and the two images must differ.
    ColourPicker picker;
    picker.resize(64, 24);
    picker.show();
    QVERIFY(QTest::qWaitForWindowActive(&picker));
    picker.setFocus();
    QTest::keyClick(&picker, Qt::Key_Return);
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup != nullptr);
    // A missing swatch yields a null image, which the check below rejects.
    auto grab = [popup](const char* name) {
        auto* swatch = popup->findChild<QToolButton*>(QString::fromLatin1(name));
        return swatch != nullptr ? swatch->grab().toImage() : QImage();
    };
    // Black (first) has the focus; right along the top row to silver's row
    // end, then down to white.
    const QImage blackFocused = grab("swatch000000");
    const QImage maroonPlain = grab("swatch800000");
    QVERIFY(!blackFocused.isNull() && !maroonPlain.isNull());
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("swatch800000"));
    const QImage blackPlain = grab("swatch000000");
    const QImage maroonFocused = grab("swatch800000");
    QVERIFY2(blackFocused != blackPlain, "black looks the same with and without the focus");
    QVERIFY2(maroonFocused != maroonPlain, "maroon looks the same with and without the focus");
    // Six steps right and one down, from maroon, reach the white swatch.
    for (int i = 0; i < 6; ++i) QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Right);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("swatchFFFFFF"));
    const QImage whiteFocused = grab("swatchFFFFFF");
    // The mark: black at the edge, white inside it, whatever the colour.
    for (const QImage* focused : {&blackFocused, &maroonFocused, &whiteFocused}) {
        QCOMPARE(focused->pixelColor(0, 10), QColor(Qt::black));
        QCOMPARE(focused->pixelColor(2, 10), QColor(Qt::white));
    }
    // Without the focus the black swatch lacks the black edge, so the edge belongs to the mark and
    // not to the swatch.
    QVERIFY(blackPlain.pixelColor(0, 10) != QColor(Qt::black));
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
}

// One local file gives its path alone. Several give each path followed by CRLF. Plain text, a web
// link, or any web link among files gives an empty string.
void ControlsTest::dropTextTakesLocalFilesOnly_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one file") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/p/图.jpg"))} << QString()
                              << QStringLiteral("/p/图.jpg");
    QTest::newRow("two files") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/p/a.jpg")),
                                              QUrl::fromLocalFile(QStringLiteral("/p/b.jpg"))}
                               << QString() << QStringLiteral("/p/a.jpg\r\n/p/b.jpg\r\n");
    QTest::newRow("text") << QList<QUrl>{} << QStringLiteral("/p/a.jpg") << QString();
    QTest::newRow("web link") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.jpg"))} << QString()
                              << QString();
    QTest::newRow("file and link") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/p/a.jpg")),
                                                  QUrl(QStringLiteral("https://example.org/b.jpg"))}
                                   << QString() << QString();
}

// URLs and text are set only when the row gives them, so "text" carries no URL list and the file
// rows carry no text.
void ControlsTest::dropTextTakesLocalFilesOnly() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QMimeData data;
    if (!urls.isEmpty()) data.setUrls(urls);
    if (!text.isEmpty()) data.setText(text);
    QCOMPARE(FileDropTarget::dropText(&data), expected);
}

// The window takes drops only once the target is registered on it, and files only once accepting
// is turned on.
void ControlsTest::dropTargetDeliversDropsOnTheWindow() {
    QWidget window;
    window.resize(100, 100);
    FileDropTarget target(&window);
    QSignalSpy dropped(&target, &FileDropTarget::filesDropped);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/p/a.bmp"))});
    QMimeData text;
    text.setText(QStringLiteral("/p/a.bmp"));

    // Returns whether the target accepted the drag-enter event sent to the window.
    auto enter = [&window](const QMimeData* data) {
        QDragEnterEvent event(QPoint(50, 50), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(&window, &event);
        return event.isAccepted();
    };
    auto drop = [&window](const QMimeData* data) {
        QDropEvent event(QPointF(50, 50), Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(&window, &event);
    };

    QVERIFY(!window.acceptDrops());
    target.registerOnWindow();
    QVERIFY(window.acceptDrops());
    QVERIFY(!enter(&files));  // registered, but not yet set to accept files
    target.setAcceptFiles(true);
    QVERIFY(!enter(&text));
    // A text drop raises no filesDropped, so only the file drop below counts.
    drop(&text);
    QVERIFY(enter(&files));
    drop(&files);
    // The signal may be delivered later, so the count is polled.
    QTRY_COMPARE(dropped.size(), 1);
    QCOMPARE(dropped.at(0).at(0).toString(), QStringLiteral("/p/a.bmp"));
}

YZ_UI_TEST_MAIN(ControlsTest)
#include "controls_test.moc"
