/*
 * Shows either an encoded picture, rendered on demand at the size of its client area over the
 * button face, or a ready RGB drawing given whole. given_ and drawingValid_ decide which:
 * invalidate() drops a rendered picture after new bytes, a resize or a border change, and the next
 * paint renders it again through drawing(). Mouse positions are reported relative to the client
 * area's top-left.
 */
#include "ui/controls/picture_box.h"
#include "icon/source_box.h"

#include <QMouseEvent>
#include <QPainter>

namespace yz::ui {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted by paintEvent, border included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void PictureBox::setPicture(ByteBuffer bytes) {
    picture_ = std::move(bytes);
    // New bytes end any given drawing, so the next paint renders them.
    given_ = false;
    invalidate();
}

void PictureBox::setDrawing(const imaging::RgbImage& image) {
    picture_.clear();
    rgb_ = image;
    // This QImage constructor uses rgb_'s bytes without copying, so rgb_ must stay alive and
    // unchanged while image_ uses them; both are always replaced together. Each row is width times
    // 3 bytes, packed.
    image_ = QImage(rgb_.rgb.data(), rgb_.width, rgb_.height, rgb_.width * 3, QImage::Format_RGB888);
    drawingValid_ = true;
    given_ = true;
    update();
}

void PictureBox::setBorder(bool border) {
    if (border_ == border) return;
    border_ = border;
    invalidate();
}

QRect PictureBox::clientRect() const { return border_ ? rect().adjusted(1, 1, -1, -1) : rect(); }

void PictureBox::invalidate() {
    // A drawing given whole stays as given.
    drawingValid_ = given_;
    update();
}

const QImage& PictureBox::drawing() {
    if (!drawingValid_) {
        const QRect client = clientRect();
        // A client area with no pixels, such as a 2 by 2 box with a border, leaves a null image,
        // and only the border is painted.
        if (client.width() > 0 && client.height() > 0) {
            rgb_ = imaging::renderPicture(picture_, client.width(), client.height(), icon::kButtonFace).value;
            image_ = QImage(rgb_.rgb.data(), rgb_.width, rgb_.height, rgb_.width * 3, QImage::Format_RGB888);
        } else {
            rgb_ = {};
            image_ = QImage();
        }
        drawingValid_ = true;
    }
    return image_;
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A drawing given whole covers the box, border included, and the border
    // goes over its outermost pixels.
    const QImage& image = drawing();
    // A rendered picture starts inside the border, at (1, 1) when there is one.
    if (!image.isNull()) painter.drawImage(given_ ? QPoint(0, 0) : clientRect().topLeft(), image);
    if (border_) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    invalidate();
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    // With a border, a move over widget pixel (1, 1) reports (0, 0), and one over the border
    // itself reports -1.
    const QPoint p = event->position().toPoint() - clientRect().topLeft();
    emit mouseMoved(p.x(), p.y());
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint() - clientRect().topLeft();
    if (event->button() == Qt::LeftButton)
        emit leftPressed(p.x(), p.y());
    else if (event->button() == Qt::RightButton)
        emit rightPressed(p.x(), p.y());
    else
        QWidget::mousePressEvent(event);
}

}  // namespace yz::ui
