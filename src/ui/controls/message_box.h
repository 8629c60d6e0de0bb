#pragma once

#include <QFont>
#include <QString>

#include "app/icon_document.h"

namespace yz::ui {

// The one way the program tells the user something: a box with the given
// text, an OK button only, no icon and the caption "信息：", owned by no
// window and modal to the whole application. Returns when OK is pressed (or
// the box is closed).
void showMessage(const QString& text);

// The width a box needs for the window manager to show caption whole in its
// title bar, for a box whose text is in font.
int captionRoom(const QString& caption, const QFont& font);

// The message an operation of the document returned, if any.
inline void showMessage(const app::Message& message) {
    if (message) showMessage(QString::fromStdString(*message));
}

}  // namespace yz::ui
