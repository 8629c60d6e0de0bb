#include "ui/editor/help_window.h"

#include "ui/controls/labels.h"
#include "ui/controls/look.h"

namespace yz::editor {

HelpWindow::HelpWindow() : FixedWindow(QSize(380, 90), {.minimise = false, .taskbar = false}) {
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("砚舟"));

    标签1 = new ui::Label(QString(), this);
    标签1->setObjectName(QStringLiteral("标签1"));
    标签1->setGeometry(11, 5, 352, 48);
    标签1->setBorder(ui::Label::Border::Framed);
    标签1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    标签1->setWordWrap(true);
    标签1->setFont(ui::heiFont(16, false));
    // Lines as a 16-pixel 黑体 spaces them, 16 pixels and a little leading
    // apart: the CJK face standing in for it asks for 24, and two such lines
    // do not fit the frame.
    标签1->setLinePitch(18);
    // The glyphs of that face reach the very edge of their box; a pixel of
    // room keeps them off the frame.
    标签1->setMargin(1);
    标签1->setTextColour(Qt::black);
    标签1->setText(QStringLiteral("功能：可以透明色块，可以增加色块！\n快捷：鼠标右键快捷撤销"));
}

}  // namespace yz::editor
