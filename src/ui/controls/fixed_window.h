#pragma once

// The frame every window of the program shares: a fixed-size top-level
// window with no owner and no maximise button, opened centred on the screen
// and closed by Esc; its focused control always shows a focus mark. Sizes are given as the outer size of a classic fixed
// frame, caption and border included, as the window layouts measure them.

#include <QSize>
#include <QWidget>

namespace yz::ui {

// The non-client parts of a fixed, captioned frame: the outer sizes of the
// window layouts include them, Qt's sizes do not.
inline constexpr int kFrameBorder = 3;
inline constexpr int kCaptionHeight = 22;

inline constexpr QSize clientSizeFor(QSize outer) {
    return {outer.width() - 2 * kFrameBorder, outer.height() - 2 * kFrameBorder - kCaptionHeight};
}

// A control of a window layout: named (as the layout names it, which is also
// how the tests find it) and placed in its parent's client coordinates.
template <class Control>
Control* place(Control* control, const char* name, int x, int y, int width, int height) {
    control->setObjectName(QString::fromUtf8(name));
    control->setGeometry(x, y, width, height);
    return control;
}

class FixedWindow : public QWidget {
    Q_OBJECT

public:
    struct Buttons {
        bool minimise = false;
        bool taskbar = false;  // a button on the taskbar while open
    };

    FixedWindow(QSize outerSize, Buttons buttons, QWidget* parent = nullptr);

    // Places the window so that its outer rectangle is centred on the
    // available area of the screen it will appear on.
    void centreOnScreen();

protected:
    bool event(QEvent* event) override;
};

}  // namespace yz::ui
