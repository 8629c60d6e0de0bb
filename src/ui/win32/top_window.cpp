/*
 * Provides the base shared by the top-level windows. One window procedure serves every registered
 * class: it finds the C++ object through the window's user data and passes messages to the virtual
 * handleMessage. create makes the window, then calls createControls, reads the DPI, calls applyDpi
 * and centres the window, so a subclass's hooks run in that order. Text colouring and DPI changes
 * are handled here for every subclass. destroyWindow and windowDestroyed clear the user data, so
 * later messages find no object.
 */
#include "ui/win32/top_window.h"

#include <utility>

#include "ui/win32/win32_common.h"

namespace yz::win32 {

void TopWindow::registerClass(HINSTANCE instance, const wchar_t* className) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = procedure;
    type.hInstance = instance;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    type.lpszClassName = className;
    type.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    // The small icon is loaded at the system's small-icon size, rather than scaled down from the
    // large icon.
    type.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    RegisterClassExW(&type);
}

void TopWindow::create(const wchar_t* className, const wchar_t* title, DWORD style, HWND owner, int clientWidth,
                       int clientHeight) {
    clientWidth_ = clientWidth;
    clientHeight_ = clientHeight;
    // The window procedure finds this object in the creation parameters;
    // passed as TopWindow*, which is what it casts back to.
    TopWindow* self = this;
    window_ = CreateWindowExW(0, className, title, style, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner, nullptr,
                              GetModuleHandleW(nullptr), self);
    // window_ was already set during WM_NCCREATE, so the controls can be created as its children.
    createControls();
    // The DPI is read before applyDpi, which depends on it.
    dpi_ = windowDpi(window_);
    applyDpi();
    centreWindow(window_, clientWidth_, clientHeight_);
}

void TopWindow::destroyWindow() {
    if (window_ && IsWindow(window_)) {
        // Clearing the user data first sends WM_DESTROY to DefWindowProcW, so onClosed is not
        // called when the object tears the window down itself.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    // A second call finds window_ null and does nothing.
    window_ = nullptr;
}

void TopWindow::windowDestroyed() {
    // Later messages, such as WM_NCDESTROY, then find no object.
    if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    window_ = nullptr;
    if (onClosed) {
        // The owner may delete this object: nothing after it.
        auto closed = std::move(onClosed);
        closed();
    }
}

void TopWindow::replaceFont(HFONT& font, HFONT made, std::initializer_list<HWND> controls) {
    // The old font is deleted before the new one takes its place; on the first call the handle is
    // still null.
    if (font) DeleteObject(font);
    font = made;
    for (HWND control : controls) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

COLORREF TopWindow::textColour(HWND) const { return GetSysColor(COLOR_BTNTEXT); }

bool TopWindow::preTranslate(MSG& message) {
    // Keys in any control act on that control's top window.
    const HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root == nullptr) return false;
    // Caught here, before the window or a control sees it: with no control
    // focused the window gets keys as system keys, and a focused control
    // would keep Esc to itself.
    if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && message.wParam == VK_ESCAPE) {
        PostMessageW(root, WM_CLOSE, 0, 0);
        return true;
    }
    // IsDialogMessageW gives Tab navigation and default buttons. True means the message was
    // handled and must not be dispatched.
    return IsDialogMessageW(root, &message) != FALSE;
}

LRESULT CALLBACK TopWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_NCCREATE find no object here and go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<TopWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TopWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        const auto dc = reinterpret_cast<HDC>(wParam);
        // The text colour comes from the virtual textColour. The returned button-face brush paints
        // the control's background.
        SetTextColor(dc, self->textColour(reinterpret_cast<HWND>(lParam)));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DPICHANGED:
        // The new DPI is in the high word; lParam points to the suggested window rectangle.
        self->dpi_ = HIWORD(wParam);
        self->applyDpi();
        resizeForDpi(window, self->clientWidth_, self->clientHeight_, self->dpi_,
                     reinterpret_cast<const RECT*>(lParam));
        return 0;
    default:
        return self->handleMessage(message, wParam, lParam);
    }
}

}  // namespace yz::win32
