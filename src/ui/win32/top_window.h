#pragma once

// What the program's top-level windows share: a window class of their own
// whose procedure hands every message, from WM_NCCREATE on, to the object
// that made the window (kept in GWLP_USERDATA); the controls' text laid on
// the button face; fonts made anew at each DPI.

#include <windows.h>

#include <functional>
#include <initializer_list>

namespace yz::win32 {

class TopWindow {
public:
    TopWindow(const TopWindow&) = delete;
    TopWindow& operator=(const TopWindow&) = delete;

    HWND handle() const { return window_; }
    // Told once the window is gone, for windows that call windowDestroyed().
    // The owner may delete this object then.
    std::function<void()> onClosed;

protected:
    TopWindow() = default;
    ~TopWindow() = default;

    // A class of top-level windows with an arrow cursor on the button face;
    // with the program's icon (resource 1) in the caption and on the taskbar
    // when programIcon.
    static void registerClass(HINSTANCE instance, const wchar_t* className, bool programIcon);
    // Makes the window at a size and place the caller sets afterwards.
    // window_ holds it, and handleMessage() hears from it, before
    // CreateWindowExW returns.
    void create(const wchar_t* className, const wchar_t* title, DWORD style, HWND owner);
    // For the destructor: the window goes without a word to this object.
    void destroyWindow();
    // For WM_DESTROY: this object hears no more from the window, and
    // onClosed is told. Nothing of the object may be used after it.
    void windowDestroyed();

    // The answer to WM_CTLCOLORSTATIC and WM_CTLCOLORBTN: the control's text
    // in colour over the button face.
    static LRESULT textOnButtonFace(WPARAM dc, COLORREF colour);
    // font becomes made, the font it was deleted, and controls take it.
    static void replaceFont(HFONT& font, HFONT made, std::initializer_list<HWND> controls = {});

    virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    HWND window_ = nullptr;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace yz::win32
