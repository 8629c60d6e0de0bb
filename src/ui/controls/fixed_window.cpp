#include "ui/controls/fixed_window.h"

#include "ui/controls/look.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

#if defined(YZICON_HAVE_XCB)
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#endif

namespace yz::ui {

namespace {

#if defined(YZICON_HAVE_XCB)
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}
#endif

// Qt has no flag for "a normal window without a taskbar button": Qt::Tool
// drops the button but makes a utility window that window managers will not
// minimise. So the window stays a normal one and asks the window manager
// directly. Qt merges its own states into _NET_WM_STATE when it maps the
// window, keeping this one, so it must be set before the first show.
void askForNoTaskbarButton(QWidget& window) {
#if defined(YZICON_HAVE_XCB)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE) return;
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
    xcb_flush(connection);
#else
    (void)window;
#endif
}

}  // namespace

FixedWindow::FixedWindow(QSize outerSize, Buttons buttons, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint |
                          (buttons.minimise ? Qt::WindowMinimizeButtonHint : Qt::WindowType(0))) {
    setFixedSize(clientSizeFor(outerSize));
    setFont(defaultGuiFont());

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, this, &QWidget::close);

    if (!buttons.taskbar) askForNoTaskbarButton(*this);
}

bool FixedWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The focused control always shows its focus mark. Qt's style draws it
    // only once Tab has been pressed in the window, and Qt forgets that
    // whenever the window is shown or activated, so a user who clicked and
    // then presses Return could not see which button it presses.
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate)
        setAttribute(Qt::WA_KeyboardFocusChange);
    return handled;
}

void FixedWindow::centreOnScreen() {
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QSize outer(width() + 2 * kFrameBorder, height() + 2 * kFrameBorder + kCaptionHeight);
    // A top-level window's position is that of its frame.
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

}  // namespace yz::ui
