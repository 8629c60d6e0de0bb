// The program on Windows: the icon document and its three windows, with a
// message loop. Arguments are not read.

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <memory>

#include "app/icon_document.h"
#include "ui/win32/editor_window.h"
#include "ui/win32/help_window.h"
#include "ui/win32/main_window.h"

namespace {

using namespace yz;

struct Program {
    app::IconDocument document;
    std::unique_ptr<win32::MainWindow> main;
    std::unique_ptr<win32::EditorWindow> editor;
    std::unique_ptr<win32::HelpWindow> help;
};

void bringToFront(HWND window) {
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

void openHelp(Program& program) {
    if (!program.help) {
        program.help = std::make_unique<win32::HelpWindow>(program.main->handle());
        program.help->onClosed = [&program] { program.help.reset(); };
        ShowWindow(program.help->handle(), SW_SHOW);
    }
    bringToFront(program.help->handle());
}

void openEditor(Program& program) {
    if (const app::Message refused = program.document.openEditor()) {
        win32::showMessage(refused);
        return;
    }
    if (!program.editor) {
        program.editor = std::make_unique<win32::EditorWindow>(program.document, program.main->handle());
        program.editor->onHelpRequested = [&program] { openHelp(program); };
        program.editor->onClosed = [&program] { program.editor.reset(); };
        ShowWindow(program.editor->handle(), SW_SHOW);
    }
    bringToFront(program.editor->handle());
}

// The top-level window of the program that a message is for.
HWND topLevelOf(HWND window) { return window ? GetAncestor(window, GA_ROOT) : nullptr; }

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    // The file dialogs run shell code that wants a single-threaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    win32::registerClasses(instance);
    win32::MainWindow::registerClass(instance);
    win32::EditorWindow::registerClass(instance);
    win32::HelpWindow::registerClass(instance);

    Program program;
    program.main = std::make_unique<win32::MainWindow>(program.document);
    const HWND mainWindow = program.main->handle();
    // Pictures decode on a worker, so that the windows keep answering; the
    // drawing comes back through the main window's messages.
    program.document.decodeInBackground([mainWindow](std::function<void()> collect) {
        auto* run = new std::function<void()>(std::move(collect));
        if (!PostMessageW(mainWindow, win32::kRunPosted, 0, reinterpret_cast<LPARAM>(run))) delete run;
    });
    program.main->onEditClicked = [&program] { openEditor(program); };
    ShowWindow(mainWindow, show == SW_HIDE ? SW_SHOWNORMAL : show);
    UpdateWindow(mainWindow);

    MSG message;
    int code = 0;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            code = static_cast<int>(message.wParam);
            break;
        }
        if (got < 0) break;
        const HWND root = topLevelOf(message.hwnd);
        // Esc closes the window it is pressed in, the main window with the
        // program; Tab and the arrow keys move between controls. With no
        // control focused, the window gets keys as system keys.
        if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && message.wParam == VK_ESCAPE &&
            root) {
            PostMessageW(root, WM_CLOSE, 0, 0);
            continue;
        }
        if (root && IsDialogMessageW(root, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // A worker still decoding must not post to windows about to go.
    program.document.stopPosting();
    // Windows still open go with the program; none of their handlers runs.
    program.help.reset();
    program.editor.reset();
    program.main.reset();
    // Then the picture under way, whose thread is joined; the document goes
    // last, with the program.
    program.document.stopDecoding();
    if (SUCCEEDED(com)) CoUninitialize();
    return code;
}
