// MainWindow as the user meets it: start-up state, layout, pictures taken in
// by dialog and by drop, and the size, key colour and tolerance options.

#include <QFileDialog>
#include <QColorDialog>
#include <QFontInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "icon/icon_layout.h"
#include "icon/source_box.h"
#include "ui/main_window_support.h"

using namespace yz;
using yz::test::Session;

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { test::failOnUnexpectedWarnings(); }
    void cleanup() { test::stopWaiting(); }

    void startsInItsStartUpState();
    void layoutMatchesTheTable_data();
    void layoutMatchesTheTable();
    void stackingAndTabOrderFollowTheTable();
    void dropsFollowTheExtensionRule_data();
    void dropsFollowTheExtensionRule();
    void dropsOfTextAreRefused();
    void openDialogLoadsAndHidesTheHint();
    void returnPressesTheFocusedButton_data();
    void returnPressesTheFocusedButton();
    void focusedControlShowsAFocusMark_data();
    void focusedControlShowsAFocusMark();
    void aPngNamedInTheOpenDialogIsDrawn();
    void answersWhileAPictureDecodes();
    void sizeBoxesFollowTheirTable_data();
    void sizeBoxesFollowTheirTable();
    void pickingAColourSetsTheKeyAndStopsAutomaticKeying();
    void sliderSetsLabelAndTolerance_data();
    void sliderSetsLabelAndTolerance();
};

void MainWindowTest::startsInItsStartUpState() {
    Session s;
    const app::IconDocument& document = s.document();
    QCOMPARE(document.tolerance(), 35);
    QCOMPARE(document.iconSize(), 48);
    QCOMPARE(document.keyColour(), (icon::KeyColour{0, 0, 0}));
    QVERIFY(document.automaticKey());
    QVERIFY(document.pictureBytes().empty());
    QVERIFY(!document.hasIcon());
    QVERIFY(!document.editing());

    ui::MainWindow& w = s.window();
    QCOMPARE(w.windowTitle(), QStringLiteral("砚舟专用图标生成器"));
    QCOMPARE(w.size(), QSize(257, 353));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.acceptDrops());
    QVERIFY(w.size48Box->isChecked());
    QVERIFY(!w.size16Box->isChecked());
    QVERIFY(w.automaticKeyBox->isChecked());
    QCOMPARE(w.toleranceSlider->value(), 35);
    QCOMPARE(w.toleranceSlider->minimum(), 0);
    QCOMPARE(w.toleranceSlider->maximum(), 100);
    QCOMPARE(w.toleranceValue->text(), QStringLiteral("35"));
    QCOMPARE(w.keyColourPicker->colour(), ui::colourRef(0, 0, 0));
    QVERIFY(w.iconPicture->picture().empty());
    QVERIFY(w.dropHint->isVisible());
    QCOMPARE(w.fileDialog.fileName(), QString());
    QVERIFY(!w.sourcePicture->hasBorder());
    QVERIFY(!w.iconPicture->hasBorder());
}

void MainWindowTest::layoutMatchesTheTable_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    auto row = [](const char* name, const char* parent, int x, int y, int w, int h, const char* text) {
        QTest::newRow(name) << QString::fromUtf8(parent) << QRect(x, y, w, h) << QString::fromUtf8(text);
    };
    row("按钮2", "MainWindow", 184, 230, 64, 32, "修改");
    row("选择框3", "MainWindow", 147, 321, 104, 24, "自动去除背景色");
    row("标签1", "MainWindow", 8, 321, 72, 24, "去除背景色：");
    row("颜色选择器1", "MainWindow", 78, 321, 64, 24, "");
    row("分组框3", "MainWindow", 8, 259, 240, 56, "边缘细致程度");
    row("透明标签1", "分组框3", 80, 38, 72, 16, "35");
    row("滑块条1", "分组框3", 12, 26, 216, 16, "");
    row("选择框2", "MainWindow", 17, 235, 144, 24, "生成16X16尺寸ICO图片");
    row("选择框1", "MainWindow", 17, 204, 144, 24, "生成48X48尺寸ICO图片");
    row("分组框2", "MainWindow", 184, 88, 64, 64, "");
    row("图片框2", "分组框2", 8, 12, 48, 48, "");
    row("按钮打开", "MainWindow", 15, 160, 152, 32, "更换图片");
    row("分组框1", "MainWindow", 16, 2, 150, 150, "");
    row("透明标签2", "分组框1", 11, 60, 128, 40, "支持拖入图片");
    row("图片框1", "分组框1", 11, 15, 128, 128, "");
    row("按钮保存", "MainWindow", 184, 160, 64, 32, "保存");
    row("按钮1", "MainWindow", 184, 197, 64, 32, "生成");
}

void MainWindowTest::layoutMatchesTheTable() {
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    Session s;
    auto* control = s.window().findChild<QWidget*>(QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), geometry);
    QVERIFY(control->isVisible());
    QVERIFY(s.window().rect().contains(control->mapTo(&s.window(), control->rect().bottomRight())));

    QString shown;
    int room = geometry.width();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        shown = button->text();
        if (qobject_cast<QCheckBox*>(control)) room -= 18;  // the box and its gap
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        shown = label->text();
    } else if (auto* group = dynamic_cast<ui::GroupBox*>(control)) {
        shown = group->title();
    }
    QCOMPARE(shown, text);
    // The text fits on its one line.
    QVERIFY2(control->fontMetrics().horizontalAdvance(shown) <= room,
             qPrintable(QStringLiteral("%1 px for %2 px").arg(control->fontMetrics().horizontalAdvance(shown)).arg(room)));
}

void MainWindowTest::stackingAndTabOrderFollowTheTable() {
    Session s;
    ui::MainWindow& w = s.window();
    auto stackOf = [](QWidget* parent) {  // topmost first
        QStringList names;
        for (QObject* child : parent->children())
            if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow()) names.prepend(child->objectName());
        return names;
    };
    QCOMPARE(stackOf(&w), (QStringList{"按钮2", "选择框3", "标签1", "颜色选择器1", "分组框3", "选择框2", "选择框1",
                                       "分组框2", "按钮打开", "分组框1", "按钮保存", "按钮1"}));
    QCOMPARE(stackOf(w.sourceFrame), (QStringList{"透明标签2", "图片框1"}));
    QCOMPARE(stackOf(w.toleranceFrame), (QStringList{"透明标签1", "滑块条1"}));

    QStringList tabOrder;
    QWidget* at = w.editButton;
    do {
        if (at->focusPolicy() & Qt::TabFocus) tabOrder << at->objectName();
        at = at->nextInFocusChain();
    } while (at != w.editButton && tabOrder.size() < 20);
    QCOMPARE(tabOrder, (QStringList{"按钮2", "选择框3", "颜色选择器1", "滑块条1", "选择框2", "选择框1", "按钮打开",
                                    "按钮保存", "按钮1"}));

    // Fonts and colours of the layout.
    QCOMPARE(w.dropHint->font().pixelSize(), 20);
    QCOMPARE(w.dropHint->font().weight(), QFont::Bold);
    QCOMPARE(QFontInfo(w.dropHint->font()).family(), QStringLiteral("Noto Serif CJK SC"));
    QCOMPARE(w.toleranceValue->font().pixelSize(), 12);
    QCOMPARE(w.toleranceValue->font().weight(), QFont::Bold);
    QCOMPARE(w.toleranceValue->palette().color(QPalette::WindowText), QColor(0, 136, 255));
    QCOMPARE(w.toleranceValue->alignment(), Qt::AlignCenter);
    QCOMPARE(w.dropHint->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(w.keyColourLabel->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(w.size48Box->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    QCOMPARE(w.automaticKeyBox->palette().color(QPalette::WindowText), QColor(96, 96, 96));
    QCOMPARE(w.keyColourLabel->palette().color(QPalette::WindowText), QColor(96, 96, 96));
    QCOMPARE(w.toleranceFrame->palette().color(QPalette::WindowText), QColor(0, 136, 255));
    QCOMPARE(w.palette().color(QPalette::Window), QColor(0xF0, 0xF0, 0xF0));
    // Every control draws in its face alone and unshaped: as the window
    // first paints, no fallback faces are looked for nor layout tables read.
    const auto alone = QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferNoShaping);
    for (QWidget* control : w.findChildren<QWidget*>())
        QVERIFY2((control->font().styleStrategy() & alone) == alone, qPrintable(control->objectName()));
    // No control takes drops itself, so Qt hands every drop to the window.
    for (QWidget* child : w.findChildren<QWidget*>()) QVERIFY2(!child->acceptDrops(), qPrintable(child->objectName()));
}

void MainWindowTest::dropsFollowTheExtensionRule_data() {
    QTest::addColumn<QStringList>("names");  // relative to a temporary folder
    QTest::addColumn<bool>("accepted");
    QTest::newRow("jpg") << QStringList{"图片.jpg"} << true;
    QTest::newRow("bmp") << QStringList{"picture.bmp"} << true;
    QTest::newRow("ico") << QStringList{"picture.ico"} << true;
    QTest::newRow("JPG") << QStringList{"picture.JPG"} << false;
    QTest::newRow("Jpg") << QStringList{"picture.Jpg"} << false;
    QTest::newRow("jpeg") << QStringList{"picture.jpeg"} << false;
    QTest::newRow("png") << QStringList{"picture.png"} << false;
    QTest::newRow("no dot") << QStringList{"picture"} << false;
    QTest::newRow("trailing dot") << QStringList{"picture."} << false;
    QTest::newRow("dot only in a folder") << QStringList{"folder.jpg/picture"} << false;
    QTest::newRow("two pictures") << QStringList{"one.jpg", "two.jpg"} << false;
}

void MainWindowTest::dropsFollowTheExtensionRule() {
    QFETCH(QStringList, names);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));
    const ByteBuffer picture = test::framedPicture(16, qRgb(255, 255, 255), qRgb(200, 0, 0));
    QStringList paths;
    for (const QString& name : names) {
        paths << dir.filePath(name);
        QVERIFY(test::writeFile(paths.back(), picture));
    }
    Session s;
    ui::MainWindow& w = s.window();
    std::unique_ptr<QMimeData> data(test::filesData(paths));
    auto seen = accepted ? nullptr : test::pressOkOnMessages();
    // Dropped over a button, not over the picture: the window takes it.
    QVERIFY(test::dragAndDrop(w.generateButton, *data));
    if (accepted) {
        QTRY_VERIFY(w.dropHint->isHidden());
        QTRY_VERIFY(!s.document().decoding());
        QCOMPARE(s.document().pictureBytes(), picture);
    } else {
        QTRY_COMPARE(seen->size(), 1u);
        QCOMPARE(seen->at(0).text, QStringLiteral("该文件不是图片文件或暂不支持该格式图片"));
        QCOMPARE(seen->at(0).title, QStringLiteral("信息："));
        QVERIFY(seen->at(0).plain);
        QVERIFY(s.document().pictureBytes().empty());
        QVERIFY(w.dropHint->isVisible());
    }
}

void MainWindowTest::dropsOfTextAreRefused() {
    Session s;
    ui::MainWindow& w = s.window();
    QMimeData text;
    text.setText(QStringLiteral("/tmp/picture.jpg"));
    QMimeData link;
    link.setUrls({QUrl(QStringLiteral("https://example.org/picture.jpg"))});
    QVERIFY(!test::dragAndDrop(w.sourcePicture, text));
    QVERIFY(!test::dragAndDrop(w.sourcePicture, link));

    // An accepted name whose file cannot be read: the picture becomes empty
    // and the hint goes all the same.
    QTemporaryDir dir;
    std::unique_ptr<QMimeData> missing(test::filesData({dir.filePath(QStringLiteral("gone.bmp"))}));
    QVERIFY(test::dragAndDrop(w.toleranceFrame, *missing));
    QTRY_VERIFY(w.dropHint->isHidden());
    QTRY_VERIFY(!s.document().decoding());
    QVERIFY(s.document().pictureBytes().empty());
}

// The open dialog takes the picture in as a drop does, hint and all: the
// hint goes, so that "生成" never captures its text.
void MainWindowTest::openDialogLoadsAndHidesTheHint() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("source.bmp"));
    const ByteBuffer picture = test::framedPicture(16, qRgb(0, 0, 255), qRgb(255, 255, 0));
    QVERIFY(test::writeFile(path, picture));
    Session s;
    ui::MainWindow& w = s.window();

    auto offered = test::answerFileDialog(QString());
    QTest::mouseClick(w.openButton, Qt::LeftButton);
    QVERIFY(s.document().pictureBytes().empty());
    QCOMPARE(w.fileDialog.fileName(), QString());
    QVERIFY(w.dropHint->isVisible());

    test::answerFileDialog(path);
    QTest::mouseClick(w.openButton, Qt::LeftButton);
    QTRY_VERIFY(!s.document().decoding());
    QCOMPARE(s.document().pictureBytes(), picture);
    QVERIFY(w.dropHint->isHidden());
    QCOMPARE(w.fileDialog.fileName(), path);

    // Cancelled later: the picture stays, and the dialog offered the last
    // chosen name.
    offered = test::answerFileDialog(QString());
    QTest::mouseClick(w.openButton, Qt::LeftButton);
    QCOMPARE(*offered, path);
    QCOMPARE(s.document().pictureBytes(), picture);
    QVERIFY(w.dropHint->isHidden());
}

void MainWindowTest::returnPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    for (const char* name : {"按钮打开", "按钮1", "按钮保存", "按钮2", "颜色选择器1"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 Return").arg(QString::fromUtf8(name))))
            << QString::fromUtf8(name) << int(Qt::Key_Return);
        QTest::newRow(qPrintable(QStringLiteral("%1 Enter").arg(QString::fromUtf8(name))))
            << QString::fromUtf8(name) << int(Qt::Key_Enter);
    }
}

// Return and Enter press the focused button, whatever it then does: the
// open dialog, the two messages without a picture or an icon, nothing for
// 保存 before a generation, the colour picker's drop-down.
void MainWindowTest::returnPressesTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    Session s;
    auto* target = s.window().findChild<QPushButton*>(button);
    QVERIFY(target != nullptr);
    QSignalSpy clicked(target, &QPushButton::clicked);
    test::whenModal<QDialog>([](QDialog* shown) { shown->reject(); });
    target->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(target, static_cast<Qt::Key>(key));
    QCOMPARE(clicked.size(), 1);
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

void MainWindowTest::focusedControlShowsAFocusMark_data() {
    QTest::addColumn<QString>("control");
    for (const char* name :
         {"按钮2", "选择框3", "颜色选择器1", "滑块条1", "选择框2", "选择框1", "按钮打开", "按钮保存", "按钮1"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

// A control focused by a click (not only by Tab) looks different from the
// same control without the focus.
void MainWindowTest::focusedControlShowsAFocusMark() {
    QFETCH(QString, control);
    Session s;
    ui::MainWindow& w = s.window();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* target = w.findChild<QWidget*>(control);
    QVERIFY(target != nullptr);
    // Somewhere else first, so that the control is seen without the focus.
    QWidget* elsewhere = target == w.generateButton ? static_cast<QWidget*>(w.editButton) : w.generateButton;
    elsewhere->setFocus(Qt::MouseFocusReason);
    QVERIFY(!target->hasFocus());
    const QImage without = test::grabExactly(target, target->rect());
    target->setFocus(Qt::MouseFocusReason);
    QVERIFY(target->hasFocus());
    const QImage with = test::grabExactly(target, target->rect());
    QVERIFY2(with != without, "no focus mark");
}

// Drops and the dialog's filter still leave PNG out, but a PNG whose name
// is typed into the dialog is drawn like any picture, its transparency over
// the button face, instead of a blank box.
void MainWindowTest::aPngNamedInTheOpenDialogIsDrawn() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    QImage logo(32, 32, QImage::Format_ARGB32);
    logo.fill(qRgba(0, 0, 255, 255));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) logo.setPixel(x, y, qRgba(255, 0, 0, 0));  // top-left quarter clear
    QVERIFY(logo.save(path, "PNG"));
    Session s;
    ui::MainWindow& w = s.window();

    test::answerFileDialog(path);
    QTest::mouseClick(w.openButton, Qt::LeftButton);
    QTRY_VERIFY(!s.document().decoding());
    QCOMPARE(s.document().pictureBytes(), test::readFile(path));
    const QImage shown = w.sourcePicture->grab().toImage();
    const QPoint origin = w.sourcePicture->clientRect().topLeft();
    const QSize client = w.sourcePicture->clientRect().size();
    const imaging::Rgb face = icon::kButtonFace;
    QCOMPARE(shown.pixel(origin + QPoint(client.width() / 8, client.height() / 8)), qRgb(face.r, face.g, face.b));
    QCOMPARE(shown.pixel(origin + QPoint(client.width() * 3 / 4, client.height() * 3 / 4)), qRgb(0, 0, 255));
}

// A large picture made here (a 75 MB bitmap, read and drawn in a second or
// more): the drop returns at once, the file is read and drawn off the
// window's thread, and meanwhile the window shows it is busy, paints, takes
// clicks, another drop and Esc, each within 100 ms; how late its event loop
// ever ran while the picture arrived is printed. "生成" pressed meanwhile
// makes the icon of that picture once it arrives; a newer picture takes the
// place of one still arriving.
void MainWindowTest::answersWhileAPictureDecodes() {
    QTemporaryDir dir;
    const QString slow = dir.filePath(QStringLiteral("slow.bmp"));
    QVERIFY(test::writeFile(slow, test::framedPicture(5000, qRgb(255, 255, 255), qRgb(255, 0, 0))));
    const QString quick = dir.filePath(QStringLiteral("quick.bmp"));
    const ByteBuffer quickPicture = test::framedPicture(16, qRgb(255, 255, 255), qRgb(0, 0, 255));
    QVERIFY(test::writeFile(quick, quickPicture));
    Session s;
    ui::MainWindow& w = s.window();
    QElapsedTimer clock;
    auto within100ms = [&clock](const char* what) {
        const qint64 ms = clock.elapsed();
        qInfo("%s: %lld ms", what, static_cast<long long>(ms));
        QVERIFY2(ms < 100, qPrintable(QStringLiteral("%1 took %2 ms").arg(QLatin1String(what)).arg(ms)));
    };
    // The drop is handed on from the event loop: it is taken once the
    // document has its picture on the way.
    auto drop = [&](const QString& path) {
        const std::unique_ptr<QMimeData> data(test::filesData({path}));
        QSignalSpy dropped(w.dropTarget, &ui::FileDropTarget::filesDropped);
        clock.start();
        QVERIFY(test::dragAndDrop(w.generateButton, *data));
        while (dropped.isEmpty() && clock.elapsed() < 10000) QCoreApplication::processEvents();
    };
    // The longest the event loop kept a zero timer waiting until the picture
    // arrived, sampled every 20 ms.
    auto latenessUntilArrived = [&s] {
        qint64 worst = 0;
        QElapsedTimer waited;
        waited.start();
        while (s.document().decoding() && waited.elapsed() < 60000) {
            QElapsedTimer late;
            late.start();
            bool ran = false;
            QTimer::singleShot(0, [&ran] { ran = true; });
            while (!ran) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            worst = std::max(worst, late.elapsed());
            QTest::qWait(20);
        }
        return worst;
    };
    // The colour of the middle of the icon shown.
    auto iconMiddle = [&w] { return w.iconPicture->grab().toImage().pixel(24, 24); };

    drop(slow);
    within100ms("the drop of a 75 MB picture");
    QVERIFY2(s.document().decoding(), "the picture arrived before the drop was answered");
    QCOMPARE(w.cursor().shape(), Qt::BusyCursor);
    clock.start();
    w.repaint();
    within100ms("a paint");
    clock.start();
    QTest::mouseClick(w.generateButton, Qt::LeftButton);
    within100ms("a click on 生成");
    QVERIFY(s.document().generateWaiting());
    QVERIFY(!s.document().hasIcon());
    const qint64 worst = latenessUntilArrived();
    qInfo("the event loop was at most %lld ms late while the picture arrived", static_cast<long long>(worst));
    QVERIFY2(worst < 500, "the window stopped answering");
    QVERIFY(!s.document().decoding());
    QVERIFY(s.document().hasIcon());
    QCOMPARE(iconMiddle(), qRgb(255, 0, 0));
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);

    // A newer picture takes the place of the one arriving.
    drop(slow);
    QVERIFY(s.document().decoding());
    drop(quick);
    within100ms("a second drop");
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(!s.document().decoding(), 30000);
    qInfo("the small picture arrived %lld ms after it replaced the large one", static_cast<long long>(clock.elapsed()));
    QCOMPARE(s.document().pictureBytes(), quickPicture);
    QCOMPARE(s.document().sourceBox().rgb, icon::sourceBoxRendering(quickPicture).value.rgb);
    QTest::mouseClick(w.generateButton, Qt::LeftButton);
    QCOMPARE(iconMiddle(), qRgb(0, 0, 255));

    // Esc while a picture arrives closes the window at once.
    drop(slow);
    QVERIFY(s.document().decoding());
    QVERIFY(QTest::qWaitForWindowActive(&w));
    clock.start();
    QTest::keyClick(&w, Qt::Key_Escape);
    within100ms("Esc");
    QVERIFY(!w.isVisible());
    QVERIFY2(s.document().decoding(), "the picture arrived before Esc was answered");
}

void MainWindowTest::sizeBoxesFollowTheirTable_data() {
    QTest::addColumn<bool>("before48");
    QTest::addColumn<bool>("before16");
    QTest::addColumn<int>("click");
    QTest::addColumn<bool>("after48");
    QTest::addColumn<bool>("after16");
    QTest::addColumn<int>("size");
    QTest::newRow("48 on, click 48") << true << false << 48 << false << false << 48;
    QTest::newRow("48 on, click 16") << true << false << 16 << false << true << 16;
    QTest::newRow("16 on, click 48") << false << true << 48 << true << false << 48;
    QTest::newRow("16 on, click 16") << false << true << 16 << false << false << 16;
    QTest::newRow("none, click 48") << false << false << 48 << true << false << 48;
    QTest::newRow("none, click 16") << false << false << 16 << false << true << 16;
}

void MainWindowTest::sizeBoxesFollowTheirTable() {
    QFETCH(bool, before48);
    QFETCH(bool, before16);
    QFETCH(int, click);
    QFETCH(bool, after48);
    QFETCH(bool, after16);
    QFETCH(int, size);
    Session s;
    ui::MainWindow& w = s.window();
    // The size in force beforehand is the other one, so the click shows.
    s.document().clickSizeBox(click == 48 ? 16 : 48, false);
    w.size48Box->setChecked(before48);
    w.size16Box->setChecked(before16);
    QCheckBox* clicked = click == 48 ? w.size48Box : w.size16Box;
    QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(8, clicked->height() / 2));
    QCOMPARE(w.size48Box->isChecked(), after48);
    QCOMPARE(w.size16Box->isChecked(), after16);
    QCOMPARE(s.document().iconSize(), size);
    QCOMPARE(s.document().sizeBoxChecked(48), after48);
    QCOMPARE(s.document().sizeBoxChecked(16), after16);
}

void MainWindowTest::pickingAColourSetsTheKeyAndStopsAutomaticKeying() {
    Session s;
    ui::MainWindow& w = s.window();
    QTest::mouseClick(w.keyColourPicker, Qt::LeftButton);
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup != nullptr);
    QTest::mouseClick(popup->findChild<QToolButton*>(QStringLiteral("swatchFF0000")), Qt::LeftButton);
    QCOMPARE(s.document().keyColour(), (icon::KeyColour{0, 0, 255}));
    QVERIFY(!w.automaticKeyBox->isChecked());

    // Checking automatic keying again is the user's; it stays until a pick.
    QTest::mouseClick(w.automaticKeyBox, Qt::LeftButton, {}, QPoint(8, 12));
    QVERIFY(w.automaticKeyBox->isChecked());

    test::whenModal<QColorDialog>([](QColorDialog* dialog) {
        dialog->setCurrentColor(QColor(255, 128, 0));
        dialog->accept();
    });
    QTest::mouseClick(w.keyColourPicker, Qt::LeftButton);
    QTest::mouseClick(QApplication::activePopupWidget()->findChild<QPushButton*>(QStringLiteral("otherColours")),
                      Qt::LeftButton);
    QTRY_COMPARE(s.document().keyColour(), (icon::KeyColour{0, 128, 255}));
    QVERIFY(!w.automaticKeyBox->isChecked());
}

void MainWindowTest::sliderSetsLabelAndTolerance_data() {
    QTest::addColumn<int>("key");  // 0: set to 35 after moving away
    QTest::addColumn<int>("expected");
    QTest::newRow("Home") << int(Qt::Key_Home) << 0;
    QTest::newRow("End") << int(Qt::Key_End) << 100;
    QTest::newRow("back to 35") << 0 << 35;
}

void MainWindowTest::sliderSetsLabelAndTolerance() {
    QFETCH(int, key);
    QFETCH(int, expected);
    Session s;
    ui::MainWindow& w = s.window();
    w.toleranceSlider->setFocus();
    if (key != 0) {
        QTest::keyClick(w.toleranceSlider, static_cast<Qt::Key>(key));
    } else {
        QTest::keyClick(w.toleranceSlider, Qt::Key_Left);
        QCOMPARE(s.document().tolerance(), 34);
        QTest::keyClick(w.toleranceSlider, Qt::Key_Right);
    }
    QCOMPARE(w.toleranceSlider->value(), expected);
    QCOMPARE(w.toleranceValue->text(), QString::number(expected));
    QCOMPARE(s.document().tolerance(), expected);
}

YZ_UI_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
