#include "ui/controls/labels.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace yz::ui {

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

TransparentLabel::TransparentLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setAutoFillBackground(false);
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
}

Label::Label(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);  // paintEvent fills with backgroundColour()
}

void Label::setBackgroundColour(ColourRef colour) {
    background_ = colour;
    update();
}

void Label::setBorder(Border border) {
    border_ = border;
    switch (border) {
    case Border::None:
        setFrameStyle(QFrame::NoFrame);
        setContentsMargins(0, 0, 0, 0);
        break;
    case Border::Single:
        // Drawn by paintEvent as a plain black line, as a classic WS_BORDER.
        setFrameStyle(QFrame::NoFrame);
        setContentsMargins(1, 1, 1, 1);
        break;
    case Border::Framed:
        // Margins first: QFrame keeps its frame in the contents margins, so
        // clearing them afterwards would push the frame outside the label.
        setContentsMargins(0, 0, 0, 0);
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
        break;
    }
    update();
}

void Label::setLinePitch(int pixels) {
    linePitch_ = pixels;
    update();
}

void Label::passMouseMovesTo(QWidget* target) {
    movesTarget_ = target;
    setMouseTracking(target != nullptr);
}

void Label::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.fillRect(rect(), toQColor(background_));
        if (border_ == Border::Single) {
            painter.setPen(Qt::black);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        if (linePitch_ > 0) {
            drawFrame(&painter);
            paintLines(painter);
            return;
        }
    }
    QLabel::paintEvent(event);
}

// The text laid out by Qt (wrapping, bidirectional text, fallback fonts) but
// placed by us: one line every linePitch_ pixels, the text's ink centred in
// each line's height.
void Label::paintLines(QPainter& painter) {
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QString text = this->text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wordWrap() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);

    // The ink of all the text at once, so that every line sits alike.
    QString oneLine = text;
    oneLine.replace(QChar::LineSeparator, QLatin1Char(' '));
    const QRectF ink = QFontMetricsF(font()).tightBoundingRect(oneLine);
    const qreal baseline = std::round((linePitch_ - ink.height()) / 2 - ink.top());
    layout.beginLayout();
    for (int top = 0;; top += linePitch_) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(area.width());
        line.setPosition(QPointF(0, top + baseline - line.ascent()));
    }
    layout.endLayout();
    painter.setPen(palette().color(foregroundRole()));
    painter.setClipRect(area);
    layout.draw(&painter, area.topLeft());
}

void Label::mousePressEvent(QMouseEvent* event) {
    // Had the label not been there, the press would have gone to the target
    // only where it lies beneath, and only then would the target have had
    // the moves until the release.
    if (!movesTarget_.isNull())
        movesHeldByTarget_ =
            movesTarget_->rect().contains(movesTarget_->mapFromGlobal(event->globalPosition()).toPoint());
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        emit leftPressed(p.x(), p.y());
    else if (event->button() == Qt::RightButton)
        emit rightPressed(p.x(), p.y());
    else
        QLabel::mousePressEvent(event);
}

void Label::mouseMoveEvent(QMouseEvent* event) {
    if (movesTarget_.isNull()) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    // A press on the label makes Qt send it every move until the release;
    // the target gets them as it would have without the label: those over
    // it, and while a button is held all of them, when the press was over it.
    const QPointF at = movesTarget_->mapFromGlobal(event->globalPosition());
    const bool held = event->buttons() != Qt::NoButton;
    if (held ? !movesHeldByTarget_ : !movesTarget_->rect().contains(at.toPoint())) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    QMouseEvent moved(QEvent::MouseMove, at, event->scenePosition(), event->globalPosition(), event->button(),
                      event->buttons(), event->modifiers(), event->pointingDevice());
    QCoreApplication::sendEvent(movesTarget_, &moved);
}

}  // namespace yz::ui
