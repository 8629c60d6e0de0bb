#pragma once

// Push button, check box and slider with the settings every window of the
// program uses.
//
// PushButton: Return or Enter presses the focused button, as Space does,
// the habit of the desktop this program comes from (Qt's buttons take
// Return only inside dialogs).
//
// CheckBox: an automatic check box. A click toggles it first and then emits
// QCheckBox::clicked, so a click handler connected to clicked() sees the new
// state; setChecked() from the program emits no clicked().
//
// Slider: horizontal, no tick marks, arrow and page keys step by 1. Its
// change event is QSlider::valueChanged, raised on every movement.

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>

namespace yz::ui {

class PushButton : public QPushButton {
public:
    explicit PushButton(const QString& text = {}, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class CheckBox : public QCheckBox {
public:
    explicit CheckBox(const QString& text = {}, QWidget* parent = nullptr);
    void setTextColour(const QColor& colour);
};

class Slider : public QSlider {
public:
    Slider(int minimum, int maximum, QWidget* parent = nullptr);
};

}  // namespace yz::ui
