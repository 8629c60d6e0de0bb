#include "ui/editor/editor_window.h"

#include <QCloseEvent>
#include <QPushButton>

#include "app/enlarged_picture.h"
#include "icon/source_box.h"
#include "ui/controls/buttons.h"
#include "ui/controls/colour_picker.h"
#include "ui/controls/fixed_window.h"
#include "ui/controls/hyperlink_label.h"
#include "ui/controls/labels.h"
#include "ui/controls/message_box.h"
#include "ui/controls/picture_box.h"

namespace yz::editor {

using ui::colourRef;
using ui::place;

namespace {

struct Swatch {
    const char* name;
    int x;
    int y;
    ui::ColourRef colour;
};

// The last row differs between the columns (y 150 on the left, 148 on the
// right); that is how the window has always looked.
const Swatch kLeftSwatches[] = {
    {"标签左1", 11, 16, colourRef(255, 0, 0)},     {"标签左2", 11, 38, colourRef(255, 128, 0)},
    {"标签左3", 11, 60, colourRef(255, 255, 0)},   {"标签左4", 11, 82, colourRef(0, 128, 0)},
    {"标签左5", 11, 104, colourRef(0, 0, 255)},    {"标签左6", 11, 126, colourRef(255, 255, 255)},
    {"标签左7", 11, 150, colourRef(0, 0, 0)},
};
const Swatch kRightSwatches[] = {
    {"标签右1", 288, 16, colourRef(128, 0, 0)},    {"标签右2", 288, 38, colourRef(192, 96, 0)},
    {"标签右3", 288, 60, colourRef(216, 216, 0)},  {"标签右4", 288, 82, colourRef(0, 255, 0)},
    {"标签右5", 288, 104, colourRef(0, 136, 255)}, {"标签右6", 288, 126, colourRef(192, 192, 192)},
    {"标签右7", 288, 148, colourRef(128, 128, 128)},
};

}  // namespace

EditorWindow::EditorWindow(app::IconDocument& document)
    : FixedWindow(QSize(322, 346), {.minimise = true, .taskbar = false}), document_(document) {
    setObjectName(QStringLiteral("EditorWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("砚舟"));

    enlargedPicture = place(new ui::PictureBox(this), "图片框1", 37, 8, 240, 240);
    enlargedPicture->setBorder(true);
    createPalette();

    undoButton = place(new ui::PushButton(QStringLiteral("撤销"), this), "按钮1", 37, 253, 80, 32);
    finishButton = place(new ui::PushButton(QStringLiteral("完成"), this), "按钮2", 197, 253, 80, 32);
    transparentBox = place(new ui::CheckBox(QStringLiteral("透明色"), this), "选择框1", 128, 262, 64, 16);
    transparentBox->setTextColour(QColor(0, 136, 255));
    colourPicker = place(new ui::ColourPicker(this), "颜色选择器1", 126, 283, 64, 24);
    colourPicker->setColour(colourRef(0, 0, 0));
    helpLink = place(new ui::HyperlinkLabel(QStringLiteral("操作说明"), this), "超级链接框1", 206, 293, 96, 16);
    helpLink->setColours(QColor(0, 0, 255), QColor(128, 0, 0), QColor(49, 106, 197));

    // Created last so that it lies above the picture and the palette; it
    // waits at its first place and size until the mouse comes.
    cursorSquare = place(new ui::Label(QString(), this), "标签1", 288, 88, 5, 5);
    cursorSquare->setBorder(ui::Label::Border::None);
    cursorSquare->raise();
    // The square follows the mouse over the picture, also while a press
    // that landed on it is held: Qt would give it every move until the
    // release and leave it frozen where the drag began.
    cursorSquare->passMouseMovesTo(enlargedPicture);

    // The box reports client positions; the grid counts from its outer
    // corner, under the border.
    connect(enlargedPicture, &ui::PictureBox::mouseMoved, this, [this](int x, int y) {
        const QPoint at = QPoint(x, y) + enlargedPicture->clientRect().topLeft();
        document_.moveCursor(grid(), at.x(), at.y());
    });
    connect(enlargedPicture, &ui::PictureBox::leftPressed, this, [this](int x, int y) {
        const QPoint at = QPoint(x, y) + enlargedPicture->clientRect().topLeft();
        document_.pressAt(grid(), at.x(), at.y());
    });
    connect(enlargedPicture, &ui::PictureBox::rightPressed, this, [this] { undo(); });
    connect(cursorSquare, &ui::Label::leftPressed, this, [this] { document_.pressCursor(); });
    connect(cursorSquare, &ui::Label::rightPressed, this, [this] { undo(); });
    connect(undoButton, &QPushButton::clicked, this, [this] { undo(); });
    connect(finishButton, &QPushButton::clicked, this, [this] { document_.finishEditing(); });
    connect(colourPicker, &ui::ColourPicker::colourPicked, this,
            [this](quint32 colour) { document_.chooseDrawingColour(colour); });
    connect(transparentBox, &QCheckBox::clicked, this,
            [this](bool checked) { document_.clickTransparentBox(checked); });
    connect(helpLink, &ui::HyperlinkLabel::leftPressed, this, [this] {
        if (onHelpRequested) onHelpRequested();
    });

    listener_ = document_.listen([this](unsigned changes) { refresh(changes); });
    refresh(~0u & ~app::kEditingChanged);
}

EditorWindow::~EditorWindow() { document_.stopListening(listener_); }

void EditorWindow::createPalette() {
    auto make = [this](const Swatch& swatch) {
        auto* label = place(new ui::Label(QString(), this), swatch.name, swatch.x, swatch.y, 16, 16);
        label->setBorder(ui::Label::Border::Single);
        label->setBackgroundColour(swatch.colour);
        connect(label, &ui::Label::leftPressed, this,
                [this, colour = swatch.colour] { document_.chooseDrawingColour(colour); });
        return label;
    };
    for (std::size_t i = 0; i < leftSwatches.size(); ++i) leftSwatches[i] = make(kLeftSwatches[i]);
    for (std::size_t i = 0; i < rightSwatches.size(); ++i) rightSwatches[i] = make(kRightSwatches[i]);
}

void EditorWindow::refresh(unsigned changes) {
    if (changes & app::kEditedIconChanged)
        enlargedPicture->setDrawing(app::enlargedPicture(document_.editedPixels(), grid(), icon::kButtonFace));
    if (changes & (app::kCursorChanged | app::kEditedIconChanged)) {
        // The square over the cell under the mouse; it waits at its place
        // in the layout until the mouse first comes.
        if (const auto& cell = document_.cursorCell()) {
            const app::EditGrid grid = this->grid();
            const int column = std::min(cell->column, grid.cells() - 1), row = std::min(cell->row, grid.cells() - 1);
            const QPoint corner = enlargedPicture->pos() + QPoint(grid.edge(column), grid.edge(row));
            cursorSquare->setGeometry(corner.x(), corner.y(), grid.edge(column + 1) - grid.edge(column),
                                      grid.edge(row + 1) - grid.edge(row));
        }
    }
    if (changes & app::kDrawingChanged) {
        cursorSquare->setBackgroundColour(document_.drawingColour());
        transparentBox->setChecked(document_.transparentMode());
    }
    // "完成" ends the editing: the window goes once the click has been
    // handled.
    if ((changes & app::kEditingChanged) && !document_.editing())
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

app::EditGrid EditorWindow::grid() const { return app::EditGrid(document_.editedSize(), enlargedPicture->width()); }

void EditorWindow::undo() { ui::showMessage(document_.undo()); }

void EditorWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    document_.stopListening(listener_);
    listener_ = 0;
    document_.closeEditor();
}

}  // namespace yz::editor
