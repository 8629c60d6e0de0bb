#include "ui/win32/top_window.h"

#include <utility>

namespace yz::win32 {

void TopWindow::registerClass(HINSTANCE instance, const wchar_t* className, bool programIcon) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = procedure;
    type.hInstance = instance;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    type.lpszClassName = className;
    if (programIcon) {
        type.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
        type.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                     GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    }
    RegisterClassExW(&type);
}

void TopWindow::create(const wchar_t* className, const wchar_t* title, DWORD style, HWND owner) {
    // The window procedure finds this object in the creation parameters;
    // passed as TopWindow*, which is what it casts back to.
    TopWindow* self = this;
    window_ = CreateWindowExW(0, className, title, style, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner, nullptr,
                              GetModuleHandleW(nullptr), self);
}

void TopWindow::destroyWindow() {
    if (window_ && IsWindow(window_)) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    window_ = nullptr;
}

void TopWindow::windowDestroyed() {
    if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    window_ = nullptr;
    if (onClosed) {
        // The owner may delete this object: nothing after it.
        auto closed = std::move(onClosed);
        closed();
    }
}

LRESULT TopWindow::textOnButtonFace(WPARAM dc, COLORREF colour) {
    SetTextColor(reinterpret_cast<HDC>(dc), colour);
    SetBkMode(reinterpret_cast<HDC>(dc), TRANSPARENT);
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void TopWindow::replaceFont(HFONT& font, HFONT made, std::initializer_list<HWND> controls) {
    if (font) DeleteObject(font);
    font = made;
    for (HWND control : controls) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

LRESULT CALLBACK TopWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<TopWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TopWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return self->handleMessage(message, wParam, lParam);
}

}  // namespace yz::win32
