#pragma once

// The editor's help for Windows: two lines of instructions.

#include <windows.h>

#include <functional>

namespace yz::win32 {

class HelpWindow {
public:
    // The outer 380 x 90 of the layout less the frame and caption.
    static constexpr int kClientWidth = 374;
    static constexpr int kClientHeight = 62;

    explicit HelpWindow(HWND owner);
    ~HelpWindow();
    HelpWindow(const HelpWindow&) = delete;
    HelpWindow& operator=(const HelpWindow&) = delete;

    HWND handle() const { return window_; }
    std::function<void()> onClosed;
    static void registerClass(HINSTANCE instance);

    HWND instructions = nullptr;

private:
    static LRESULT CALLBACK procedure(HWND, UINT, WPARAM, LPARAM);
    void applyDpi(UINT dpi);

    HWND window_ = nullptr;
    HFONT font_ = nullptr;
};

}  // namespace yz::win32
