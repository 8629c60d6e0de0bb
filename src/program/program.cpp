#include "program/program.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include "ui/controls/look.h"
#include "program/hand_back.h"

namespace yz::program {

namespace {

// The program whose records the end routine releases; the end routine is a
// plain function, called by Qt as the application object goes away.
Program* endingProgram = nullptr;

void releaseAtExit() {
    if (endingProgram != nullptr) releaseAppState(*endingProgram);
    endingProgram = nullptr;
}

void release(ByteBuffer& buffer) {
    if (!buffer.empty()) ByteBuffer().swap(buffer);
}

}  // namespace

void initMainWindow(Program& program) {
    AppState& state = program.state;
    state.tolerance = 35;
    selectIconSize(state, 48);
    program.mainWindow->拖放对象1->registerOnWindow();
    program.mainWindow->拖放对象1->setAcceptFiles(true);
    state.keyColour = {0, 0, 0};
}

void createMainWindow(Program& program) {
    program.mainWindow = std::make_unique<ui::MainWindow>(program.state, program.editor);
    program.mainWindow->onClosing = [] { quitApplication(); };
    attachEditor(program);
    initMainWindow(program);
}

void quitApplication() { QCoreApplication::exit(0); }

void releaseAppState(Program& program) {
    release(program.state.headerTemplate);
    release(program.state.maskTemplate);
    release(program.state.pixelBuffer);
    release(program.state.iconBytes);
    release(program.editor.colourBytes);
    release(program.state.snapshotBytes);
}

QIcon applicationIcon() {
    // Each size as drawn, so that a title bar and a task switcher each take
    // the one nearest what they show instead of a scaled copy.
    QIcon icon;
    for (const QFileInfo& file : QDir(QStringLiteral(":/app-icon")).entryInfoList(QDir::Files))
        icon.addFile(file.filePath());
    return icon;
}

int runProgram(Program& program) {
    createMainWindow(program);
    program.mainWindow->centreOnScreen();
    program.mainWindow->show();
    const int code = QApplication::exec();
    // Windows still open go with the program; none of their handlers runs.
    program.mainWindow->onClosing = nullptr;
    program.mainWindow.reset();
    qDeleteAll(QApplication::topLevelWidgets());
    return code;
}

int startApplication(int argc, char** argv) {
    // Only the program's own name reaches Qt: no argument is read.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    ui::setUpApplication(app);
    app.setWindowIcon(applicationIcon());
    // Ties the windows to the desktop entry where the window system goes by
    // it (Wayland) rather than by the executable's name.
    QGuiApplication::setDesktopFileName(QStringLiteral(YZICON_APP_ID));
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    static Program program;
    endingProgram = &program;
    qAddPostRoutine(releaseAtExit);
    return runProgram(program);
}

}  // namespace yz::program
