#pragma once

// The editor for Windows: the icon drawn five times larger, one cell per
// pixel, a palette, undo, "完成" and a link to the help.

#include <windows.h>

#include <functional>
#include <map>
#include <vector>

#include "app/icon_document.h"
#include "ui/win32/top_window.h"
#include "ui/win32/win32_common.h"

namespace yz::win32 {

class EditorWindow final : public TopWindow {
public:
    // The outer 322 x 346 of the layout less the frame and caption.
    static constexpr int kClientWidth = 316;
    static constexpr int kClientHeight = 318;
    // The picture's box, its border drawn over the cells' outermost pixels.
    static constexpr int kPictureX = 37, kPictureY = 8, kPictureSize = 240;

    // owner keeps the editor off the taskbar; a hidden one, so that the
    // editor never stays above the main window.
    EditorWindow(app::IconDocument& document, HWND owner);
    ~EditorWindow();
    std::function<void()> onHelpRequested;
    // onClosed is told once the window is gone (closed, or after "完成").

    static void registerClass(HINSTANCE instance);

    HWND enlargedPicture = nullptr, undoButton = nullptr, finishButton = nullptr, transparentBox = nullptr;
    HWND colourPicker = nullptr, helpLink = nullptr;

private:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void createControls() override;
    void applyDpi() override;
    COLORREF textColour(HWND control) const override;
    void refresh(unsigned changes);
    void paintPicture(HDC dc, const RECT& client);
    // The grid over the picture box as it is now.
    app::EditGrid grid() const;

    app::IconDocument& document_;
    int listener_ = 0;
    std::vector<Placed> layout_;
    std::vector<Placed> swatchPlaces_;
    HFONT font_ = nullptr, linkFont_ = nullptr;
    Panel picturePanel_, linkPanel_;
    std::vector<std::unique_ptr<Panel>> swatchPanels_;
    imaging::RgbImage drawing_;
    COLORREF pickerColour_ = RGB(0, 0, 0);
};

}  // namespace yz::win32
