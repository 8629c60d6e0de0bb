/*
 * Sets up the shared controls: push buttons and check boxes that take focus from both Tab and a
 * click, and a horizontal slider from the given range. The push button clicks on Return or Enter
 * before Qt's own key handling runs.
 */
#include "ui/controls/buttons.h"

#include <QKeyEvent>

#include "ui/controls/labels.h"

namespace yz::ui {

PushButton::PushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void PushButton::keyPressEvent(QKeyEvent* event) {
    // Repeats are skipped, so holding the key down clicks only once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

CheckBox::CheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void CheckBox::setTextColour(const QColor& colour) { yz::ui::setTextColour(this, colour); }

Slider::Slider(int minimum, int maximum, QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setRange(minimum, maximum);
    setTickPosition(QSlider::NoTicks);
    setSingleStep(1);
    // A page step of 1 makes Page Up and Page Down move exactly as the arrow keys do.
    setPageStep(1);
    setFocusPolicy(Qt::StrongFocus);
}

}  // namespace yz::ui
