#include "ui/editor/help_window.h"

#include "ui/controls/labels.h"
#include "ui/controls/look.h"

namespace yz::editor {

HelpWindow::HelpWindow() : FixedWindow(QSize(380, 90), {.minimise = false, .taskbar = false}) {
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("砚舟"));

    instructions = new ui::Label(QString(), this);
    instructions->setObjectName(QStringLiteral("标签1"));
    instructions->setGeometry(11, 5, 352, 48);
    instructions->setBorder(ui::Label::Border::Framed);
    instructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    instructions->setWordWrap(true);
    instructions->setFont(ui::heiFont(16, false));
    // Lines as a 16-pixel 黑体 spaces them, 16 pixels and a little leading
    // apart: the CJK face standing in for it asks for 24, and two such lines
    // do not fit the frame.
    instructions->setLinePitch(18);
    // The glyphs of that face reach the very edge of their box; a pixel of
    // room keeps them off the frame.
    instructions->setMargin(1);
    instructions->setTextColour(Qt::black);
    instructions->setText(QStringLiteral("功能：可以透明色块，可以增加色块！\n快捷：鼠标右键快捷撤销"));
}

}  // namespace yz::editor
