#pragma once

// What the program's top-level windows share: a window class of their own
// whose procedure hands every message, from WM_NCCREATE on, to the object
// that made the window (kept in GWLP_USERDATA); the answers every one of
// them gives alike (Esc closes it, a new DPI resizes it and its fonts, the
// controls' text lies on the button face); fonts made anew at each DPI.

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

    // For the message loop, before dispatching: Esc closes the top-level
    // window it is pressed in (the main window with the program), Tab and
    // the arrow keys move between its controls. True when the message was
    // used up so.
    static bool preTranslate(MSG& message);

protected:
    TopWindow() = default;
    ~TopWindow() = default;

    // A class of top-level windows with an arrow cursor on the button face
    // and the program's icon (resource 1) in the caption and, for windows
    // that have one, on the taskbar.
    static void registerClass(HINSTANCE instance, const wchar_t* className);
    // Makes the window for a client area of clientWidth x clientHeight
    // (96-DPI units), fonts and controls laid out for its DPI by applyDpi(),
    // centred on its monitor. window_ holds it, and handleMessage() hears
    // from it, before CreateWindowExW returns. The caller makes its
    // controls in createControls(), called before the first applyDpi().
    void create(const wchar_t* className, const wchar_t* title, DWORD style, HWND owner, int clientWidth,
                int clientHeight);
    // For the destructor: the window goes without a word to this object.
    void destroyWindow();
    // For WM_DESTROY: this object hears no more from the window, and
    // onClosed is told. Nothing of the object may be used after it.
    void windowDestroyed();

    // font becomes made, the font it was deleted, and controls take it.
    static void replaceFont(HFONT& font, HFONT made, std::initializer_list<HWND> controls = {});

    virtual void createControls() {}
    // Fonts and places for dpi, which dpi_ already holds.
    virtual void applyDpi() = 0;
    // The colour of a control's text, drawn over the button face.
    virtual COLORREF textColour(HWND control) const;
    // Every message the base window does not answer itself.
    virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    HWND window_ = nullptr;
    UINT dpi_ = 96;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    int clientWidth_ = 0, clientHeight_ = 0;
};

}  // namespace yz::win32
