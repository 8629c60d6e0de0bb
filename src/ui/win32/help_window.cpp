/*
 * Builds the help window, a small fixed top window that shows one sunken static with two lines of
 * instructions. TopWindow::create drives its construction: it creates the window, then
 * createControls makes the static at zero size, then applyDpi gives it a font and places it from
 * its 96-DPI box at the window's DPI. Closing goes through WM_DESTROY to windowDestroyed, which
 * tells onClosed.
 */
#include "ui/win32/help_window.h"

#include <commctrl.h>

#include "ui/win32/win32_common.h"

namespace yz::win32 {

namespace {
constexpr wchar_t kClassName[] = L"YzIconHelpWindow";
}

void HelpWindow::registerClass(HINSTANCE instance) { TopWindow::registerClass(instance, kClassName); }

HelpWindow::HelpWindow(HWND owner) {
    // No minimise box.
    create(kClassName, L"砚舟", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, owner, kClientWidth, kClientHeight);
}

HelpWindow::~HelpWindow() {
    // The window and the static go first, so that no control is still using the font when it is
    // deleted on the next line.
    destroyWindow();
    DeleteObject(font_);
}

void HelpWindow::createControls() {
    // Made at zero size; applyDpi later gives it its place and font.
    instructions = CreateWindowExW(0, WC_STATICW, L"功能：可以透明色块，可以增加色块！\r\n快捷：鼠标右键快捷撤销",
                                   WS_CHILD | WS_VISIBLE | SS_LEFT | SS_SUNKEN, 0, 0, 0, 0, window_, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
}

void HelpWindow::applyDpi() {
    replaceFont(font_, makeFont(L"黑体", 16, false, dpi_), {instructions});
    applyLayout({{instructions, 11, 5, 352, 48}}, dpi_);
}

LRESULT HelpWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Every other message, WM_CTLCOLORSTATIC and WM_DPICHANGED aside (TopWindow::procedure takes
    // those first), gets default handling.
    if (message == WM_DESTROY) {
        windowDestroyed();
        return 0;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace yz::win32
