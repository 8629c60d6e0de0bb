// A long random use of the program: a seeded sequence of user actions over
// the main window, the editor and the help window, with the state checked
// after every single action.
//
//   YZICON_SOAK_ACTIONS  how many actions (default 1500; 20000 and more by hand)
//   YZICON_SOAK_SEED     the seed (default fixed, so a run is repeatable)
//
// A failure prints the seed, the action's number and the actions before it,
// which is all it takes to replay the run up to that point.

#include <QBuffer>
#include <QColorDialog>
#include <QDirIterator>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <deque>
#include <random>

#include "app/icon_document.h"
#include "imaging/program_icon_fixture.h"
#include "imaging/render.h"
#include "icon/icon_layout.h"
#include "icon/keying.h"
#include "ui/main_window_support.h"
#include "modal_answerer.h"
#include "ui/controls/buttons.h"
#include "ui/controls/colour_picker.h"
#include "ui/controls/colours.h"
#include "ui/controls/hyperlink_label.h"
#include "ui/controls/labels.h"
#include "ui/controls/picture_box.h"
#include "ui/editor/editor_window.h"
#include "ui/editor/help_window.h"
#include "ui/main/main_window.h"
#include "ui/ui_test_support.h"

using namespace yz;
using editor::EditorWindow;

namespace {

const QString kNotAPicture = QStringLiteral("该文件不是图片文件或暂不支持该格式图片");
const QString kNoPicture = QStringLiteral("请先加入需要生成的图片");
const QString kNoIcon = QStringLiteral("请先生成ICO图片");
const QString kNothingToUndo = QStringLiteral("已到达最初状态");

// Reads an environment variable as a whole number; when it is unset, empty or not a number,
// toLongLong reports failure and the fallback is returned, so YZICON_SOAK_ACTIONS=abc runs the
// default count.
long long environmentNumber(const char* name, long long fallback) {
    bool ok = false;
    const long long value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok ? value : fallback;
}

// What a drop or the open dialog should put into 图片框1: the file's bytes,
// or nothing when it is not a readable regular file.
ByteBuffer expectedContent(const QString& path) {
    // A directory with an accepted name (folder.jpg) or a path never written (gone.bmp) fails
    // isFile, so the expected content is empty.
    return QFileInfo(path).isFile() ? test::readFile(path) : ByteBuffer{};
}

// The rule a dropped path must pass: everything after its last "." is
// exactly jpg, bmp or ico.
bool extensionAccepted(const QString& paths) {
    // The search runs over the whole path, not just the file name, so a dot in a folder name
    // counts when the file name has none: "dotted.jpg/inside" yields "jpg/inside" and is refused.
    const qsizetype dot = paths.lastIndexOf(QLatin1Char('.'));
    // With no dot at all the whole path is compared, which never equals a bare extension. The
    // comparison is case-sensitive: "upper.JPG" and "mixed.Bmp" are refused, and "trailing." gives
    // an empty extension.
    const QString extension = dot < 0 ? paths : paths.mid(dot + 1);
    return extension == QLatin1String("jpg") || extension == QLatin1String("bmp") ||
           extension == QLatin1String("ico");
}

// True only when Qt's ICO reader decodes the bytes and the image it returns is size by size;
// undecodable bytes give a null image and so false.
bool decodesAsIcon(const ByteBuffer& bytes, int size) {
    // The "ICO" format is forced, so bytes that would decode only as another format are not
    // accepted here.
    const QImage image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "ICO");
    return !image.isNull() && image.size() == QSize(size, size);
}

// The pictures a user might hand to the program: small ones made here, the
// decoders' seed pictures in every format, whatever fixtures the tests keep,
// and spoiled or misnamed copies of them.
class PictureShelf {
public:
    // The order of the steps fixes how many random numbers each one draws, so the same seed always
    // builds the same shelf with the same names. addSpoiled must follow both addCopies calls,
    // because it works through the originals they collect.
    explicit PictureShelf(const QString& folder, std::mt19937_64& random) : folder_(folder) {
        addGenerated();
        const QString source = QStringLiteral(YZICON_SOURCE_DIR);
        addCopies(source + QStringLiteral("/fuzz/seeds"), random);
        addCopies(source + QStringLiteral("/tests/fixtures"), random);
        addSpoiled(random);
        addRefusedNames();
    }

    const QStringList& accepted() const { return accepted_; }  // extension jpg, bmp or ico
    const QStringList& refused() const { return refused_; }
    // Regular files with an extension, whatever it is: what the open
    // dialog may choose.
    const QStringList& regular() const { return regular_; }

private:
    // Writes bytes under name inside the shelf's folder and files the path by its name alone: into
    // regular_ when it has a suffix, and into accepted_ or refused_ by extensionAccepted. A failed
    // write only warns, so the path is still listed.
    QString put(const QString& name, const ByteBuffer& bytes) {
        const QString path = folder_ + QLatin1Char('/') + name;
        if (!test::writeFile(path, bytes)) qWarning("could not write %s", qPrintable(path));
        // Once a save has set the dialog's default extension, the open
        // dialog completes a name typed without one (and then finds no such
        // file); the shelf offers it only names that have one.
        if (!QFileInfo(path).suffix().isEmpty()) regular_ << path;
        (extensionAccepted(path) ? accepted_ : refused_) << path;
        return path;
    }

    // Small valid pictures made in place: two framed bitmaps, a gradient, a single pixel and a
    // JPEG, giving the run pictures that always decode.
    void addGenerated() {
        // The first number is passed as the picture's size; the two colours are handed to
        // test::framedPicture as given.
        put(QStringLiteral("white-red.bmp"), test::framedPicture(64, qRgb(255, 255, 255), qRgb(200, 30, 30)));
        put(QStringLiteral("blue-yellow.bmp"), test::framedPicture(130, qRgb(0, 0, 255), qRgb(250, 240, 10)));
        // Channel values above 255 are passed as computed, so what qRgb makes of them decides the
        // gradient's colours; the product x*y is masked to a byte.
        put(QStringLiteral("gradient.bmp"), test::makeBmp(37, 23, [](int x, int y) {
                return qRgb(x * 7, y * 11, (x * y) & 0xFF);
            }));
        put(QStringLiteral("one-pixel.bmp"), test::makeBmp(1, 1, [](int, int) { return qRgb(9, 99, 199); }));
        QImage photo(90, 60, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x * 2, 255 - y * 3, 128));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        // The JPEG goes onto the shelf only when the buffer opens and the encoder succeeds; on a
        // Qt build without a JPEG writer it is quietly left out.
        if (buffer.open(QIODevice::WriteOnly) && photo.save(&buffer, "JPG", 85))
            put(QStringLiteral("photo.jpg"), ByteBuffer(jpeg.begin(), jpeg.end()));
    }

    // Each file under folder under its own name, and a copy named as one of
    // the accepted kinds (the picture box goes by content, not by name).
    void addCopies(const QString& folder, std::mt19937_64& random) {
        // Each copy's second name takes one of these three suffixes at random, so every copied
        // file is offered under an accepted name whatever its real format.
        static const char* const kinds[] = {"jpg", "bmp", "ico"};
        QStringList found;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) found << it.next();
        // The directory iterator's order is not fixed, so sorting keeps the shelf, and the random
        // draws made while filling it, the same for a given seed.
        found.sort();  // the same shelf, and so the same run, for a seed
        int taken = 0;
        for (const QString& path : found) {
            // At most 60 files are copied from each folder, which caps the shelf's size and the
            // number of spoiled variants made from them.
            if (taken == 60) break;
            // Files over 1 MiB are skipped and do not count toward the 60.
            if (QFileInfo(path).size() > (1 << 20)) continue;
            const ByteBuffer bytes = test::readFile(path);
            // The running number makes names unique across folders: a file "a.bmp" that is the
            // fourth copy becomes "copy3-a.bmp" and, say, "copy3-a.bmp.ico".
            const QString base = QStringLiteral("copy%1-").arg(taken++) + QFileInfo(path).fileName();
            put(base, bytes);
            // One random draw per copied file; the name itself is not used to decide anything,
            // since the picture box goes by content.
            put(base + QLatin1Char('.') + QLatin1String(kinds[random() % 3]), bytes);
            originals_.push_back(bytes);
        }
    }

    // For each original, two damaged copies: the first half of its bytes and a copy with eight
    // random bytes inverted, named in turn jpg, bmp, ico so that every one is accepted by name.
    void addSpoiled(std::mt19937_64& random) {
        static const char* const kinds[] = {"jpg", "bmp", "ico"};
        int n = 0;
        for (const ByteBuffer& bytes : originals_) {
            const QString kind = QLatin1String(kinds[n % 3]);
            // Half of an odd size rounds down, and a one-byte original gives an empty cut.
            ByteBuffer cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
            put(QStringLiteral("cut%1.").arg(n) + kind, cut);
            ByteBuffer flipped = bytes;
            // The emptiness test keeps the modulo away from a zero size. An index may be drawn
            // twice, which undoes its earlier inversion, so fewer than eight bytes may end up
            // changed.
            for (int i = 0; i < 8 && !flipped.empty(); ++i) flipped[random() % flipped.size()] ^= 0xFF;
            put(QStringLiteral("flipped%1.").arg(n) + kind, flipped);
            ++n;
        }
        // Seven hundred random bytes under a jpg name: almost surely no picture, and one the
        // reading thread must turn down.
        ByteBuffer noise(700);
        for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
        put(QStringLiteral("noise.jpg"), noise);
        // A zero-byte file and a two-byte one give the decoders input that ends before any header.
        put(QStringLiteral("empty.bmp"), {});
        put(QStringLiteral("two-bytes.ico"), {0xFF, 0xD8});
        // Accepted names that are not regular files.
        QDir(folder_).mkdir(QStringLiteral("folder.jpg"));
        // Added by hand rather than through put, since neither is a written file: folder.jpg is a
        // directory and gone.bmp is never created, and both must leave the picture box empty.
        accepted_ << folder_ + QStringLiteral("/folder.jpg") << folder_ + QStringLiteral("/gone.bmp");
    }

    // Names refused by the extension rule although their content is a valid picture, which checks
    // that the refusal goes by name and not by content.
    void addRefusedNames() {
        const ByteBuffer picture = test::framedPicture(16, qRgb(0, 0, 0), qRgb(255, 255, 255));
        for (const char* name : {"upper.JPG", "long.jpeg", "other.png", "no-extension", "trailing.", "mixed.Bmp"})
            put(QString::fromLatin1(name), picture);
        // Only the directory is made; "inside" never exists, and the path is refused for its name
        // before its content matters.
        QDir(folder_).mkpath(QStringLiteral("dotted.jpg"));
        refused_ << folder_ + QStringLiteral("/dotted.jpg/inside");
    }

    // The folder everything is written into; it belongs to the caller's QTemporaryDir.
    QString folder_;
    // accepted_ and refused_ split the shelf by the drop rule; regular_ holds only files written
    // with a suffix, for the open dialog.
    QStringList accepted_, refused_, regular_;
    // Bytes of every copied file, kept only for addSpoiled to damage.
    std::vector<ByteBuffer> originals_;
};

}  // namespace

// Drives the program under test through weighted random actions, checking each action's own
// outcome and then the invariants shared by all of them; the members below hold the run's own
// record of what the program should now show.
class SoakTest : public QObject {
    Q_OBJECT

private slots:
    // The lambda cannot capture, since a message handler must be a plain function pointer, so
    // QtTest's handler is kept in a static that the lambda can reach.
    void initTestCase() {
        // The offscreen platform's notes about window features it lacks come
        // by the thousand in a long run and would use up QtTest's allowance
        // of messages; every other message still reaches QtTest.
        static QtMessageHandler qtTest = nullptr;
        // qInstallMessageHandler returns the handler it replaces, which is the one that passes
        // messages on to QtTest.
        qtTest = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            // Only warnings that begin with this text are swallowed; any other warning, and every
            // message of another type, is passed on.
            if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support"))) return;
            qtTest(type, context, text);
        });
    }
    // Runs before randomUse, so a warning the test did not expect fails the run.
    void init() { test::failOnUnexpectedWarnings(); }
    void randomUse();

private:
    using Action = void (SoakTest::*)();
    // One possible action: its name for the log and tally, the member function it runs, and its
    // weight in the random draw.
    struct Choice {
        const char* name;
        Action action;
        // Relative, not a percentage: the chance is weight divided by the sum of the weights of
        // the actions on offer at that moment.
        int weight;
    };

    // Program under test and its surroundings.
    std::unique_ptr<test::Session> session_;
    // Gives the planned answers to the file, colour and message dialogs and records what each one
    // showed, for checkInvariants to compare.
    std::unique_ptr<soak::ModalAnswerer> answerer_;
    // The in-folder holds the shelf's pictures and the out-folder the saved icons, so the listing
    // checks in save see only saved files.
    std::unique_ptr<QTemporaryDir> inFolder_, outFolder_;
    // Built from the same generator as the actions, so the seed decides the shelf as well as the
    // run.
    std::unique_ptr<PictureShelf> shelf_;
    // Seeded in randomUse; each below, chance and pick draws from it in turn, so one action more
    // or less shifts every later choice.
    std::mt19937_64 random_;

    // What the run knows independently of the program.
    std::deque<QString> log_;
    // Starts as the chosen action's name and is replaced, or extended by pickColour, with the
    // details of what was done.
    QString step_;                // what the current action did, for the log
    // Message texts the current action should have raised, in order; checkInvariants compares them
    // with those seen and clears the list.
    QStringList expectedMessages_;
    // Reset to zero whenever an editor opens anew, finishes or closes; incremented per press and
    // decremented per successful undo.
    int history_ = 0;             // entries the open editor should hold
    // Pixels before each press of the open editor, while no generation has
    // replaced them, so that each undo can be checked against its press.
    std::vector<ByteBuffer> beforePresses_;
    // Cleared by generate, since a generation replaces the pixels the recorded states refer to;
    // after that only the history's length is checked until a new editor opens.
    bool pressesTracked_ = false;
    // Whether the mouse has been over the editor's picture since start-up:
    // until it has, the cursor square waits beside the picture and a press
    // on it writes the top left cell.
    bool pointedAtPicture_ = false;
    // Every path written by a save, with the bytes last saved to it; re-saving the same name
    // overwrites the entry, and all entries are read back at the end.
    std::map<QString, ByteBuffer> saved_;
    // Only ever grows, so each new name is fresh: plain3, other4, icon5 and so on.
    int savedCount_ = 0;
    // Starts empty, so the first icon 图片框2 holds is checked by decodesAsIcon.
    ByteBuffer lastResult_;       // 图片框2 after the previous action

    // Shorthand for the session's main window and the document it edits.
    ui::MainWindow& main() { return session_->window(); }
    app::IconDocument& doc() { return session_->document(); }
    // Where the cursor square says the mouse is: the left and top edges of
    // its cell from the picture box's outer corner, where the grid begins.
    static QPoint snapOf(EditorWindow& window) { return window.cursorSquare->pos() - window.enlargedPicture->pos(); }
    // Null when no editor is open; closing or finishing one deletes it, after which this reads
    // null again.
    EditorWindow* editorWindow() { return session_->program.editorWindow; }
    // Returns the first visible help window among the top-level widgets, or null; a hidden one is
    // not counted.
    static editor::HelpWindow* helpWindow() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* help = qobject_cast<editor::HelpWindow*>(top); help && help->isVisible()) return help;
        return nullptr;
    }

    // A value in 0..n-1 taken by modulo, so n must be positive; pick on an empty list would divide
    // by zero.
    int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    // chance(20) is true when below(100) returns 0 to 19, that is one time in five.
    bool chance(int percent) { return below(100) < percent; }
    template <class T>
    const T& pick(const QList<T>& list) { return list[below(static_cast<int>(list.size()))]; }

    // Lets the event loop deliver what an action posted: repaints, queued
    // drops, window closes and the deletions that follow them.
    static void settle() {
        // Delivers events the action posted, such as repaints and queued drops.
        QCoreApplication::processEvents();
        // processEvents outside a running event loop does not carry out deleteLater, so deferred
        // deletions are sent by hand here; otherwise closed windows would stay alive and QPointer
        // checks would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Handles whatever the deletions and the first pass posted in turn.
        QCoreApplication::processEvents();
    }
    // A picture taken in arrives from the program's own reading thread. The
    // corpus holds valid bombs, which are drawn, not refused: under the
    // sanitizers one takes well over 30 s.
    void arrive() {
        // Waits up to 300000 ms, five minutes, for the document to stop decoding; on timeout
        // QVERIFY returns from arrive, and the failure ends the run after the current action.
        QVERIFY(QTest::qWaitFor([this] { return !doc().decoding(); }, 300000));
        // The decoded picture is handed over by posted events, delivered here before the caller
        // compares the picture box's bytes.
        settle();
    }

    // Clicks through the window system, so the press goes to whatever lies
    // under the point (the cursor label lies over the editor's picture).
    static void clickAt(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        // The window system picks the target from the top-level point, so a widget lying over the
        // given point, such as the cursor label, receives the press instead.
        QWidget* top = widget->window();
        QTest::mouseClick(top->windowHandle(), button, {}, widget->mapTo(top, at));
    }
    // Moves through the window too, so mouse-move handlers run just as for a real pointer.
    static void moveTo(QWidget* widget, QPoint at) {
        QWidget* top = widget->window();
        QTest::mouseMove(top->windowHandle(), widget->mapTo(top, at));
    }
    static void activate(QWidget* window) {
        window->activateWindow();
        // A window that does not become active only warns; the key press that follows may then go
        // elsewhere and the caller's own checks report it.
        if (!QTest::qWaitForWindowActive(window, 10000)) qWarning("window did not become active");
    }

    // ---- main window ----

    void dropAccepted() {
        // The expected bytes are read before the drop, from the same file the program reads.
        const QString path = pick(shelf_->accepted());
        // A drop on any visible child or, one time in five, on the main window itself must be
        // handled the same way.
        QWidget* over = pickMainControl();
        const ByteBuffer expected = expectedContent(path);
        step_ = QStringLiteral("drop %1 on %2").arg(QFileInfo(path).fileName(), over->objectName());
        const std::unique_ptr<QMimeData> data(test::filesData({path}));
        QVERIFY(test::dragAndDrop(over, *data));
        settle();
        arrive();
        // An accepted name with unreadable content still replaces the picture, with nothing, so a
        // directory or missing file empties the box.
        QCOMPARE(doc().pictureBytes(), expected);
        QVERIFY(main().dropHint->isHidden());
    }

    // Refused drops must leave the picture and the hint exactly as they were and raise the one
    // message checked through expectedMessages_.
    void dropRefused() {
        const ByteBuffer before = doc().pictureBytes();
        const bool hintShown = !main().dropHint->isHidden();
        QStringList paths;
        if (chance(50)) {
            paths << pick(shelf_->refused());
        } else {
            // Two paths in a single drop are refused even when each alone would be accepted; both
            // may be the same path.
            paths << pick(shelf_->accepted()) << pick(shelf_->accepted());  // several at once
        }
        step_ = QStringLiteral("drop refused %1").arg(paths.join(QLatin1Char(' ')));
        QWidget* over = pickMainControl();
        const std::unique_ptr<QMimeData> data(test::filesData(paths));
        QVERIFY(test::dragAndDrop(over, *data));
        settle();
        // One message per refused drop, whichever of the two kinds it was.
        expectedMessages_ << kNotAPicture;
        QCOMPARE(doc().pictureBytes(), before);
        QCOMPARE(!main().dropHint->isHidden(), hintShown);
    }

    // Collects every visible descendant widget, not only direct children, so drops also land on
    // labels and frames nested inside.
    QWidget* pickMainControl() {
        QList<QWidget*> controls;
        for (QWidget* child : main().findChildren<QWidget*>())
            if (child->isVisible()) controls << child;
        return chance(20) ? static_cast<QWidget*>(&main()) : pick(controls);
    }

    // The file plan is set before the click because the dialog is modal and is answered from
    // inside the click by the answerer.
    void openDialog() {
        const ByteBuffer before = doc().pictureBytes();
        const bool hintShown = !main().dropHint->isHidden();
        const bool cancel = chance(20);
        // An empty path plans a cancel; the regular list leaves out names without a suffix, which
        // the dialog would complete into a missing file.
        const QString path = cancel ? QString() : pick(shelf_->regular());
        step_ = cancel ? QStringLiteral("open dialog, cancelled") : QStringLiteral("open %1").arg(QFileInfo(path).fileName());
        answerer_->planFile(path);
        QTest::mouseClick(main().openButton, Qt::LeftButton);
        settle();
        // dropFilePlan returns true when the plan is still pending, that is when no dialog
        // consumed it.
        QVERIFY2(!answerer_->dropFilePlan(), "no open dialog appeared");
        arrive();
        QCOMPARE(doc().pictureBytes(), cancel ? before : expectedContent(path));
        // A picture taken in hides the hint, as a drop does.
        QCOMPARE(!main().dropHint->isHidden(), cancel && hintShown);
    }

    // The two size boxes exclude each other: clicking one checks it, or unchecks it if it was
    // checked, and the other is never left checked.
    void clickSizeBox() {
        const bool big = chance(50);
        ui::CheckBox* box = big ? main().size48Box : main().size16Box;
        ui::CheckBox* other = big ? main().size16Box : main().size48Box;
        const bool wasChecked = box->isChecked();
        step_ = big ? QStringLiteral("click 48") : QStringLiteral("click 16");
        // The click lands eight pixels from the left, vertically centred, where the box's mark is.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        settle();
        QCOMPARE(box->isChecked(), !wasChecked);
        QVERIFY(!other->isChecked());
        // The icon size follows the box last clicked, even when that click unchecked it, so the
        // document's size is 48 or 16 in either case.
        QCOMPARE(doc().iconSize(), big ? 48 : 16);
    }

    void clickAutomaticKey() {
        const bool was = main().automaticKeyBox->isChecked();
        step_ = QStringLiteral("click automatic key");
        QTest::mouseClick(main().automaticKeyBox, Qt::LeftButton, {}, QPoint(8, main().automaticKeyBox->height() / 2));
        settle();
        QCOMPARE(main().automaticKeyBox->isChecked(), !was);
    }

    // Every way of moving must leave slider, document tolerance and the number beside the slider
    // equal, clamped into 0..100.
    void moveSlider() {
        ui::Slider* slider = main().toleranceSlider;
        const int before = slider->value();
        int expected = before;
        switch (below(4)) {
        case 0: {
            const bool right = chance(50);
            QTest::keyClick(slider, right ? Qt::Key_Right : Qt::Key_Left);
            // At 0 a left arrow leaves the value at 0, and at 100 a right arrow leaves it at 100.
            expected = std::clamp(before + (right ? 1 : -1), 0, 100);
            step_ = QStringLiteral("slider key %1").arg(right ? "right" : "left");
            break;
        }
        case 1: {
            const bool up = chance(50);
            QTest::keyClick(slider, up ? Qt::Key_PageUp : Qt::Key_PageDown);
            // A page key is expected to move by one, the same as an arrow key.
            expected = std::clamp(before + (up ? 1 : -1), 0, 100);
            step_ = QStringLiteral("slider page %1").arg(up ? "up" : "down");
            break;
        }
        case 2: {
            const bool home = chance(50);
            QTest::keyClick(slider, home ? Qt::Key_Home : Qt::Key_End);
            expected = home ? 0 : 100;
            step_ = QStringLiteral("slider %1").arg(home ? "home" : "end");
            break;
        }
        default:
            // A drag: the handle passes through positions one after another.
            expected = below(101);
            step_ = QStringLiteral("slider drag to %1").arg(expected);
            // Holding the slider down while moving makes each step a slider movement, as a real
            // drag does, with the value changing on each step.
            slider->setSliderDown(true);
            // Steps one position at a time toward the target: from 40 to 37 the handle passes 39,
            // 38 and 37.
            while (slider->sliderPosition() != expected)
                slider->setSliderPosition(slider->sliderPosition() + (expected > slider->sliderPosition() ? 1 : -1));
            slider->setSliderDown(false);
            break;
        }
        settle();
        QCOMPARE(slider->value(), expected);
        QCOMPARE(doc().tolerance(), expected);
        QCOMPARE(main().toleranceValue->text(), QString::number(expected));
    }

    // Picks a colour in a picker: a swatch of its drop-down, the colour
    // dialog, or nothing (the drop-down dismissed). Returns the colour
    // confirmed, if any.
    std::optional<ui::ColourRef> pickColour(ui::ColourPicker* picker) {
        // The click opens the picker's drop-down as a popup widget; no popup fails the test and
        // returns nothing.
        QTest::mouseClick(picker, Qt::LeftButton);
        settle();
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr) {
            QTest::qFail("the colour picker showed no drop-down", __FILE__, __LINE__);
            return std::nullopt;
        }
        // One time in ten dismissed, one in ten through the colour dialog, and otherwise through a
        // palette swatch.
        const int how = below(10);
        if (how == 0) {
            step_ += QStringLiteral(" dismissed");
            // Escape on the popup closes it without a colour, so the caller expects nothing to
            // change.
            QTest::keyClick(popup, Qt::Key_Escape);
            settle();
            return std::nullopt;
        }
        if (how == 1) {
            const QColor colour(below(256), below(256), below(256));
            step_ += QStringLiteral(" dialog %1").arg(colour.name());
            // The colour is planned before the button is pressed, since the modal dialog is
            // answered while it runs.
            answerer_->planColour(colour);
            QTest::mouseClick(popup->findChild<QPushButton*>(QStringLiteral("otherColours")), Qt::LeftButton);
            // The dialog opens from the event loop once the drop-down is gone.
            QElapsedTimer waited;
            waited.start();
            while (answerer_->colourPlanPending() && waited.elapsed() < 10000) QTest::qWait(1);
            // A plan still pending after the wait means no dialog opened; it is dropped so that it
            // does not answer a later dialog.
            if (answerer_->dropColourPlan()) {
                QTest::qFail("no colour dialog appeared", __FILE__, __LINE__);
                return std::nullopt;
            }
            settle();
            // The picker is expected to report exactly the colour typed into the dialog.
            return ui::colourRef(colour.red(), colour.green(), colour.blue());
        }
        const auto colours = ui::ColourPicker::paletteColours();
        const ui::ColourRef colour = colours[below(static_cast<int>(colours.size()))];
        // Swatches are named "swatch" followed by the colour's red, green and blue as two
        // upper-case hex digits each.
        const QString name = QString::asprintf("swatch%02X%02X%02X", ui::redOf(colour), ui::greenOf(colour), ui::blueOf(colour));
        step_ += QLatin1Char(' ') + name;
        auto* swatch = popup->findChild<QToolButton*>(name);
        if (swatch == nullptr) {
            QTest::qFail("swatch missing", __FILE__, __LINE__);
            return std::nullopt;
        }
        QTest::mouseClick(swatch, Qt::LeftButton);
        settle();
        return colour;
    }

    // A confirmed colour becomes the key colour and clears automatic keying; dismissing changes
    // neither.
    void pickKeyColour() {
        const icon::KeyColour before = doc().keyColour();
        const bool automatic = main().automaticKeyBox->isChecked();
        step_ = QStringLiteral("key colour");
        const auto picked = pickColour(main().keyColourPicker);
        // pickColour has already recorded a failure, and the checks below would only add to it.
        if (QTest::currentTestFailed()) return;
        if (picked) {
            // The key colour is stored blue, green, red, so the picked colour's channels are
            // reordered before the comparison.
            QCOMPARE(doc().keyColour(), (icon::KeyColour{ui::blueOf(*picked), ui::greenOf(*picked), ui::redOf(*picked)}));
            QVERIFY(!main().automaticKeyBox->isChecked());
        } else {
            QCOMPARE(doc().keyColour(), before);
            QCOMPARE(main().automaticKeyBox->isChecked(), automatic);
        }
    }

    void generate() {
        // With no picture the generate button only shows the no-picture message and must leave the
        // edited pixels untouched.
        const bool empty = doc().pictureBytes().empty();
        const bool automatic = main().automaticKeyBox->isChecked();
        const icon::KeyColour keyBefore = doc().keyColour();
        const int size = doc().iconSize();
        step_ = QStringLiteral("generate %1").arg(size);
        // Taken before the click, for the comparison in the no-picture case.
        const ByteBuffer pixelsBefore = doc().editedPixels();
        QTest::mouseClick(main().generateButton, Qt::LeftButton);
        settle();
        if (empty) {
            expectedMessages_ << kNoPicture;
            QCOMPARE(doc().editedPixels(), pixelsBefore);
            return;
        }
        // A generation replaces the edited pixels and the icon in 图片框2 in one step, so the two
        // icon files must then be equal.
        QCOMPARE(doc().editedSize(), size);
        QCOMPARE(main().iconPicture->picture(), doc().iconFile());
        QCOMPARE(doc().editedIconFile(), doc().iconFile());
        // The source box's drawing reduced to the icon's size; the icon's
        // rows run bottom up.
        const imaging::RgbImage reduced = imaging::resampleImage(doc().sourceBox(), size, size);
        // With automatic keying the key is the reduced picture's top-right pixel, in the
        // document's blue, green, red order.
        const imaging::Rgb corner = reduced.pixel(size - 1, 0);
        const icon::KeyColour key = automatic ? icon::KeyColour{corner.b, corner.g, corner.r} : keyBefore;
        QCOMPARE(doc().keyColour(), key);
        const int tolerance = doc().tolerance();
        // Checks every pixel of the edited icon against the reduced drawing, in the icon's
        // bottom-up order: for size 16, k = 0 is (0, 15), the bottom-left pixel, and k = 16 is (0,
        // 14).
        for (int k = 0; k < size * size; ++k) {
            const imaging::Rgb s = reduced.pixel(k % size, size - 1 - k / size);
            const std::uint8_t* p = doc().editedPixels().data() + 4 * k;
            // A pixel is background only when each channel is within the tolerance of the key;
            // with tolerance 0 nothing is keyed, even a pixel equal to the key.
            const bool background = tolerance > 0 && std::abs(s.b - key.blue) <= tolerance &&
                                    std::abs(s.g - key.green) <= tolerance && std::abs(s.r - key.red) <= tolerance;
            // Colour bytes are kept as they are, and alpha is 0 for background and 255 otherwise.
            if (p[0] != s.b || p[1] != s.g || p[2] != s.r || p[3] != (background ? 0 : 255))
                QFAIL(qPrintable(QStringLiteral("pixel %1 not keyed as its reduced pixel").arg(k)));
        }
        // The editor's history now refers to pixels that are gone.
        pressesTracked_ = false;
        beforePresses_.clear();
    }

    void modify() {
        // Without an icon in 图片框2, the modify button only shows the no-icon message and opens no
        // editor.
        const bool noIcon = main().iconPicture->picture().empty();
        EditorWindow* before = editorWindow();
        step_ = QStringLiteral("modify");
        QTest::mouseClick(main().editButton, Qt::LeftButton);
        settle();
        if (noIcon) {
            expectedMessages_ << kNoIcon;
            QCOMPARE(editorWindow(), before);
            return;
        }
        EditorWindow* window = editorWindow();
        QVERIFY(window != nullptr);
        QVERIFY(window->isVisible() && !window->isMinimized());
        QVERIFY(doc().editing());
        // A second press reuses the open editor; only a newly made one starts with an empty
        // history, transparent drawing and tracked presses.
        if (window != before) {
            // An editor can only have been created when none was open before.
            QVERIFY(before == nullptr);
            QVERIFY(test::showsEditedPixels(*window));
            QVERIFY(window->transparentBox->isChecked());
            history_ = 0;
            beforePresses_.clear();
            pressesTracked_ = true;
        }
    }

    void save() {
        // Read before the click: an empty icon means the save button must neither open a dialog
        // nor write a file.
        const ByteBuffer icon = main().iconPicture->picture();
        const QString folder = outFolder_->path();
        QString typed, written;
        // Six cases: cancel, re-save an existing file, a name without extension, a png name, or an
        // ico name twice as often as the others.
        switch (below(6)) {
        case 0:
            break;  // cancelled
        case 1:
            if (!saved_.empty()) {
                auto it = saved_.begin();
                std::advance(it, below(static_cast<int>(saved_.size())));
                typed = written = it->first;
                break;
            }
            // With nothing saved yet there is no file to overwrite, so a fresh plain name is used
            // instead.
            [[fallthrough]];
        case 2:
            typed = QStringLiteral("%1/plain%2").arg(folder).arg(++savedCount_);
            // A name typed without extension is written with .ico added by the dialog.
            written = typed + QStringLiteral(".ico");
            break;
        case 3:
            // A png name is written under that name as it stands; the bytes must still be the
            // icon's.
            typed = written = QStringLiteral("%1/other%2.png").arg(folder).arg(++savedCount_);
            break;
        default:
            typed = written = QStringLiteral("%1/icon%2.ico").arg(folder).arg(++savedCount_);
            break;
        }
        step_ = typed.isEmpty() ? QStringLiteral("save, cancelled") : QStringLiteral("save %1").arg(QFileInfo(typed).fileName());
        // Overwriting an existing file must raise exactly one replace question, which the answerer
        // counts.
        const bool existed = !written.isEmpty() && QFileInfo::exists(written);
        // Hidden files are listed too, so a leftover temporary file would show up in the
        // comparison.
        const QStringList filesBefore = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        answerer_->planFile(typed);
        QTest::mouseClick(main().saveButton, Qt::LeftButton);
        settle();
        // True when the planned file name was never taken, meaning no dialog appeared.
        const bool noDialog = answerer_->dropFilePlan();
        if (icon.empty()) {
            QVERIFY2(noDialog, "a save dialog without an icon to save");
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), filesBefore);
            return;
        }
        QVERIFY2(!noDialog, "no save dialog appeared");
        // Cancelling still shows the dialog; the replace question comes only for an existing file.
        QCOMPARE(answerer_->takeReplaceQuestions(), existed ? 1 : 0);
        if (typed.isEmpty()) {
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), filesBefore);
            return;
        }
        // Exactly the bytes 图片框2 holds, and nothing left beside them.
        QCOMPARE(test::readFile(written), main().iconPicture->picture());
        // Later saves to the same path overwrite this entry, and the final check reads each file
        // against its last save.
        saved_[written] = main().iconPicture->picture();
        QStringList expectedFiles = filesBefore;
        // The new name is added only when it did not exist, so a re-save must leave the listing
        // unchanged.
        if (!existed) expectedFiles << QFileInfo(written).fileName();
        expectedFiles.sort();
        // Sorting both lists by name makes the comparison independent of the order of the
        // directory listing.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expectedFiles);
    }

    void wait() {
        // Zero to fourteen milliseconds, letting timers and the reading thread run between
        // actions.
        const int ms = below(15);
        step_ = QStringLiteral("wait %1 ms").arg(ms);
        QTest::qWait(ms);
    }

    // ---- editor ----

    // A point of the editor's picture in its client area (inside the
    // border), sometimes on its very edges.
    QPoint pictureClientPoint() {
        // The client width is the picture's edge inside the border; coordinates run from 0 to one
        // less than it.
        const int size = editorWindow()->enlargedPicture->clientRect().width();
        auto coordinate = [this, size] {
            // One time in twenty each for the first and the last coordinate, to press the
            // outermost cells more often than a uniform draw would.
            const int r = below(20);
            return r == 0 ? 0 : r == 1 ? size - 1 : below(size);
        };
        return {coordinate(), coordinate()};
    }

    // The cell the next press acts on: the mouse moves to at, and the
    // picture box takes the move, also where the cursor label lies (the
    // label passes its moves on).
    void moveOverPicture(EditorWindow& window, QPoint client) {
        // The box's client area begins inside its border, so the point is shifted by the client
        // rectangle's corner.
        const QPoint inBox = client + window.enlargedPicture->clientRect().topLeft();
        // Finds what really lies under the point, since another child may cover part of the
        // picture.
        QWidget* under = window.childAt(window.enlargedPicture->mapTo(&window, inBox));
        // The cursor label counts as over the picture because it passes its moves on.
        const bool overBox = under == window.enlargedPicture || under == window.cursorSquare;
        const QPoint old = snapOf(window);
        moveTo(window.enlargedPicture, inBox);
        if (overBox) {
            pointedAtPicture_ = true;
            // The enlarged picture spans 240 pixels, so a cell is 15 pixels for a 16 icon and 5
            // for a 48 one.
            const int cell = 240 / doc().editedSize();
            // The snap is the point rounded down to its cell: with 15-pixel cells, (37, 100) snaps
            // to (30, 90).
            QCOMPARE(snapOf(window), QPoint(inBox.x() / cell * cell, inBox.y() / cell * cell));
            QCOMPARE(window.cursorSquare->size(), QSize(cell, cell));
        } else {
            // A move that lands on another widget leaves the cursor square where it was.
            QCOMPARE(snapOf(window), old);
        }
    }

    void moveMouse() {
        EditorWindow& window = *editorWindow();
        const QPoint at = pictureClientPoint();
        step_ = QStringLiteral("move %1,%2").arg(at.x()).arg(at.y());
        moveOverPicture(window, at);
    }

    // The press itself and what it must have written.
    void checkPress(EditorWindow& window, const ByteBuffer& before, int presses) {
        history_ += presses;
        const int n = doc().editedSize();
        // The enlarged grid's cell size in pixels.
        const int cell = 240 / n;
        // The snap may date from a grid of the other size: clamped into this one.
        const int column = pointedAtPicture_ ? std::clamp(snapOf(window).x() / cell, 0, n - 1) + 1 : 1;
        const int row = pointedAtPicture_ ? std::clamp(snapOf(window).y() / cell, 0, n - 1) + 1 : 1;
        // Alpha position counts from 1 with rows bottom up: n = 16 with snap (30, 90) gives column
        // 3, row 7 and alpha position (3 + 9 × 16) × 4 = 588, so the pixel starts at byte 584.
        const int alphaPosition = (column + (n - row) * n) * 4;
        QVERIFY(!doc().history().empty());
        // The history's last entry holds the offset of the pixel written, four bytes before the
        // alpha position.
        QCOMPARE(doc().history().back().offset + 4, std::size_t(alphaPosition));
        ByteBuffer expected = before;
        std::uint8_t* pixel = expected.data() + alphaPosition - 4;
        // Transparent drawing clears only alpha and leaves the colour bytes; otherwise blue, green
        // and red come from the cursor square and alpha becomes 255.
        if (window.transparentBox->isChecked()) {
            pixel[3] = 0;
        } else {
            const ui::ColourRef colour = window.cursorSquare->backgroundColour();
            pixel[0] = ui::blueOf(colour);
            pixel[1] = ui::greenOf(colour);
            pixel[2] = ui::redOf(colour);
            pixel[3] = 255;
        }
        QCOMPARE(doc().editedPixels(), expected);
        QVERIFY(test::showsEditedPixels(window));
        // A double press pushes the state before it and then the state after the first write, so
        // two undos return first to that and then to the original.
        if (pressesTracked_)
            for (int i = 0; i < presses; ++i) beforePresses_.push_back(i == 0 ? before : expected);
    }

    void pressPicture() {
        EditorWindow& window = *editorWindow();
        const QPoint at = pictureClientPoint();
        // One press in ten is a double click, which counts as two writes of the same cell.
        const bool twice = chance(10);
        step_ = QStringLiteral("%1 %2,%3").arg(twice ? "double-click" : "press").arg(at.x()).arg(at.y());
        moveOverPicture(window, at);
        // Taken after the move, which changes nothing in the pixels, so the press alone accounts
        // for the difference.
        const ByteBuffer before = doc().editedPixels();
        const QPoint inBox = at + window.enlargedPicture->clientRect().topLeft();
        if (twice) {
            // Two presses in quick succession: two writes of the same cell.
            QWidget* top = window.window();
            // The double click goes through the window as the single click does, so the cursor
            // label may take it.
            QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, window.enlargedPicture->mapTo(top, inBox));
        } else {
            clickAt(window.enlargedPicture, inBox);
        }
        settle();
        checkPress(window, before, twice ? 2 : 1);
    }

    void pressCursorLabel() {
        EditorWindow& window = *editorWindow();
        step_ = QStringLiteral("press cursor label");
        const ByteBuffer before = doc().editedPixels();
        // The pointer comes to the label first; the move it makes reaches
        // the picture box, which snaps to the cell under it (after a change
        // of the grid under the open editor, not always the label's own).
        const QPoint centre = window.cursorSquare->rect().center();
        // Presses on the label count as pointing at the picture only when the label's centre lies
        // inside the picture box; otherwise the snap stays as it was.
        if (window.enlargedPicture->rect().contains(window.enlargedPicture->mapFrom(&window, window.cursorSquare->mapTo(&window, centre))))
            pointedAtPicture_ = true;
        moveTo(window.cursorSquare, centre);
        settle();
        clickAt(window.cursorSquare, centre);
        settle();
        checkPress(window, before, 1);
    }

    // All three ways of undoing must behave alike: with an empty history they show the
    // nothing-to-undo message and change nothing, otherwise they restore the state before the last
    // write.
    void undo() {
        EditorWindow& window = *editorWindow();
        const ByteBuffer before = doc().editedPixels();
        switch (below(3)) {
        case 0:
            step_ = QStringLiteral("undo button");
            QTest::mouseClick(window.undoButton, Qt::LeftButton);
            break;
        case 1: {
            // A right press at a random client point of the picture.
            const QPoint at = pictureClientPoint() + window.enlargedPicture->clientRect().topLeft();
            step_ = QStringLiteral("right press %1,%2").arg(at.x()).arg(at.y());
            clickAt(window.enlargedPicture, at, Qt::RightButton);
            break;
        }
        default:
            step_ = QStringLiteral("right press cursor label");
            clickAt(window.cursorSquare, window.cursorSquare->rect().center(), Qt::RightButton);
            break;
        }
        settle();
        if (history_ == 0) {
            expectedMessages_ << kNothingToUndo;
            QCOMPARE(doc().editedPixels(), before);
            return;
        }
        --history_;
        // Checked against the recorded state only while presses are tracked; after a generation
        // only the history's length is checked.
        if (pressesTracked_) {
            QCOMPARE(doc().editedPixels(), beforePresses_.back());
            beforePresses_.pop_back();
        }
        QVERIFY(test::showsEditedPixels(window));
    }

    void pressPalette() {
        EditorWindow& window = *editorWindow();
        // The palette labels are found by name: two sides, each numbered 1 to 7.
        const QList<ui::Label*> palette = window.findChildren<ui::Label*>(QRegularExpression(QStringLiteral("^标签[左右][1-7]$")));
        // Exactly fourteen are expected.
        QCOMPARE(palette.size(), 14);
        ui::Label* label = pick(palette);
        step_ = QStringLiteral("palette %1").arg(label->objectName());
        clickAt(label, QPoint(8, 8));
        settle();
        // A palette press sets the drawing colour and leaves transparent mode.
        QCOMPARE(window.cursorSquare->backgroundColour(), label->backgroundColour());
        QVERIFY(!window.transparentBox->isChecked());
    }

    void clickTransparent() {
        EditorWindow& window = *editorWindow();
        const bool was = window.transparentBox->isChecked();
        step_ = QStringLiteral("click transparent");
        // Clicks six pixels from the left, vertically centred.
        QTest::mouseClick(window.transparentBox, Qt::LeftButton, {}, QPoint(6, window.transparentBox->height() / 2));
        settle();
        QCOMPARE(window.transparentBox->isChecked(), !was);
        // Whichever way the box is clicked, the cursor square returns to the default colour.
        QCOMPARE(window.cursorSquare->backgroundColour(), ui::kDefaultColour);
    }

    void pickDrawingColour() {
        EditorWindow& window = *editorWindow();
        const ui::ColourRef before = window.cursorSquare->backgroundColour();
        const bool transparent = window.transparentBox->isChecked();
        step_ = QStringLiteral("drawing colour");
        const auto picked = pickColour(window.colourPicker);
        if (QTest::currentTestFailed()) return;
        // The editor must still be the same one after the drop-down or dialog has closed.
        QVERIFY(editorWindow() == &window);
        QCOMPARE(window.cursorSquare->backgroundColour(), picked.value_or(before));
        // A confirmed colour turns transparent drawing off; dismissing leaves it as it was.
        QCOMPARE(window.transparentBox->isChecked(), picked ? false : transparent);
    }

    void openHelp() {
        EditorWindow& window = *editorWindow();
        editor::HelpWindow* before = helpWindow();
        step_ = QStringLiteral("help link");
        clickAt(window.helpLink, QPoint(10, 8));
        settle();
        editor::HelpWindow* help = helpWindow();
        QVERIFY(help != nullptr);
        // A second click on the link must bring up the same help window rather than a new one.
        if (before) QCOMPARE(help, before);
        // Counts visible help windows; there must be exactly one.
        int open = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<editor::HelpWindow*>(top) && top->isVisible()) ++open;
        QCOMPARE(open, 1);
    }

    void closeHelp() {
        // Guarded so that its deletion can be seen: after closing, the pointer must have become
        // null.
        QPointer<editor::HelpWindow> help = helpWindow();
        if (chance(50)) {
            step_ = QStringLiteral("help Esc");
            // Escape goes to the active window, so the help window is activated first.
            activate(help);
            QTest::keyClick(help, Qt::Key_Escape);
        } else {
            step_ = QStringLiteral("help close box");
            help->close();
        }
        settle();
        QVERIFY(help.isNull());
    }

    void finish() {
        // Guarded, because finishing deletes the editor once deferred deletions run.
        QPointer<EditorWindow> window = editorWindow();
        const ByteBuffer result = main().iconPicture->picture();
        step_ = QStringLiteral("finish");
        const ByteBuffer edited = doc().editedIconFile();
        QTest::mouseClick(window->finishButton, Qt::LeftButton);
        // Handed back at once.
        QCOMPARE(main().iconPicture->picture(), edited);
        QVERIFY(!doc().editing());
        settle();
        // The editor is gone after settle, so the run's history record is reset.
        QVERIFY(window.isNull());
        history_ = 0;
        beforePresses_.clear();
    }

    // Closing, by Escape or the close box, discards nothing already edited from the document's
    // edited icon but does not hand it to 图片框2.
    void closeEditor() {
        QPointer<EditorWindow> window = editorWindow();
        const ByteBuffer result = main().iconPicture->picture();
        const ByteBuffer icon = doc().editedIconFile();
        if (chance(50)) {
            step_ = QStringLiteral("editor Esc");
            activate(window);
            QTest::keyClick(window, Qt::Key_Escape);
        } else {
            step_ = QStringLiteral("editor close box");
            window->close();
        }
        settle();
        QVERIFY(window.isNull());
        QCOMPARE(doc().editedIconFile(), icon);
        QCOMPARE(main().iconPicture->picture(), result);
        history_ = 0;
        beforePresses_.clear();
    }

    // A minimised editor is left out of the editor actions until modify brings it back.
    void minimiseEditor() {
        step_ = QStringLiteral("minimise editor");
        editorWindow()->showMinimized();
        settle();
    }

    // ---- after every action ----

    void checkInvariants() {
        // Checks, after every action, that the document and the main window agree and that the
        // edited pixels and icons are well formed.
        const app::IconDocument& d = doc();
        QVERIFY(d.iconSize() == 48 || d.iconSize() == 16);
        QCOMPARE(d.sizeBoxChecked(48), main().size48Box->isChecked());
        QCOMPARE(d.sizeBoxChecked(16), main().size16Box->isChecked());
        QCOMPARE(d.automaticKey(), main().automaticKeyBox->isChecked());
        const ByteBuffer& pixels = d.editedPixels();
        // Empty pixels, or exactly the byte count icon::pixelBytesFor gives for the edited size.
        QVERIFY(pixels.empty() || pixels.size() == icon::pixelBytesFor(d.editedSize()));
        // Every fourth byte from the fourth is alpha, and it may only be fully transparent or
        // fully opaque.
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            if (pixels[i] != 0 && pixels[i] != 255) QFAIL("an alpha byte other than 0 or 255");
        if (pixels.empty()) {
            QVERIFY(d.editedIconFile().empty());
            QVERIFY(!d.hasIcon());
        } else {
            // The edited icon file must be exactly the file built from the edited pixels by the
            // test's reference builder.
            QCOMPARE(d.editedIconFile(), imaging::test::programIconFileOf(d.editedSize(), pixels));
            QVERIFY2(decodesAsIcon(d.editedIconFile(), d.editedSize()), "Qt's ICO reader refuses the edited icon");
        }
        QCOMPARE(main().iconPicture->picture(), d.iconFile());

        const ByteBuffer& result = main().iconPicture->picture();
        // Decoding 图片框2 again only when it changed keeps the check cheap over a long run.
        if (result != lastResult_) {
            // Only two file sizes are possible, one for a 48 icon and one for a 16 icon; the size
            // decides which dimension to decode against.
            QVERIFY2(result.size() == 9662 || result.size() == 1150, "图片框2 holds no icon");
            QVERIFY2(decodesAsIcon(result, result.size() == 9662 ? 48 : 16), "Qt's ICO reader refuses 图片框2");
            lastResult_ = result;
        }

        QCOMPARE(d.tolerance(), main().toleranceSlider->value());
        QCOMPARE(main().toleranceValue->text(), QString::number(d.tolerance()));

        QCOMPARE(d.editing(), editorWindow() != nullptr);
        // The document's history must hold the same number of entries as the run has counted.
        if (editorWindow()) QCOMPARE(d.history().size(), std::size_t(history_));

        // Every dialog an action opened must have been answered and closed by now.
        QVERIFY2(QApplication::activeModalWidget() == nullptr, "a modal window was left open");
        QVERIFY(QApplication::activePopupWidget() == nullptr);
        // Problems the answerer met, such as an unexpected dialog, fail the action with their
        // descriptions.
        const QStringList problems = answerer_->takeProblems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        // Replace questions are counted only in save, which takes them; any seen elsewhere fail
        // here.
        QCOMPARE(answerer_->takeReplaceQuestions(), 0);
        QStringList seen;
        for (const auto& message : answerer_->takeMessages()) {
            // Each message must have come as a plain message box.
            QVERIFY2(message.plain, qPrintable(QStringLiteral("not a plain message box: ") + message.text));
            seen << message.text;
        }
        // The messages seen must match, in order and number, those the action predicted; the
        // prediction list is emptied for the next action.
        QCOMPARE(seen, std::exchange(expectedMessages_, {}));
    }

    // Prints the seed, the failed action's index and the logged actions, up to the forty most
    // recent, that lead up to it.
    void dumpLog(long long seed, long long index) {
        qInfo("seed %lld, failed at action %lld; the actions before it, oldest first:", seed, index);
        for (const QString& line : log_) qInfo("  %s", qPrintable(line));
    }

    // Builds the actions on offer for the current state: the main window's always, the editor's
    // only when it is open and not minimised, and closing help only while help is shown.
    std::vector<Choice> choices() {
        std::vector<Choice> list = {
            {"drop", &SoakTest::dropAccepted, 10},     {"drop refused", &SoakTest::dropRefused, 4},
            {"open", &SoakTest::openDialog, 2},        {"size", &SoakTest::clickSizeBox, 5},
            {"auto key", &SoakTest::clickAutomaticKey, 2}, {"slider", &SoakTest::moveSlider, 5},
            {"key colour", &SoakTest::pickKeyColour, 2}, {"generate", &SoakTest::generate, 10},
            {"modify", &SoakTest::modify, 6},          {"save", &SoakTest::save, 3},
            {"wait", &SoakTest::wait, 1},
        };
        // Editor actions assume an open, visible editor; minimised, only modify can restore it.
        if (EditorWindow* window = editorWindow(); window && !window->isMinimized()) {
            const std::vector<Choice> editing = {
                {"move", &SoakTest::moveMouse, 14},        {"press", &SoakTest::pressPicture, 22},
                {"press cursor", &SoakTest::pressCursorLabel, 5}, {"undo", &SoakTest::undo, 12},
                {"palette", &SoakTest::pressPalette, 6},   {"transparent", &SoakTest::clickTransparent, 3},
                {"drawing colour", &SoakTest::pickDrawingColour, 2}, {"help", &SoakTest::openHelp, 2},
                {"finish", &SoakTest::finish, 3},          {"close editor", &SoakTest::closeEditor, 2},
                {"minimise", &SoakTest::minimiseEditor, 1},
            };
            list.insert(list.end(), editing.begin(), editing.end());
        }
        if (helpWindow()) list.push_back({"close help", &SoakTest::closeHelp, 3});
        return list;
    }
};

void SoakTest::randomUse() {
    // The environment values are read every run, so a failure's printed seed and count replay the
    // same sequence.
    const long long actions = environmentNumber("YZICON_SOAK_ACTIONS", 1500);
    const long long seed = environmentNumber("YZICON_SOAK_SEED", 20240611);
    // The generator is seeded before the shelf is built, since the shelf draws from it too.
    random_.seed(static_cast<std::uint64_t>(seed));
    qInfo("soak: %lld actions, seed %lld", actions, seed);

    inFolder_ = std::make_unique<QTemporaryDir>();
    outFolder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(inFolder_->isValid() && outFolder_->isValid());
    shelf_ = std::make_unique<PictureShelf>(inFolder_->path(), random_);
    // More than twenty accepted paths, so drops have enough to choose from.
    QVERIFY(shelf_->accepted().size() > 20);
    answerer_ = std::make_unique<soak::ModalAnswerer>();
    // The session, and with it the program, starts after the answerer, so dialogs it opens are
    // answered from the first.
    session_ = std::make_unique<test::Session>();

    std::map<std::string, long long> counts;
    QElapsedTimer clock;
    clock.start();
    for (long long i = 0; i < actions; ++i) {
        const std::vector<Choice> list = choices();
        // Sums the weights and takes a roll below the sum: with the main list's total of 50, a
        // roll of 12 passes drop's 10 and falls in drop refused, 2 being below 4.
        int total = 0;
        for (const Choice& c : list) total += c.weight;
        int roll = below(total);
        // The front entry is never left as the choice, since a roll below the total always lands
        // in some entry.
        const Choice* chosen = &list.front();
        for (const Choice& c : list) {
            if (roll < c.weight) {
                chosen = &c;
                break;
            }
            roll -= c.weight;
        }
        step_ = QString::fromUtf8(chosen->name);
        (this->*chosen->action)();
        // Invariants are checked only after an action that did not fail, so a failure reports the
        // action's own check.
        if (!QTest::currentTestFailed()) checkInvariants();
        log_.push_back(QStringLiteral("%1: %2").arg(i).arg(step_));
        // Only the forty most recent actions are kept for the failure report.
        if (log_.size() > 40) log_.pop_front();
        // Returns at once after a failure, with the log printed, leaving the rest of the run
        // undone.
        if (QTest::currentTestFailed()) return dumpLog(seed, i);
        // Counted only for actions that succeeded; the map keeps names sorted, so the tally prints
        // in alphabetical order.
        ++counts[chosen->name];
    }

    // Every file saved still holds what was saved into it.
    for (const auto& [path, bytes] : saved_) QCOMPARE(test::readFile(path), bytes);

    qInfo("soak: %lld actions in %.1f s, %zu files saved", actions, clock.elapsed() / 1000.0, saved_.size());
    QString tally;
    for (const auto& [name, count] : counts) tally += QStringLiteral("%1 %2, ").arg(QString::fromStdString(name)).arg(count);
    qInfo("soak: %s", qPrintable(tally));

    // Open editor and help windows are deleted before the session, which owns the program they
    // belong to.
    if (EditorWindow* window = editorWindow()) delete window;
    if (editor::HelpWindow* help = helpWindow()) delete help;
    session_.reset();
    answerer_.reset();
}

int main(int argc, char** argv) {
    // A full run takes minutes; QtTest's own five-minute limit per test
    // function would cut it short.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) qputenv("QTEST_FUNCTION_TIMEOUT", "86400000");
    // The timeout is set before qExec, which reads it; 86400000 ms is one day.
    QApplication app(argc, argv);
    // The application is set up as the program itself would set it, before any window is made.
    yz::ui::setUpApplication(app);
    SoakTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "soak_test.moc"
