// "生成" and "保存" on the real main window: the capture with and without
// the hint, the keying cases that need the window, agreement with the
// converter, and saves that succeed, are cancelled or fail.

#include <unistd.h>

#include <QImageReader>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include "icon/source_box.h"
#include "icon/icon_layout.h"
#include "icon/keying.h"
#include "imaging/program_icon_fixture.h"
#include "ui/main_window_support.h"

using namespace yz;
using yz::test::Session;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kRed = 0xFFC80000;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kPureRed = 0xFFFF0000;

// Runs the rest of a scope as the user "nobody" when the tests run as root,
// for whom permission bits would not stop a write.
struct WithoutRootPowers {
    bool switched = false;
    WithoutRootPowers() { switched = ::geteuid() == 0 && ::seteuid(65534) == 0; }
    ~WithoutRootPowers() {
        if (switched && ::seteuid(0) != 0) qFatal("could not get root back");
    }
};

// Takes a picture in through a drop, which hides the hint.
void dropPicture(ui::MainWindow& w, const QString& path) {
    std::unique_ptr<QMimeData> data(test::filesData({path}));
    QSignalSpy dropped(w.dropTarget, &ui::FileDropTarget::filesDropped);
    QVERIFY(test::dragAndDrop(w.generateButton, *data));
    // The window's handler was connected first, so it has run by now.
    QTRY_COMPARE(dropped.size(), 1);
    QTRY_VERIFY(!w.document().decoding());
    QCOMPARE(w.document().pictureBytes(), test::readFile(path));
    QVERIFY(w.dropHint->isHidden());
}

// Takes a picture in through the open dialog, which hides the hint too.
void openPicture(ui::MainWindow& w, const QString& path) {
    test::answerFileDialog(path);
    QTest::mouseClick(w.openButton, Qt::LeftButton);
    QTRY_VERIFY(!w.document().decoding());
    QCOMPARE(w.document().pictureBytes(), test::readFile(path));
    QVERIFY(w.dropHint->isHidden());
}

void generate(ui::MainWindow& w) { QTest::mouseClick(w.generateButton, Qt::LeftButton); }


// Confirms Qt's "replace it?" question when one comes, then records any
// message of ours that follows.
struct SaveAnswers {
    std::shared_ptr<bool> askedToReplace = std::make_shared<bool>(false);
    std::shared_ptr<std::vector<test::SeenMessage>> messages = std::make_shared<std::vector<test::SeenMessage>>();
};

SaveAnswers answerSave(const QString& path) {
    SaveAnswers answers;
    test::answerFileDialog(path);
    auto isQuestion = [](QMessageBox* box) { return box->button(QMessageBox::Yes) != nullptr; };
    test::whenModal<QMessageBox>(
        [asked = answers.askedToReplace](QMessageBox* box) {
            *asked = true;
            box->button(QMessageBox::Yes)->click();
        },
        10000, isQuestion);
    test::whenModal<QMessageBox>(
        [seen = answers.messages](QMessageBox* box) {
            seen->push_back({box->text(), box->windowTitle(), box->icon() == QMessageBox::NoIcon});
            box->button(QMessageBox::Ok)->click();
        },
        10000, [](QMessageBox* box) { return box->button(QMessageBox::Yes) == nullptr; });
    return answers;
}

}  // namespace

class GenerateSaveTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        test::failOnUnexpectedWarnings();
        QVERIFY(dir_.isValid());
    }
    void cleanup() { test::stopWaiting(); }

    void withoutAPictureItSaysSo();
    void generatesAndSavesAnIconOthersRead_data();
    void generatesAndSavesAnIconOthersRead();
    void agreesWithTheConverter_data();
    void agreesWithTheConverter();
    void keyColourFollowsTheAutomaticBox();
    void aSecondRunDiscardsEdits();
    void saveDoesNothingBeforeAGeneration();
    void cancelledSaveWritesNothing();
    void saveReplacesALongerFileWhole();
    void failedSaveSaysSoAndKeepsTheOldFile();
    void saveNeverOffersTheSourcePicture();
    void aDroppedPictureProposesItsOwnIcon();

private:
    QString picture(const QString& name, const ByteBuffer& bytes) {
        const QString path = dir_.filePath(name);
        if (!test::writeFile(path, bytes)) qFatal("cannot write a fixture");
        return path;
    }
    QTemporaryDir dir_;
};

void GenerateSaveTest::withoutAPictureItSaysSo() {
    Session s;
    auto seen = test::pressOkOnMessages();
    generate(s.window());
    QCOMPARE(seen->size(), 1u);
    QCOMPARE(seen->at(0).text, QStringLiteral("请先加入需要生成的图片"));
    QCOMPARE(seen->at(0).title, QStringLiteral("信息："));
    QVERIFY(seen->at(0).plain);
    QVERIFY(!s.document().hasIcon());
    QVERIFY(s.document().editedPixels().empty());
    QVERIFY(s.window().iconPicture->picture().empty());
}

void GenerateSaveTest::generatesAndSavesAnIconOthersRead_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("snapshotLength");
    QTest::addColumn<int>("pixelLength");
    QTest::addColumn<int>("iconLength");
    QTest::newRow("48") << 48 << 6912 << 9216 << 9662;
    QTest::newRow("16") << 16 << 768 << 1024 << 1150;
}

// Load, generate, save, and read the saved file back with Qt's own ICO
// reader: the background keyed out, the block kept.
void GenerateSaveTest::generatesAndSavesAnIconOthersRead() {
    QFETCH(int, size);
    QFETCH(int, snapshotLength);
    QFETCH(int, pixelLength);
    QFETCH(int, iconLength);
    const QString source = picture(QStringLiteral("framed.bmp"), test::framedPicture(64, kWhite, kRed));
    Session s;
    ui::MainWindow& w = s.window();
    if (size == 16) QTest::mouseClick(w.size16Box, Qt::LeftButton, {}, QPoint(8, 12));
    dropPicture(w, source);
    generate(w);

    const app::IconDocument& document = s.document();
    // The source box's drawing reduced to the icon's size, bottom row first
    // as the icon stores it.
    const imaging::RgbImage reduced =
        imaging::resampleImage(icon::sourceBoxRendering(test::readFile(source)).value, size, size);
    ByteBuffer snap;
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) snap.insert(snap.end(), {reduced.pixel(x, y).b, reduced.pixel(x, y).g, reduced.pixel(x, y).r});
    QCOMPARE(snap.size(), std::size_t(snapshotLength));
    const ByteBuffer& pixels = document.editedPixels();
    const ByteBuffer& iconFile = document.iconFile();
    QCOMPARE(pixels.size(), std::size_t(pixelLength));
    QCOMPARE(iconFile.size(), std::size_t(iconLength));
    QCOMPARE(iconFile, imaging::test::programIconFileOf(size, pixels));
    QCOMPARE(w.iconPicture->picture(), iconFile);
    // The key is the reduced picture's top-right pixel, white here.
    QCOMPARE(document.keyColour(), (icon::KeyColour{snap[snap.size() - 3], snap[snap.size() - 2], snap[snap.size() - 1]}));
    QCOMPARE(document.keyColour(), (icon::KeyColour{255, 255, 255}));
    // Alpha: 0 exactly where the reduced pixel lies within 35 of the key;
    // colour bytes copied either way.
    int transparent = 0;
    for (std::size_t k = 0; k < pixels.size() / 4; ++k) {
        const std::uint8_t* p = pixels.data() + 4 * k;
        const std::uint8_t* q = snap.data() + 3 * k;
        QCOMPARE(ByteBuffer(p, p + 3), ByteBuffer(q, q + 3));
        const bool background = std::abs(q[0] - 255) <= 35 && std::abs(q[1] - 255) <= 35 && std::abs(q[2] - 255) <= 35;
        QCOMPARE(int(p[3]), background ? 0 : 255);
        transparent += background;
    }
    QVERIFY(transparent > 0 && transparent < size * size);

    const QString saved = dir_.filePath(QStringLiteral("saved-%1.ico").arg(size));
    SaveAnswers answers = answerSave(saved);
    QTest::mouseClick(w.saveButton, Qt::LeftButton);
    QVERIFY(!*answers.askedToReplace);
    QVERIFY(answers.messages->empty());  // a successful save says nothing
    QCOMPARE(test::readFile(saved), iconFile);

    QImageReader reader(saved, "ico");
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(size, size));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(size - 1, size - 1)), 0);
    const QRgb centre = image.pixel(size / 2, size / 2);
    QCOMPARE(qAlpha(centre), 255);
    QCOMPARE(centre & 0xFFFFFF, kRed & 0xFFFFFF);
}

void GenerateSaveTest::agreesWithTheConverter_data() {
    QTest::addColumn<QString>("file");  // empty: the BMP fixture
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("byDialog");  // taken in through "更换图片", else dropped
    for (bool byDialog : {false, true}) {
        const char* way = byDialog ? "opened" : "dropped";
        QTest::addRow("BMP at 48, %s", way) << QString() << 48 << byDialog;
        QTest::addRow("BMP at 16, %s", way) << QString() << 16 << byDialog;
        QTest::addRow("JPEG photo at 48, %s", way) << QStringLiteral("libjpeg-turbo/testorig.jpg") << 48 << byDialog;
        QTest::addRow("ICO at 16, %s", way) << QStringLiteral("wuffs/hippopotamus.regular.ico") << 16 << byDialog;
    }
}

// The program's capture of 图片框1 is the converter's drawing of the same
// file, so both produce the same snapshot and icon, however the picture was
// taken in: the hint is hidden either way and never reaches the icon.
void GenerateSaveTest::agreesWithTheConverter() {
    QFETCH(QString, file);
    QFETCH(int, size);
    QFETCH(bool, byDialog);
    QString source;
    if (file.isEmpty()) {
        source = picture(QStringLiteral("agree.bmp"), test::makeBmp(37, 23, [](int x, int y) {
                             return qRgb(x * 7, y * 11, (x * y) % 256);
                         }));
    } else {
        source = QStringLiteral(YZICON_TESTDATA_DIR "/") + file;
        if (!QFileInfo::exists(source)) QSKIP("third-party test pictures not present");
    }
    const ByteBuffer bytes = test::readFile(source);
    const imaging::Rendering drawn = icon::sourceBoxRendering(bytes);
    QVERIFY2(drawn.ok(), drawn.error.c_str());

    Session s;
    ui::MainWindow& w = s.window();
    if (size == 16) QTest::mouseClick(w.size16Box, Qt::LeftButton, {}, QPoint(8, 12));
    if (byDialog)
        openPicture(w, source);
    else
        dropPicture(w, source);
    generate(w);
    QCOMPARE(s.document().sourceBox().rgb, drawn.value.rgb);
    QCOMPARE(w.sourcePicture->grab().toImage().convertToFormat(QImage::Format_RGB32), test::toQImage(drawn.value));

#ifdef YZICON_CONVERT_PATH
    const QString output = dir_.filePath(QStringLiteral("converted.ico"));
    QProcess convert;
    convert.start(QStringLiteral(YZICON_CONVERT_PATH),
                  {QStringLiteral("--size"), QString::number(size), QStringLiteral("-o"), output, source});
    QVERIFY(convert.waitForFinished(30000));
    QVERIFY2(convert.exitCode() == 0, convert.readAllStandardError().constData());
    QCOMPARE(test::readFile(output), s.document().iconFile());
#endif
}

void GenerateSaveTest::keyColourFollowsTheAutomaticBox() {
    const QString whiteGround = picture(QStringLiteral("white.bmp"), test::framedPicture(32, kWhite, kPureRed));
    const QString blueGround = picture(QStringLiteral("blue.bmp"), test::framedPicture(32, kBlue, kWhite));
    Session s;
    ui::MainWindow& w = s.window();
    const app::IconDocument& document = s.document();
    auto alphaAt = [&document](int x, int y) {
        return int(document.editedPixels()[icon::pixelOffset(48, x, y) + 3]);
    };

    // Automatic: a new picture gives a new key.
    dropPicture(w, whiteGround);
    generate(w);
    QCOMPARE(document.keyColour(), (icon::KeyColour{255, 255, 255}));
    dropPicture(w, blueGround);
    generate(w);
    QCOMPARE(document.keyColour(), (icon::KeyColour{255, 0, 0}));
    QCOMPARE(alphaAt(0, 0), 0);
    QCOMPARE(alphaAt(24, 24), 255);

    // Unchecked by hand: the key of the last automatic run stays.
    QTest::mouseClick(w.automaticKeyBox, Qt::LeftButton, {}, QPoint(8, 12));
    QVERIFY(!w.automaticKeyBox->isChecked());
    dropPicture(w, whiteGround);
    generate(w);
    QCOMPARE(document.keyColour(), (icon::KeyColour{255, 0, 0}));
    QCOMPARE(alphaAt(0, 0), 255);  // white is not blue

    // A picked colour unchecks the box and is the key: the red block goes.
    QTest::mouseClick(w.keyColourPicker, Qt::LeftButton);
    QTest::mouseClick(QApplication::activePopupWidget()->findChild<QToolButton*>(QStringLiteral("swatchFF0000")),
                      Qt::LeftButton);
    QVERIFY(!w.automaticKeyBox->isChecked());
    generate(w);
    QCOMPARE(document.keyColour(), (icon::KeyColour{0, 0, 255}));
    QCOMPARE(alphaAt(24, 24), 0);
    QCOMPARE(alphaAt(0, 0), 255);
}

void GenerateSaveTest::aSecondRunDiscardsEdits() {
    const QString source = picture(QStringLiteral("edit.bmp"), test::framedPicture(32, kWhite, kRed));
    Session s;
    ui::MainWindow& w = s.window();
    app::IconDocument& document = s.document();
    dropPicture(w, source);
    generate(w);
    const ByteBuffer first = document.editedPixels();
    QVERIFY(!document.openEditor());
    document.press(24, 24);
    document.finishEditing();
    QVERIFY(document.editedPixels() != first);
    generate(w);
    QCOMPARE(document.editedPixels(), first);
    QCOMPARE(w.iconPicture->picture(), document.iconFile());
}

void GenerateSaveTest::saveDoesNothingBeforeAGeneration() {
    Session s;
    bool anythingShown = false;
    test::whenModal<QWidget>([&anythingShown](QWidget* shown) {
        anythingShown = true;
        shown->close();
    }, 1000);
    QTest::mouseClick(s.window().saveButton, Qt::LeftButton);
    QTest::qWait(100);
    QVERIFY(!anythingShown);
    QCOMPARE(s.window().fileDialog.kind(), ui::FileDialog::Kind::Open);
}

void GenerateSaveTest::cancelledSaveWritesNothing() {
    const QString source = picture(QStringLiteral("cancel.bmp"), test::framedPicture(32, kWhite, kRed));
    Session s;
    ui::MainWindow& w = s.window();
    dropPicture(w, source);
    generate(w);
    const QStringList before = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    test::answerFileDialog(QString());
    QTest::mouseClick(w.saveButton, Qt::LeftButton);
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), before);
    QCOMPARE(w.fileDialog.fileName(), QString());
}

void GenerateSaveTest::saveReplacesALongerFileWhole() {
    const QString source = picture(QStringLiteral("long.bmp"), test::framedPicture(32, kWhite, kRed));
    const QString target = picture(QStringLiteral("existing.ico"), ByteBuffer(20000, 0x5A));
    Session s;
    ui::MainWindow& w = s.window();
    QTest::mouseClick(w.size16Box, Qt::LeftButton, {}, QPoint(8, 12));
    dropPicture(w, source);
    generate(w);
    SaveAnswers answers = answerSave(target);
    QTest::mouseClick(w.saveButton, Qt::LeftButton);
    QVERIFY(*answers.askedToReplace);
    QVERIFY(answers.messages->empty());
    QCOMPARE(test::readFile(target), s.document().iconFile());
    QCOMPARE(QFileInfo(target).size(), 1150);
}

void GenerateSaveTest::failedSaveSaysSoAndKeepsTheOldFile() {
    const QString source = picture(QStringLiteral("locked.bmp"), test::framedPicture(32, kWhite, kRed));
    QVERIFY(QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                   QFile::ExeOther));
    const QString folder = dir_.filePath(QStringLiteral("locked"));
    QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("locked")));
    const QString target = folder + QStringLiteral("/old.ico");
    const ByteBuffer old(777, 0x33);
    QVERIFY(test::writeFile(target, old));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::ExeOther));
    Session s;
    ui::MainWindow& w = s.window();
    dropPicture(w, source);
    generate(w);
    SaveAnswers answers = answerSave(target);
    {
        WithoutRootPowers asUser;
        QTest::mouseClick(w.saveButton, Qt::LeftButton);
    }
    QVERIFY(*answers.askedToReplace);
    QCOMPARE(answers.messages->size(), 1u);
    QCOMPARE(answers.messages->at(0).text, QStringLiteral("保存失败，请检查保存位置是否可以写入"));
    QCOMPARE(answers.messages->at(0).title, QStringLiteral("信息："));
    QCOMPARE(test::readFile(target), old);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("old.ico")});
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// After a picture was opened, the save dialog proposes the picture's name
// with the extension .ico in its folder, never the picture itself; once an
// icon has been saved, that icon; a picture that is itself that .ico, only
// its folder. The dialog keeps its settings as before.
void GenerateSaveTest::saveNeverOffersTheSourcePicture() {
    const ByteBuffer photo = test::framedPicture(32, kWhite, kRed);
    const QString source = picture(QStringLiteral("logo.bmp"), photo);
    Session s;
    ui::MainWindow& w = s.window();
    openPicture(w, source);
    generate(w);

    auto offered = test::answerFileDialog(QString());
    QTest::mouseClick(w.saveButton, Qt::LeftButton);
    const QString icon = dir_.filePath(QStringLiteral("logo.ico"));
    QCOMPARE(*offered, icon);
    QCOMPARE(w.fileDialog.fileName(), source);  // a cancel changes nothing
    QCOMPARE(w.fileDialog.kind(), ui::FileDialog::Kind::Save);
    QCOMPARE(w.fileDialog.filter(), QStringLiteral("图片文件（*.ico）|*.ico"));
    QCOMPARE(w.fileDialog.defaultExtension(), QStringLiteral("图片文件（*.ico）|*.ico"));

    // Taking the proposal writes the icon beside the picture.
    test::whenModal<QFileDialog>([&offered](QFileDialog* d) {
        *offered = d->selectedFiles().value(0);
        static_cast<QDialog*>(d)->accept();
    });
    QTest::mouseClick(w.saveButton, Qt::LeftButton);
    QCOMPARE(*offered, icon);
    QCOMPARE(test::readFile(icon), s.document().iconFile());
    QCOMPARE(test::readFile(source), photo);

    // The icon saved last is proposed next, and the open dialog too starts
    // from it.
    offered = test::answerFileDialog(QString());
    QTest::mouseClick(w.saveButton, Qt::LeftButton);
    QCOMPARE(*offered, icon);
    offered = test::answerFileDialog(QString());
    QTest::mouseClick(w.openButton, Qt::LeftButton);
    QCOMPARE(*offered, icon);

    // A picture opened under the very name its icon would get.
    const QString named = picture(QStringLiteral("named.ico"), s.document().iconFile());
    openPicture(w, named);
    generate(w);
    QString folder;
    test::whenModal<QFileDialog>([&](QFileDialog* d) {
        *offered = d->selectedFiles().value(0);
        folder = d->directory().absolutePath();
        d->reject();
    });
    QTest::mouseClick(w.saveButton, Qt::LeftButton);
    QVERIFY(*offered != named);
    QCOMPARE(folder, dir_.path());
}

// A dropped picture proposes its own NAME.ico beside it, as an opened one
// does: in a fresh run, and after another picture came through the dialog.
void GenerateSaveTest::aDroppedPictureProposesItsOwnIcon() {
    const QString circle = picture(QStringLiteral("circle.bmp"), test::framedPicture(32, kWhite, kRed));
    const QString hat = picture(QStringLiteral("hat.bmp"), test::framedPicture(32, kBlue, kWhite));
    Session s;
    ui::MainWindow& w = s.window();
    dropPicture(w, hat);
    generate(w);
    auto offered = test::answerFileDialog(QString());
    QTest::mouseClick(w.saveButton, Qt::LeftButton);
    QCOMPARE(*offered, dir_.filePath(QStringLiteral("hat.ico")));

    openPicture(w, circle);
    dropPicture(w, hat);
    generate(w);
    offered = test::answerFileDialog(QString());
    QTest::mouseClick(w.saveButton, Qt::LeftButton);
    QCOMPARE(*offered, dir_.filePath(QStringLiteral("hat.ico")));
    // The open dialog still starts from the name chosen in it.
    offered = test::answerFileDialog(QString());
    QTest::mouseClick(w.openButton, Qt::LeftButton);
    QCOMPARE(*offered, circle);
}

YZ_UI_TEST_MAIN(GenerateSaveTest)
#include "generate_save_test.moc"
