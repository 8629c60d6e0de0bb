#pragma once

// The main window for Windows: a view of the icon document. It draws what
// the document holds and forwards each control's event to one operation.

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <map>
#include <vector>

#include "app/icon_document.h"
#include "ui/win32/top_window.h"
#include "ui/win32/win32_common.h"

namespace yz::win32 {

class MainWindow final : public TopWindow {
public:
    // The client area in 96-DPI units: the outer 263 x 381 of the layout
    // less a 3-pixel frame and a 22-pixel caption.
    static constexpr int kClientWidth = 257;
    static constexpr int kClientHeight = 353;

    explicit MainWindow(app::IconDocument& document);
    ~MainWindow();
    std::function<void()> onEditClicked;

    static void registerClass(HINSTANCE instance);

    // Controls by role; the layout's names are their window texts' owners.
    HWND generateButton = nullptr, saveButton = nullptr, openButton = nullptr, editButton = nullptr;
    HWND sourceFrame = nullptr, iconFrame = nullptr, toleranceFrame = nullptr;
    HWND sourcePicture = nullptr, iconPicture = nullptr;
    HWND size48Box = nullptr, size16Box = nullptr, automaticKeyBox = nullptr;
    HWND toleranceTitle = nullptr, toleranceSlider = nullptr, toleranceValue = nullptr;
    HWND keyColourPicker = nullptr, keyColourLabel = nullptr;

private:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void createControls() override;
    void applyDpi() override;
    COLORREF textColour(HWND control) const override;
    void refresh(unsigned changes);
    void command(HWND control);
    void openPicture();
    void saveIcon();
    void dropFiles(HDROP drop);
    void drawKeyPicker(const DRAWITEMSTRUCT& item);

    app::IconDocument& document_;
    int listener_ = 0;
    HWND focused_ = nullptr;  // the control with the keyboard when last active
    std::vector<Placed> layout_;
    std::map<HWND, COLORREF> textColours_;
    std::map<HWND, int> fontOf_;  // which of fonts_ a control uses
    HFONT fonts_[3] = {};         // the message font, 宋体 20 bold, 宋体 12 bold
    Panel sourcePanel_, iconPanel_;
    COLORREF keyColour_ = RGB(0, 0, 0);
    imaging::RgbImage iconDrawing_;
};

}  // namespace yz::win32
