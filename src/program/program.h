#pragma once

// The program as a whole: start-up, the one icon document of the run, the
// windows that show it, and the end of the program.
//
// Calling order over a run: startApplication -> initMainWindow -> (events of
// all windows) -> quitApplication -> end of the process.

#include <QIcon>
#include <QPointer>
#include <memory>

class QApplication;

#include "app/icon_document.h"
#include "ui/editor/editor_window.h"
#include "ui/editor/help_window.h"
#include "ui/main/main_window.h"

namespace yz::program {

// Everything that lives exactly as long as the program: a local of the
// program's entry, made after the application object and gone before it,
// windows first, then the document with the thread it takes pictures in on.
// The editor and its help window exist at most once each and only while
// open: each deletes itself when closed, which clears its pointer here.
struct Program {
    app::IconDocument document;
    std::unique_ptr<ui::MainWindow> mainWindow;
    QPointer<editor::EditorWindow> editorWindow;
    QPointer<editor::HelpWindow> helpWindow;
};

// The program's entry: sets up Qt (its own command-line options are not
// looked at either) while an EarlyStart works ahead on a second thread, runs
// the program and returns its exit code once the event loop has ended.
int startApplication(int argc, char** argv);

// The icon every window carries, at each size the build drew it.
QIcon applicationIcon();

// What startApplication does to the new application before the program
// runs: the look, the desktop entry's name, the current folder set to the
// program's own.
void prepareApplication(QApplication& app);

// With the application already set up: creates MainWindow over program's
// document, runs initMainWindow, shows it centred, gives the windows their
// icon once it has first been painted, and runs the event loop until
// quitApplication. Returns the exit code.
int runProgram(Program& program);

// Creates MainWindow (not yet shown), wires it to the editor and runs its
// creation step.
void createMainWindow(Program& program);

// MainWindow's creation step: the drop target registered on the window.
// The document starts with its start-up values.
void initMainWindow(Program& program);

// MainWindow is closing: ends the event loop with exit code 0.
void quitApplication();

}  // namespace yz::program
