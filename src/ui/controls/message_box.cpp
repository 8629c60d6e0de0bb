#include "ui/controls/message_box.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace yz::ui {

int captionRoom(const QString& caption, const QFont& font) {
    // The window manager draws the caption in a title font of its own
    // beside up to three buttons: room for a bold font twice the
    // application's and three 32-pixel buttons, or a box sized for a short
    // text alone shows "信息：" as "信…".
    QFont title = font;
    title.setBold(true);
    title.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 2 : 18);
    return QFontMetrics(title).horizontalAdvance(caption) + 3 * 32 + 32;
}

void showMessage(const QString& text) {
    const QString caption = QStringLiteral("信息：");
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, nullptr);
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    // QMessageBox sizes itself when shown and ignores a minimum width of
    // its own; a spacer across its grid widens it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(captionRoom(caption, box.font()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
}

}  // namespace yz::ui
