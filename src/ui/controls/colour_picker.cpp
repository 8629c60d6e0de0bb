#include "ui/controls/colour_picker.h"

#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <vector>

namespace yz::ui {

namespace {

// The sixteen classic system colours: two rows of eight.
constexpr std::array<ColourRef, 16> kPalette{
    colourRef(0, 0, 0),       colourRef(128, 0, 0),   colourRef(0, 128, 0),   colourRef(128, 128, 0),
    colourRef(0, 0, 128),     colourRef(128, 0, 128), colourRef(0, 128, 128), colourRef(128, 128, 128),
    colourRef(192, 192, 192), colourRef(255, 0, 0),   colourRef(0, 255, 0),   colourRef(255, 255, 0),
    colourRef(0, 0, 255),     colourRef(255, 0, 255), colourRef(0, 255, 255), colourRef(255, 255, 255),
};

constexpr int kColumns = 8;

QString swatchName(ColourRef c) {
    return QString::asprintf("swatch%02X%02X%02X", redOf(c), greenOf(c), blueOf(c));
}

// One colour of the drop-down: the colour in a thin dark frame; raised
// under the mouse; with the focus, framed by a black square one pixel out
// and a white one inside it, which shows on every colour of the palette,
// black and white included. Qt's own focus mark for a tool button lies
// under its icon, so a keyboard user never saw which colour Return takes.
class Swatch : public QToolButton {
public:
    Swatch(ColourRef colour, QWidget* parent) : QToolButton(parent), colour_(colour) {
        setObjectName(swatchName(colour));
        setAutoRaise(true);
        setFixedSize(20, 20);
        setToolTip(QString::asprintf("#%02X%02X%02X", redOf(colour), greenOf(colour), blueOf(colour)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.icon = QIcon();
        option.state &= ~QStyle::State_HasFocus;
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        const QRect fill = rect().adjusted(3, 3, -3, -3);
        painter.fillRect(fill, toQColor(colour_));
        painter.setPen(palette().color(QPalette::Shadow));
        painter.drawRect(fill.adjusted(0, 0, -1, -1));
        if (hasFocus()) {
            painter.setPen(Qt::black);
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
            painter.drawRect(rect().adjusted(1, 1, -2, -2));
            painter.setPen(Qt::white);
            painter.drawRect(rect().adjusted(2, 2, -3, -3));
        }
    }

private:
    ColourRef colour_;
};

// The drop-down as a keyboard user meets it: it opens with the shown
// colour's swatch focused (the first one for any other colour), the arrow
// keys move over the grid of swatches and down to "其他颜色…", and Return
// or Enter chooses what has the focus, as Space does. Esc closes it.
class PalettePopup : public QFrame {
public:
    explicit PalettePopup(QWidget* owner) : QFrame(owner, Qt::Popup) {
        setObjectName(QStringLiteral("colourPalette"));
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameStyle(QFrame::Panel | QFrame::Raised);
    }

    // In grid order: the swatches row by row, then the dialog button.
    void add(QAbstractButton* button) {
        button->setFocusPolicy(Qt::StrongFocus);
        button->installEventFilter(this);
        buttons_.push_back(button);
    }

protected:
    bool event(QEvent* event) override {
        const bool handled = QFrame::event(event);
        // The focused swatch shows its focus mark from the start, not only
        // once Tab has been pressed (Qt forgets that at every showing).
        if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate)
            setAttribute(Qt::WA_KeyboardFocusChange);
        return handled;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto at = std::find(buttons_.begin(), buttons_.end(), watched);
        if (at == buttons_.end()) return false;
        const int index = static_cast<int>(at - buttons_.begin());
        const int swatches = static_cast<int>(buttons_.size()) - 1;
        int next = index;
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            (*at)->click();
            return true;
        case Qt::Key_Left:
            next = index == swatches ? swatches - 1 : std::max(index - 1, 0);
            break;
        case Qt::Key_Right:
            next = std::min(index + 1, swatches);
            break;
        case Qt::Key_Up:
            next = index == swatches ? swatches - kColumns : std::max(index - kColumns, index % kColumns);
            break;
        case Qt::Key_Down:
            next = index == swatches ? swatches : std::min(index + kColumns, swatches);
            if (index + kColumns >= swatches) next = swatches;
            break;
        default:
            return false;
        }
        buttons_[static_cast<std::size_t>(next)]->setFocus(Qt::TabFocusReason);
        return true;
    }

private:
    std::vector<QAbstractButton*> buttons_;
};

}  // namespace

ColourPicker::ColourPicker(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, &ColourPicker::showPalette);
}

std::span<const ColourRef> ColourPicker::paletteColours() { return kPalette; }

void ColourPicker::setColour(ColourRef colour) {
    colour_ = colour;
    update();
}

void ColourPicker::confirm(ColourRef colour) {
    setColour(colour);
    emit colourPicked(colour);
}

void ColourPicker::keyPressEvent(QKeyEvent* event) {
    // Return presses a focused button, as on the desktop this program
    // comes from.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void ColourPicker::showPalette() {
    auto* popup = new PalettePopup(this);
    auto* grid = new QGridLayout(popup);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(1);
    const int columns = kColumns;
    QAbstractButton* current = nullptr;
    for (std::size_t i = 0; i < kPalette.size(); ++i) {
        const ColourRef c = kPalette[i];
        auto* swatch = new Swatch(c, popup);
        connect(swatch, &QToolButton::clicked, this, [this, popup, c] {
            popup->close();
            confirm(c);
        });
        grid->addWidget(swatch, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
        popup->add(swatch);
        if (c == colour_ || current == nullptr) current = swatch;
    }
    auto* other = new QPushButton(QStringLiteral("其他颜色…"), popup);
    other->setObjectName(QStringLiteral("otherColours"));
    connect(other, &QPushButton::clicked, this, [this, popup] {
        popup->close();
        // The dialog runs its own event loop: start it once the popup's
        // click has finished and the popup is gone.
        QTimer::singleShot(0, this, &ColourPicker::chooseInDialog);
    });
    grid->addWidget(other, static_cast<int>(kPalette.size()) / columns, 0, 1, columns);
    popup->add(other);
    popup->adjustSize();
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    current->setFocus(Qt::PopupFocusReason);
}

void ColourPicker::chooseInDialog() {
    QColorDialog dialog(toQColor(colour_), window());
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() == QDialog::Accepted) confirm(fromQColor(dialog.selectedColor()));
}

void ColourPicker::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const int arrowWidth = 12;
    const QRect swatch = rect().adjusted(5, 5, -5 - arrowWidth, -5);
    painter.fillRect(swatch, toQColor(colour_));
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));

    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = QRect(swatch.right() + 3, (height() - 8) / 2, arrowWidth - 4, 8);
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
}

}  // namespace yz::ui
