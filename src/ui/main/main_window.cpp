/*
 * Builds the main window's controls, sends each control's event to one operation of the
 * IconDocument, and redraws from the document whenever its listener reports change bits. The
 * constructor creates the controls, connects the handlers, registers the listener and then calls
 * refresh once. refresh reads only the parts named by the bits it gets: the picture, the options,
 * the icon and a waiting message. Opening and saving go through the one fileDialog member. File
 * names cross between Qt strings and the document's std::string in the local file-name encoding,
 * through localFileName and fromLocalFileName.
 */
#include "ui/main/main_window.h"

#include <QCloseEvent>
#include <QFile>

#include "ui/controls/look.h"
#include "ui/controls/message_box.h"

namespace yz::ui {

namespace {

// Text colours used by the controls below: grey for the background-colour row, blue for the
// tolerance frame's title and value, green for the two size boxes.
const QColor kGreyText(96, 96, 96);
const QColor kBlueText(0, 136, 255);
const QColor kGreenText(0, 128, 0);

}  // namespace

// QFile::encodeName gives the bytes of the system's local file-name encoding, so the document
// deals only in the system's own names; fromLocalFileName undoes it.
std::string localFileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString fromLocalFileName(const std::string& name) {
    // The QByteArray is built from the data and the size, not read as a C string, so every byte of
    // name is kept, an embedded zero included.
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

MainWindow::MainWindow(app::IconDocument& document)
    : FixedWindow(kOuterSize, {.minimise = true, .taskbar = true}), document_(document) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("砚舟专用图标生成器"));
    createControls();
    connectHandlers();
    listener_ = document_.listen([this](unsigned changes) { refresh(changes); });
    // Every bit is set, so each control takes the document's current state before any change has
    // been heard.
    refresh(~0u);
}

// The listener goes with the window, so the document, which outlives it, never calls refresh on a
// destroyed window.
MainWindow::~MainWindow() { document_.stopListening(listener_); }

// Qt stacks a later sibling above an earlier one, so the controls are made
// from the bottom of the layout's stacking order up.
void MainWindow::createControls() {
    generateButton = place(new PushButton(QStringLiteral("生成"), this), "按钮1", 184, 197, 64, 32);
    saveButton = place(new PushButton(QStringLiteral("保存"), this), "按钮保存", 184, 160, 64, 32);

    sourceFrame = place(new GroupBox(QString(), this), "分组框1", 16, 2, 150, 150);
    // sourcePicture and dropHint are children of sourceFrame, so their positions count from the
    // frame's corner; dropHint comes second and so lies over the picture.
    sourcePicture = place(new PictureBox(sourceFrame), "图片框1", 11, 15, 128, 128);
    dropHint = place(new TransparentLabel(QStringLiteral("支持拖入图片"), sourceFrame), "透明标签2", 11, 60, 128, 40);
    dropHint->setFont(songFont(20, true));
    dropHint->setTextColour(Qt::black);
    dropHint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    openButton = place(new PushButton(QStringLiteral("更换图片"), this), "按钮打开", 15, 160, 152, 32);

    iconFrame = place(new GroupBox(QString(), this), "分组框2", 184, 88, 64, 64);
    // Placed inside iconFrame, 8 and 12 pixels from its corner, a 48 x 48 box for the icon.
    iconPicture = place(new PictureBox(iconFrame), "图片框2", 8, 12, 48, 48);

    size48Box = place(new CheckBox(QStringLiteral("生成48X48尺寸ICO图片"), this), "选择框1", 17, 204, 144, 24);
    size48Box->setTextColour(kGreenText);
    size16Box = place(new CheckBox(QStringLiteral("生成16X16尺寸ICO图片"), this), "选择框2", 17, 235, 144, 24);
    size16Box->setTextColour(kGreenText);

    toleranceFrame = place(new GroupBox(QStringLiteral("边缘细致程度"), this), "分组框3", 8, 259, 240, 56);
    toleranceFrame->setTitleColour(kBlueText);
    toleranceFrame->setTitleAlignment(Qt::AlignHCenter);
    toleranceSlider = place(new Slider(0, 100, toleranceFrame), "滑块条1", 12, 26, 216, 16);
    toleranceValue = place(new TransparentLabel(QString(), toleranceFrame), "透明标签1", 80, 38, 72, 16);
    toleranceValue->setFont(songFont(12, true));
    toleranceValue->setTextColour(kBlueText);
    toleranceValue->setAlignment(Qt::AlignCenter);

    keyColourPicker = place(new ColourPicker(this), "颜色选择器1", 78, 321, 64, 24);
    keyColourPicker->setColour(colourRef(0, 0, 0));

    keyColourLabel = place(new Label(QStringLiteral("去除背景色："), this), "标签1", 8, 321, 72, 24);
    keyColourLabel->setTextColour(kGreyText);
    keyColourLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    automaticKeyBox = place(new CheckBox(QStringLiteral("自动去除背景色"), this), "选择框3", 147, 321, 104, 24);
    automaticKeyBox->setTextColour(kGreyText);

    editButton = place(new PushButton(QStringLiteral("修改"), this), "按钮2", 184, 230, 64, 32);

    // Created without place, so it gets no position in the layout.
    dropTarget = new FileDropTarget(this);
    dropTarget->setObjectName(QStringLiteral("拖放对象1"));

    // Tab stops in the order of the layout, topmost first.
    QWidget* const tabStops[] = {editButton, automaticKeyBox, keyColourPicker, toleranceSlider, size16Box,
                                 size48Box,  openButton,      saveButton,      generateButton};
    for (QWidget* stop : tabStops) stop->setFocusPolicy(Qt::StrongFocus);
    // setTabOrder links each pair of neighbours, eight links for the nine stops, so Tab runs from
    // editButton through to generateButton.
    for (std::size_t i = 0; i + 1 < std::size(tabStops); ++i) setTabOrder(tabStops[i], tabStops[i + 1]);
}

void MainWindow::connectHandlers() {
    connect(openButton, &QPushButton::clicked, this, [this] { openPicture(); });
    connect(dropTarget, &FileDropTarget::filesDropped, this, [this](const QString& paths) { dropPicture(paths); });
    // The toolkit has already toggled the clicked box.
    connect(size48Box, &QCheckBox::clicked, this, [this](bool checked) { document_.clickSizeBox(48, checked); });
    connect(size16Box, &QCheckBox::clicked, this, [this](bool checked) { document_.clickSizeBox(16, checked); });
    // clicked, unlike toggled, is not emitted by setChecked, so refresh setting these boxes sends
    // nothing back to the document.
    connect(automaticKeyBox, &QCheckBox::clicked, this, [this](bool checked) { document_.setAutomaticKey(checked); });
    connect(keyColourPicker, &ColourPicker::colourPicked, this, [this](quint32 colour) {
        // The picked colour is split with blueOf, greenOf and redOf and handed over in blue,
        // green, red order.
        document_.pickKeyColour({blueOf(colour), greenOf(colour), redOf(colour)});
    });
    // QSlider emits valueChanged for setValue as well, but only when the value differs, so
    // refresh's setValue of the document's own tolerance sends nothing back.
    connect(toleranceSlider, &QSlider::valueChanged, this, [this](int value) { document_.setTolerance(value); });
    // generate's result goes straight to showMessage.
    connect(generateButton, &QPushButton::clicked, this, [this] { showMessage(document_.generate()); });
    connect(saveButton, &QPushButton::clicked, this, [this] { saveIcon(); });
    connect(editButton, &QPushButton::clicked, this, [this] {
        if (onEditClicked) onEditClicked();
    });
}

void MainWindow::refresh(unsigned changes) {
    if (changes & app::kPictureChanged) {
        sourcePicture->setDrawing(document_.sourceBox());
        // The hint's visibility is the document's to decide; this window only follows it.
        dropHint->setVisible(document_.hintShown());
        // Busy, yet answering, while a picture decodes.
        if (document_.decoding())
            setCursor(Qt::BusyCursor);
        else
            unsetCursor();
    }
    if (changes & app::kOptionsChanged) {
        size48Box->setChecked(document_.sizeBoxChecked(48));
        size16Box->setChecked(document_.sizeBoxChecked(16));
        automaticKeyBox->setChecked(document_.automaticKey());
        toleranceSlider->setValue(document_.tolerance());
        toleranceValue->setText(QString::number(document_.tolerance()));
    }
    // The icon box shows the document's icon file bytes, redrawn only when the icon bit is set.
    if (changes & app::kIconChanged) iconPicture->setPicture(document_.iconFile());
    // "生成" pressed while its picture arrived, and the picture was none.
    if (changes & app::kMessageWaiting) showMessage(document_.takeMessage());
}

void MainWindow::openPicture() {
    fileDialog.setKind(FileDialog::Kind::Open);
    fileDialog.setFilter(QStringLiteral("图片文件（*.jpg;*.bmp）|*.jpg;*.bmp"));
    // On a false return from show, nothing reaches the document; the dialog starts from the name
    // the document last chose.
    if (!fileDialog.show(this, fromLocalFileName(document_.lastChosenName()))) return;
    // The name is not checked: the filter only narrows the list, and any
    // file the user names is taken.
    document_.openPicture(localFileName(fileDialog.fileName()));
}

// The dropped paths go to the document as one string, and whatever message it returns is shown.
void MainWindow::dropPicture(const QString& paths) { showMessage(document_.dropPicture(localFileName(paths))); }

void MainWindow::saveIcon() {
    // Without an icon the button does nothing: no dialog and no message.
    if (!document_.hasIcon()) return;
    fileDialog.setKind(FileDialog::Kind::Save);
    fileDialog.setDefaultExtension(QStringLiteral("图片文件（*.ico）|*.ico"));
    fileDialog.setFilter(QStringLiteral("图片文件（*.ico）|*.ico"));
    if (!fileDialog.show(this, fromLocalFileName(document_.proposedSaveName()))) return;
    // The document writes the icon as it is now: the editor's "完成" may
    // have changed it while the dialog was open.
    showMessage(document_.save(localFileName(fileDialog.fileName())));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // The close is accepted before onClosing runs, so the callback cannot cancel it.
    if (onClosing) onClosing();
}

}  // namespace yz::ui
