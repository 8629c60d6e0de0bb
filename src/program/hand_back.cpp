/*
 * Opens the editor and help windows, at most one of each: a null QPointer in Program means none is
 * open, so one is made, centred and shown; otherwise the open one is restored and raised. The main
 * window's edit button and the editor's help link both lead here, capturing program by reference.
 */
#include "program/hand_back.h"

#include "program/program.h"
#include "ui/controls/fixed_window.h"
#include "ui/controls/message_box.h"

namespace yz::program {

namespace {

template <class Window>
void bringToFront(Window& window) {
    if (window.isMinimized()) window.showNormal();
    window.raise();
    window.activateWindow();
}

}  // namespace

void openEditor(Program& program) {
    // A non-empty message means the document refuses, and nothing opens.
    if (const app::Message refused = program.document.openEditor()) {
        ui::showMessage(refused);
        return;
    }
    if (program.editorWindow.isNull()) {
        auto* window = new editor::EditorWindow(program.document);
        window->onHelpRequested = [&program] { openHelp(program); };
        program.editorWindow = window;
        window->centreOnScreen();
        window->show();
    }
    bringToFront(*program.editorWindow);
}

void openHelp(Program& program) {
    if (program.helpWindow.isNull()) {
        program.helpWindow = new editor::HelpWindow;
        program.helpWindow->centreOnScreen();
        program.helpWindow->show();
    }
    // Minimised, it has no taskbar button to come back by.
    bringToFront(*program.helpWindow);
}

void attachEditor(Program& program) {
    ui::MainWindow& main = *program.mainWindow;
    // program is captured by reference, so it must outlive the main window.
    main.onEditClicked = [&program] { openEditor(program); };
}

}  // namespace yz::program
