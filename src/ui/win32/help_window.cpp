#include "ui/win32/help_window.h"

#include <commctrl.h>

#include "ui/win32/win32_common.h"

namespace yz::win32 {

namespace {
constexpr wchar_t kClassName[] = L"YzIconHelpWindow";
}

void HelpWindow::registerClass(HINSTANCE instance) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = procedure;
    type.hInstance = instance;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    type.lpszClassName = kClassName;
    RegisterClassExW(&type);
}

HelpWindow::HelpWindow(HWND owner) {
    // No minimise box.
    window_ = CreateWindowExW(0, kClassName, L"砚舟", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                              CW_USEDEFAULT, 0, 0, owner, nullptr, GetModuleHandleW(nullptr), this);
    instructions = CreateWindowExW(0, WC_STATICW, L"功能：可以透明色块，可以增加色块！\r\n快捷：鼠标右键快捷撤销",
                                   WS_CHILD | WS_VISIBLE | SS_LEFT | SS_SUNKEN, 0, 0, 0, 0, window_, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    applyDpi(windowDpi(window_));
    centreWindow(window_, kClientWidth, kClientHeight);
}

HelpWindow::~HelpWindow() {
    if (window_ && IsWindow(window_)) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    DeleteObject(font_);
}

void HelpWindow::applyDpi(UINT dpi) {
    DeleteObject(font_);
    font_ = makeFont(L"黑体", 16, false, dpi);
    SendMessageW(instructions, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    applyLayout({{instructions, 11, 5, 352, 48}}, dpi);
}

LRESULT CALLBACK HelpWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<HelpWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<HelpWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) {
        switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL && lParam == 0) PostMessageW(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, RGB(0, 0, 0));
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_DPICHANGED:
            self->applyDpi(HIWORD(wParam));
            resizeForDpi(window, kClientWidth, kClientHeight, HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_DESTROY: {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            self->window_ = nullptr;
            if (self->onClosed) {
                auto closed = std::move(self->onClosed);
                closed();
            }
            return 0;
        }
        default:
            break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace yz::win32
