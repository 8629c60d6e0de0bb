#pragma once

// Between the main window and the editor: "修改" opens the editor, the
// main window's one-second timer takes the edited icon back once "完成" has
// been pressed, and the editor's link opens the help window.

namespace yz::program {

struct Program;

// Wires the main window's "修改" and its timer 时钟1 to the handlers below.
void attachEditor(Program& program);

// "修改": with an icon in the main window's 图片框2, clears the finished
// flag, (re)starts 时钟1 at 1000 ms and opens the editor, or restores and
// activates the one already open, history and all. Without an icon it only
// says so.
void openEditor(Program& program);

// Each tick of 时钟1: once "完成" has been pressed, 图片框2 shows the edited
// icon and the timer stops.
void pollEditorFinished(Program& program);

// Opens the help window, or brings the one already open to the front.
void openHelp(Program& program);

}  // namespace yz::program
