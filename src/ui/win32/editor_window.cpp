/*
 * Win32 form of the pixel editor: a top-level window with child buttons and self-painted panels,
 * whose paint and mouse callbacks forward to the IconDocument. createControls makes each child at
 * zero size and records its layout rectangle in layout_; applyDpi sets fonts and applies those
 * rectangles for the current dpi_. The enlarged picture is painted from drawing_, a cached
 * enlargement rebuilt after refresh resets it or when the box size changes, with the black frame
 * and the cursor square drawn over it on each paint. Document changes only invalidate controls or
 * set the check box, and every way of closing ends in WM_DESTROY, which stops listening and tells
 * the document the editor closed.
 */
#include "ui/win32/editor_window.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <windowsx.h>

#include <algorithm>

#include "app/enlarged_picture.h"

namespace yz::win32 {

namespace {

// Registered by registerClass and used by create, so registerClass must run before any
// EditorWindow is built.
constexpr wchar_t kClassName[] = L"YzIconEditorWindow";

struct Swatch {
    int x;
    int y;
    COLORREF colour;
};

// The last row differs between the columns (y 150 on the left, 148 on the
// right); that is how the window has always looked.
constexpr Swatch kSwatches[] = {
    {11, 16, RGB(255, 0, 0)},      {11, 38, RGB(255, 128, 0)},    {11, 60, RGB(255, 255, 0)},
    {11, 82, RGB(0, 128, 0)},      {11, 104, RGB(0, 0, 255)},     {11, 126, RGB(255, 255, 255)},
    {11, 150, RGB(0, 0, 0)},       {288, 16, RGB(128, 0, 0)},     {288, 38, RGB(192, 96, 0)},
    {288, 60, RGB(216, 216, 0)},   {288, 82, RGB(0, 255, 0)},     {288, 104, RGB(0, 136, 255)},
    {288, 126, RGB(192, 192, 192)}, {288, 148, RGB(128, 128, 128)},
};

// The brush is created and deleted within each call, so no GDI object is held between paints.
void fill(HDC dc, const RECT& rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

}  // namespace

void EditorWindow::registerClass(HINSTANCE instance) { TopWindow::registerClass(instance, kClassName); }

EditorWindow::EditorWindow(app::IconDocument& document, HWND owner) : document_(document) {
    create(kClassName, L"砚舟", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, owner, kClientWidth,
           kClientHeight);
    listener_ = document_.listen([this](unsigned changes) { refresh(changes); });
    // kEditingChanged is left out so that this first refresh can never post a close, whatever
    // editing() reports.
    refresh(~0u & ~app::kEditingChanged);
}

EditorWindow::~EditorWindow() {
    document_.stopListening(listener_);
    destroyWindow();
    // The fonts are deleted only after the window and its controls, which use them until they are
    // gone.
    DeleteObject(font_);
    DeleteObject(linkFont_);
}

app::EditGrid EditorWindow::grid() const {
    RECT client{};
    GetClientRect(enlargedPicture, &client);
    // GetClientRect always gives left 0, so right is the panel's width in physical pixels, and the
    // grid follows the panel's size as scaled for the DPI.
    return app::EditGrid(document_.editedSize(), client.right);
}

void EditorWindow::paintPicture(HDC dc, const RECT& client) {
    const app::EditGrid grid = this->grid();
    // The enlargement is rebuilt only when refresh has reset drawing_ or the grid's box no longer
    // matches it, as after a DPI change; other paints reuse it.
    if (drawing_.width != grid.box() || drawing_.height != grid.box()) {
        drawing_ = app::enlargedPicture(document_.editedPixels(), grid, buttonFace());
    }
    drawImage(dc, drawing_, 0, 0, grid.box(), grid.box(), true);
    // The black frame, over the outermost pixels of the cells.
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    // Never thinner than one pixel; with a border of 2, the loop frames the rectangles inset by 0
    // and by 1.
    const int border = std::max(1, scaled(1, dpi_));
    for (int i = 0; i < border; ++i) {
        RECT frame{i, i, client.right - i, client.bottom - i};
        FrameRect(dc, &frame, black);
    }
    DeleteObject(black);
    // A cell outside the current grid is skipped. The square is filled last, so it covers the
    // frame and the picture where they meet.
    if (const auto& cell = document_.cursorCell(); cell && cell->column < grid.cells() && cell->row < grid.cells()) {
        // The square showing the drawing colour over the cell the mouse is on.
        fill(dc,
             RECT{grid.edge(cell->column), grid.edge(cell->row), grid.edge(cell->column + 1),
                  grid.edge(cell->row + 1)},
             shownColour(document_.drawingColour()));
    }
}

void EditorWindow::createControls() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    auto make = [&](const wchar_t* type, const wchar_t* text, DWORD style, int x, int y, int w, int h) {
        // Made at zero size; applyLayout later gives each control its rectangle from layout_,
        // scaled.
        HWND control = CreateWindowExW(0, type, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window_, nullptr,
                                       instance, nullptr);
        layout_.push_back({control, x, y, w, h});
        return control;
    };
    undoButton = make(WC_BUTTONW, L"撤销", WS_TABSTOP | BS_PUSHBUTTON, 37, 253, 80, 32);
    transparentBox = make(WC_BUTTONW, L"透明色", WS_TABSTOP | BS_AUTOCHECKBOX, 128, 262, 64, 16);
    colourPicker = make(WC_BUTTONW, L"", WS_TABSTOP | BS_OWNERDRAW, 126, 283, 64, 24);
    finishButton = make(WC_BUTTONW, L"完成", WS_TABSTOP | BS_PUSHBUTTON, 197, 253, 80, 32);
    // Visual styles are turned off for the check box, so it draws in the classic style, where its
    // text colour can be set.
    SetWindowTheme(transparentBox, L"", L"");

    picturePanel_.paint = [this](HDC dc, const RECT& client) { paintPicture(dc, client); };
    // Panel client coordinates go to the document unchanged: the grid counts from the panel's
    // corner, frame included.
    picturePanel_.mouseMoved = [this](int x, int y) { document_.moveCursor(grid(), x, y); };
    picturePanel_.leftPressed = [this](int x, int y) { document_.pressAt(grid(), x, y); };
    // A right press undoes, as "撤销" does.
    picturePanel_.rightPressed = [this](int, int) { showMessage(document_.undo()); };
    enlargedPicture = createPanel(window_, &picturePanel_);
    layout_.push_back({enlargedPicture, kPictureX, kPictureY, kPictureSize, kPictureSize});

    for (const Swatch& swatch : kSwatches) {
        // swatchPanels_ owns each panel, while createPanel receives only a raw pointer to it.
        auto panel = std::make_unique<Panel>();
        panel->paint = [colour = swatch.colour](HDC dc, const RECT& client) {
            fill(dc, client, RGB(0, 0, 0));
            // The black fill shows only in the outermost ring, a one-pixel frame not scaled by
            // DPI.
            fill(dc, RECT{1, 1, client.right - 1, client.bottom - 1}, colour);
        };
        panel->leftPressed = [this, colour = swatch.colour](int, int) { document_.chooseDrawingColour(colour); };
        HWND control = createPanel(window_, panel.get());
        swatchPanels_.push_back(std::move(panel));
        layout_.push_back({control, swatch.x, swatch.y, 16, 16});
    }

    linkPanel_.handCursor = true;
    linkPanel_.paint = [this](HDC dc, const RECT& client) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 255));
        HGDIOBJ old = SelectObject(dc, linkFont_);
        RECT r = client;
        DrawTextW(dc, L"操作说明", -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
    };
    linkPanel_.leftPressed = [this](int, int) {
        if (onHelpRequested) onHelpRequested();
    };
    helpLink = createPanel(window_, &linkPanel_);
    layout_.push_back({helpLink, 206, 293, 96, 16});
}

void EditorWindow::applyDpi() {
    replaceFont(font_, makeMessageFont(dpi_), {undoButton, finishButton, transparentBox});
    LOGFONTW underlined{};
    GetObjectW(font_, sizeof underlined, &underlined);
    underlined.lfUnderline = TRUE;
    // Copying font_'s LOGFONT gives the link the same face and DPI size, underlined; font_ must be
    // replaced first.
    replaceFont(linkFont_, CreateFontIndirectW(&underlined));
    applyLayout(layout_, dpi_);
    InvalidateRect(window_, nullptr, TRUE);
}

void EditorWindow::refresh(unsigned changes) {
    if (changes & app::kEditedIconChanged) {
        // Resetting drawing_ makes the next paint rebuild the enlargement from the edited pixels.
        drawing_ = {};
        InvalidateRect(enlargedPicture, nullptr, FALSE);
    }
    if (changes & app::kCursorChanged) InvalidateRect(enlargedPicture, nullptr, FALSE);
    if (changes & app::kDrawingChanged) {
        // BM_SETCHECK does not send BN_CLICKED, so setting the box never echoes back to the
        // document.
        Button_SetCheck(transparentBox, document_.transparentMode() ? BST_CHECKED : BST_UNCHECKED);
        InvalidateRect(enlargedPicture, nullptr, FALSE);
    }
    // "完成" ends the editing: the window goes once the click is handled.
    if ((changes & app::kEditingChanged) && !document_.editing()) PostMessageW(window_, kCloseLater, 0, 0);
}

COLORREF EditorWindow::textColour(HWND control) const {
    return control == transparentBox ? RGB(0, 136, 255) : GetSysColor(COLOR_BTNTEXT);
}

LRESULT EditorWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        const auto control = reinterpret_cast<HWND>(lParam);
        if (HIWORD(wParam) == BN_CLICKED) {
            if (control == undoButton) {
                showMessage(document_.undo());
            } else if (control == finishButton) {
                document_.finishEditing();
            } else if (control == transparentBox) {
                // BS_AUTOCHECKBOX has already toggled the box before BN_CLICKED arrives, so the
                // state read is the new one.
                document_.clickTransparentBox(Button_GetCheck(transparentBox) == BST_CHECKED);
            } else if (control == colourPicker) {
                // When askColour returns nothing, the picker keeps its colour and the document is
                // untouched.
                if (const auto colour = askColour(window_, pickerColour_)) {
                    pickerColour_ = *colour;
                    InvalidateRect(colourPicker, nullptr, FALSE);
                    document_.chooseDrawingColour(*colour);
                }
            }
        }
        return 0;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        RECT r = item->rcItem;
        DrawFrameControl(item->hDC, &r, DFC_BUTTON,
                         DFCS_BUTTONPUSH | ((item->itemState & ODS_SELECTED) ? DFCS_PUSHED : 0));
        const int margin = scaled(5, dpi_);
        // Inset by scaled(5) on each side, plus scaled(12) on the right: where scaled returns its
        // argument, a 64 x 24 picker gets a swatch from (5, 5) to (47, 19).
        RECT swatch{r.left + margin, r.top + margin, r.right - margin - scaled(12, dpi_), r.bottom - margin};
        fill(item->hDC, swatch, pickerColour_);
        FrameRect(item->hDC, &swatch, GetSysColorBrush(COLOR_3DDKSHADOW));
        return TRUE;
    }
    case kCloseLater:
    case WM_CLOSE:
        // A posted kCloseLater lets the finishEditing call that led to it return before the window
        // goes; WM_CLOSE destroys without asking.
        DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        // Closing any way but "完成" hands nothing back.
        document_.stopListening(listener_);
        // Stopped before closeEditor, so no change that closeEditor announces reaches this
        // window's refresh.
        listener_ = 0;
        document_.closeEditor();
        windowDestroyed();
        return 0;
    default:
        break;
    }
    // Messages not handled above get the default window behaviour.
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace yz::win32
