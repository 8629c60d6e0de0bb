#pragma once

// The editor's help for Windows: two lines of instructions.

#include <windows.h>

#include "ui/win32/top_window.h"

namespace yz::win32 {

class HelpWindow final : public TopWindow {
public:
    // The outer 380 x 90 of the layout less the frame and caption.
    static constexpr int kClientWidth = 374;
    static constexpr int kClientHeight = 62;

    // owner keeps the window off the taskbar; a hidden one, so that the
    // window never stays above the main window.
    explicit HelpWindow(HWND owner);
    ~HelpWindow();

    static void registerClass(HINSTANCE instance);

    HWND instructions = nullptr;

private:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void createControls() override;
    void applyDpi() override;
    COLORREF textColour(HWND) const override { return RGB(0, 0, 0); }

    HFONT font_ = nullptr;
};

}  // namespace yz::win32
