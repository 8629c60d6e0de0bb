/*
 * A link-like label whose text colour follows its state: hover wins over visited, and visited over
 * normal. Every change of a state or of the colours goes through refresh(), which sets that colour
 * on the palette through setTextColour. A left mouse press and Return, Enter or Space share one
 * path: mark visited, recolour, then raise leftPressed. While focused, paintEvent adds a focus
 * frame around the text only.
 */
#include "ui/controls/hyperlink_label.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "ui/controls/labels.h"

namespace yz::ui {

HyperlinkLabel::HyperlinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    refresh();
}

void HyperlinkLabel::setColours(const QColor& normal, const QColor& visited, const QColor& hover) {
    normal_ = normal;
    visitedColour_ = visited;
    hover_ = hover;
    refresh();
}

QColor HyperlinkLabel::currentColour() const {
    if (hovered_) return hover_;
    return visited_ ? visitedColour_ : normal_;
}

void HyperlinkLabel::refresh() { setTextColour(this, currentColour()); }

void HyperlinkLabel::mousePressEvent(QMouseEvent* event) {
    // Other buttons keep QLabel's handling and neither mark the link visited nor raise the signal.
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    visited_ = true;
    refresh();
    emit leftPressed();
}

void HyperlinkLabel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Holding a key sends repeats; only the first press acts, so holding Space raises
        // leftPressed once, and the repeats are still kept from QLabel.
        if (!event->isAutoRepeat()) {
            visited_ = true;
            refresh();
            emit leftPressed();
        }
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void HyperlinkLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    // Around the text, as a link on the classic desktop shows its focus.
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // The text's single-line size plus 2 by 1 pixels from the contents' top-left, clipped to the
    // contents so a long text's frame stays inside the label.
    option.rect = contentsRect().intersected(
        QRect(contentsRect().topLeft(), fontMetrics().size(Qt::TextSingleLine, text()) + QSize(2, 1)));
    option.backgroundColor = palette().color(QPalette::Window);
    // Makes the style draw the mark even when Tab was never pressed in the window.
    option.state |= QStyle::State_KeyboardFocusChange;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void HyperlinkLabel::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    refresh();
    QLabel::enterEvent(event);
}

void HyperlinkLabel::leaveEvent(QEvent* event) {
    hovered_ = false;
    refresh();
    QLabel::leaveEvent(event);
}

}  // namespace yz::ui
