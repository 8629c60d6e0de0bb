#pragma once

// Between the main window and the editor: "修改" opens the editor on the
// document, and the editor's link opens the help window. The edited icon
// comes back through the document itself when "完成" is pressed.

namespace yz::program {

struct Program;

// Wires the main window's "修改" to openEditor.
void attachEditor(Program& program);

// "修改": with an icon, opens the editor, or restores and activates the one
// already open, history and all. Without an icon it only says so.
void openEditor(Program& program);

// Opens the help window, or brings the one already open to the front.
void openHelp(Program& program);

}  // namespace yz::program
