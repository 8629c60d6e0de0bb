#include "program/hand_back.h"

#include <QTimer>

#include "program/program.h"
#include "ui/controls/fixed_window.h"
#include "ui/controls/message_box.h"
#include "ui/controls/picture_box.h"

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
    ui::MainWindow& main = *program.mainWindow;
    if (main.图片框2->picture().empty()) {
        ui::showMessage(QStringLiteral("请先生成ICO图片"));
        return;
    }
    program.state.editorFinished = 0;
    main.时钟1->start(1000);

    if (program.editorWindow.isNull()) {
        auto* window = new editor::EditorWindow(program.state, program.editor);
        window->onHelpRequested = [&program] { openHelp(program); };
        program.editorWindow = window;
        window->centreOnScreen();
        window->show();
    }
    bringToFront(*program.editorWindow);
}

void pollEditorFinished(Program& program) {
    if (program.state.editorFinished != 1) return;
    ui::MainWindow& main = *program.mainWindow;
    main.图片框2->setPicture(program.state.iconBytes);
    main.时钟1->stop();
}

void openHelp(Program& program) {
    if (program.helpWindow.isNull()) {
        program.helpWindow = new editor::HelpWindow;
        program.helpWindow->centreOnScreen();
        program.helpWindow->show();
    }
    program.helpWindow->raise();
    program.helpWindow->activateWindow();
}

void attachEditor(Program& program) {
    ui::MainWindow& main = *program.mainWindow;
    main.onEditClicked = [&program] { openEditor(program); };
    main.onClockTick = [&program] { pollEditorFinished(program); };
}

}  // namespace yz::program
