#pragma once

// What the program's Win32 windows share: text in UTF-16, sizes in 96-DPI
// units scaled by the monitor's DPI, fonts, the system's message box, file
// dialogs and colour dialog, and one plain child window class whose drawing
// and mouse handling the owning window supplies.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/icon_document.h"
#include "imaging/image.h"

namespace yz::win32 {

std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& text);

// A length of the layout (96-DPI pixels) on a monitor of dpi.
inline int scaled(int length, UINT dpi) { return MulDiv(length, static_cast<int>(dpi), 96); }

// A face the layout names ("宋体", "黑体") at a pixel height of the layout,
// asked for with the Chinese character set: by name alone, under the UTF-8
// code page, Windows may pick a Latin face that draws every character as a
// box. Where the face is missing, a Chinese face the system has stands in.
HFONT makeFont(const wchar_t* face, int pixelHeight, bool bold, UINT dpi);
// The system's message font at dpi, for the controls that have no font of
// their own in the layout.
HFONT makeMessageFont(UINT dpi);

// The system's message box with the program's caption, OK only, no icon,
// every window of the program waiting on it. Nothing when there is no text.
void showMessage(const app::Message& message);
inline constexpr const wchar_t* kMessageCaption = L"信息：";

// The system's open and save dialogs. name is the name offered (a folder
// alone opens there); the user's Pictures folder when empty. The chosen
// path in UTF-8, or nothing when cancelled.
std::optional<std::string> askOpenPicture(HWND owner, const std::string& name);
std::optional<std::string> askSaveIcon(HWND owner, const std::string& name);

// The system's colour dialog, its custom colours the program's palette.
std::optional<COLORREF> askColour(HWND owner, COLORREF initial);

// 0x00BBGGRR as the document hands colours around; the default colour
// shows as the button face.
COLORREF shownColour(app::ColourRef colour);

// The system's button-face colour, which the picture boxes show where they
// have nothing to show and under an icon's transparent pixels.
imaging::Rgb buttonFace();

// An image drawn into the rectangle (x, y, width, height): nearest pixel
// when crisp, averaged otherwise.
void drawImage(HDC dc, const imaging::RgbImage& image, int x, int y, int width, int height, bool crisp);

// A child window drawn and driven by its owner: the program's picture
// boxes, swatches and link.
struct Panel {
    std::function<void(HDC, const RECT&)> paint;
    std::function<void(int x, int y)> leftPressed;
    std::function<void(int x, int y)> rightPressed;
    std::function<void(int x, int y)> mouseMoved;
    bool handCursor = false;
};
// The panel outlives its window; the window keeps a pointer to it.
HWND createPanel(HWND parent, Panel* panel);

// Registers the program's window classes once.
void registerClasses(HINSTANCE instance);
inline constexpr const wchar_t* kPanelClass = L"YzIconPanel";

// Moves a top-level window of client size (96-DPI units) to the middle of
// its monitor's work area, sized for that monitor's DPI.
void centreWindow(HWND window, int clientWidth, int clientHeight);
// Sizes a top-level window for dpi around the same client size, at rect's
// corner (as WM_DPICHANGED suggests it).
void resizeForDpi(HWND window, int clientWidth, int clientHeight, UINT dpi, const RECT* suggested);

// One control of a layout: where it sits in 96-DPI units.
struct Placed {
    HWND window = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
};
void applyLayout(const std::vector<Placed>& controls, UINT dpi);

// The DPI a window is drawn at: its monitor's where Windows tells it
// (8.1 and later), the system's otherwise.
UINT windowDpi(HWND window);

// Messages a window of the program posts to itself.
inline constexpr UINT kRunPosted = WM_APP + 1;   // lParam: std::function<void()>*
inline constexpr UINT kCloseLater = WM_APP + 2;  // closes the window

}  // namespace yz::win32
