/*
 * Builds the main window as a view of an IconDocument. Controls are made once and recorded with
 * 96-DPI boxes and font indices, and applyDpi places them and sets their fonts again whenever the
 * DPI changes. The constructor subscribes refresh to the document's change bits and runs it once
 * with every bit set, so the controls start in step with the document. Events flow one way:
 * handleMessage sends clicks to command, slider moves to setTolerance and drops to dropFiles, and
 * each of these makes one document call. The document then reports back through refresh. The
 * source and icon pictures are Panels whose paint callbacks draw from the document.
 */
#include "ui/win32/main_window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <uxtheme.h>
#include <windowsx.h>

#include "icon/source_box.h"
#include "imaging/render.h"

namespace yz::win32 {

namespace {

constexpr wchar_t kClassName[] = L"YzIconMainWindow";
constexpr COLORREF kGreyText = RGB(96, 96, 96);
constexpr COLORREF kBlueText = RGB(0, 136, 255);
constexpr COLORREF kGreenText = RGB(0, 128, 0);
enum Font { kGuiFont, kHintFont, kValueFont };

// Where the drop hint lies over the source picture, and its size.
constexpr int kHintTop = 45;
constexpr int kHintHeight = 40;

// Chooses crisp drawing of the source picture: 96 and 192 DPI are whole multiples of 96, while 144
// (a factor of 1.5) is not.
bool wholeMultiple(UINT dpi) { return dpi % 96 == 0; }

}  // namespace

void MainWindow::registerClass(HINSTANCE instance) { TopWindow::registerClass(instance, kClassName, true); }

MainWindow::MainWindow(app::IconDocument& document) : document_(document) {
    // Fixed in size, with a minimise box and no maximise box.
    create(kClassName, L"砚舟专用图标生成器", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, nullptr);
    createControls();
    applyDpi(windowDpi(window_));
    centreWindow(window_, kClientWidth, kClientHeight);
    DragAcceptFiles(window_, TRUE);
    // Subscribes only after the controls exist, because refresh touches them. The id is kept so
    // the destructor can stop listening.
    listener_ = document_.listen([this](unsigned changes) { refresh(changes); });
    // ~0u sets every change bit, so each branch of refresh runs once.
    refresh(~0u);
}

MainWindow::~MainWindow() {
    // Stops listening before the window goes, so no change notice reaches refresh after the
    // controls are gone.
    document_.stopListening(listener_);
    destroyWindow();
    // The fonts are freed only after the window and its controls are destroyed.
    for (HFONT font : fonts_) DeleteObject(font);
}

void MainWindow::createControls() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Creates a child at zero size and records its 96-DPI box and font index. applyDpi later reads
    // layout_ and fontOf_ to size it and set its font.
    auto make = [&](const wchar_t* type, const wchar_t* text, DWORD style, int x, int y, int w, int h,
                    int font = kGuiFont) {
        HWND control = CreateWindowExW(0, type, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window_, nullptr,
                                       instance, nullptr);
        layout_.push_back({control, x, y, w, h});
        fontOf_[control] = font;
        return control;
    };
    // Panels are laid out like the other controls but get no fontOf_ entry, so applyDpi sends them
    // no font.
    auto panel = [&](Panel* p, int x, int y, int w, int h) {
        HWND control = createPanel(window_, p);
        layout_.push_back({control, x, y, w, h});
        return control;
    };
    // Created in tab order; the frames and pictures, which take no focus,
    // come after them, and frames last so that they lie below the rest.
    editButton = make(WC_BUTTONW, L"修改", WS_TABSTOP | BS_PUSHBUTTON, 184, 230, 64, 32);
    automaticKeyBox = make(WC_BUTTONW, L"自动去除背景色", WS_TABSTOP | BS_AUTOCHECKBOX, 147, 321, 104, 24);
    keyColourPicker = make(WC_BUTTONW, L"", WS_TABSTOP | BS_OWNERDRAW, 78, 321, 64, 24);
    toleranceSlider = make(TRACKBAR_CLASSW, L"", WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, 20, 285, 216, 16);
    size16Box = make(WC_BUTTONW, L"生成16X16尺寸ICO图片", WS_TABSTOP | BS_AUTOCHECKBOX, 17, 235, 144, 24);
    size48Box = make(WC_BUTTONW, L"生成48X48尺寸ICO图片", WS_TABSTOP | BS_AUTOCHECKBOX, 17, 204, 144, 24);
    openButton = make(WC_BUTTONW, L"更换图片", WS_TABSTOP | BS_PUSHBUTTON, 15, 160, 152, 32);
    saveButton = make(WC_BUTTONW, L"保存", WS_TABSTOP | BS_PUSHBUTTON, 184, 160, 64, 32);
    generateButton = make(WC_BUTTONW, L"生成", WS_TABSTOP | BS_PUSHBUTTON, 184, 197, 64, 32);

    keyColourLabel = make(WC_STATICW, L"去除背景色：", SS_LEFT | SS_CENTERIMAGE, 8, 321, 72, 24);
    toleranceValue = make(WC_STATICW, L"", SS_CENTER, 88, 297, 72, 16, kValueFont);

    sourcePanel_.paint = [this](HDC dc, const RECT& client) {
        const bool crisp = wholeMultiple(dpi_);
        drawImage(dc, document_.sourceBox(), 0, 0, client.right, client.bottom, crisp);
        // The hint text is drawn only over the picture, and only while the document asks for it.
        if (!document_.hintShown()) return;
        RECT hint{0, scaled(kHintTop, dpi_), client.right, scaled(kHintTop + kHintHeight, dpi_)};
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        // The previous font is selected back in after drawing, so the panel's DC is left as it was
        // found.
        HGDIOBJ old = SelectObject(dc, fonts_[kHintFont]);
        DrawTextW(dc, L"支持拖入图片", -1, &hint, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
    };
    iconPanel_.paint = [this](HDC dc, const RECT& client) {
        // The rendered icon is cached and rebuilt only when its width differs from the panel's.
        // applyDpi and a kIconChanged refresh reset the cache, so the next paint renders the icon
        // again.
        if (iconDrawing_.width != client.right) {
            const ByteBuffer& file = document_.iconFile();
            iconDrawing_ = imaging::renderPicture(ByteView(file.data(), file.size()), client.right, client.bottom,
                                                  icon::kButtonFace)
                               .value;
        }
        drawImage(dc, iconDrawing_, 0, 0, client.right, client.bottom, true);
    };
    sourcePicture = panel(&sourcePanel_, 27, 17, 128, 128);
    iconPicture = panel(&iconPanel_, 192, 100, 48, 48);

    // The frames are made last; together with the HWND_BOTTOM loop below, this keeps the pictures
    // and controls drawn over them.
    sourceFrame = make(WC_BUTTONW, L"", WS_CLIPSIBLINGS | BS_GROUPBOX, 16, 2, 150, 150);
    iconFrame = make(WC_BUTTONW, L"", WS_CLIPSIBLINGS | BS_GROUPBOX, 184, 88, 64, 64);
    toleranceFrame =
        make(WC_BUTTONW, L"边缘细致程度", WS_CLIPSIBLINGS | BS_GROUPBOX | BS_CENTER, 8, 259, 240, 56);
    // The frame's title in blue: a themed frame draws its title in the
    // theme's colour, so a blue label of the same text lies over it.
    toleranceTitle = make(WC_STATICW, L"边缘细致程度", SS_CENTER, 88, 259, 80, 16);
    // Frames below everything else, and drawing only where nothing lies
    // over them.
    for (HWND frame : {sourceFrame, iconFrame, toleranceFrame})
        SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    // Slider positions 0 to 100 are the tolerance values that pass to and from the document.
    SendMessageW(toleranceSlider, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
    // handleMessage looks controls up here for their text colour; any control not listed uses the
    // system button-text colour.
    textColours_ = {{size48Box, kGreenText},       {size16Box, kGreenText},    {toleranceTitle, kBlueText},
                    {toleranceValue, kBlueText},   {keyColourLabel, kGreyText}, {automaticKeyBox, kGreyText}};
    // Themed check boxes and frames draw their text in the theme's colour;
    // these draw it in the layout's.
    for (HWND control : {size48Box, size16Box, automaticKeyBox}) SetWindowTheme(control, L"", L"");
}

void MainWindow::applyDpi(UINT dpi) {
    // dpi_ is set first, because the fonts, the paint callbacks and drawKeyPicker all scale by it.
    dpi_ = dpi;
    replaceFont(fonts_[kGuiFont], makeFont(L"黑体", 12, false, dpi));
    replaceFont(fonts_[kHintFont], makeFont(L"宋体", 20, true, dpi));
    replaceFont(fonts_[kValueFont], makeFont(L"宋体", 12, true, dpi));
    // Each recorded control gets its font again, because the old handles were deleted as they were
    // replaced.
    for (const auto& [control, font] : fontOf_)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_[font]), FALSE);
    applyLayout(layout_, dpi);
    // Drops the cached icon so that it is rendered again at the new pixel size.
    iconDrawing_ = {};
    InvalidateRect(window_, nullptr, TRUE);
}

void MainWindow::refresh(unsigned changes) {
    // Only the parts named by the change bits are updated.
    if (changes & app::kPictureChanged) {
        InvalidateRect(sourcePicture, nullptr, FALSE);
        // Busy, yet answering, while a picture decodes.
        SetCursor(LoadCursorW(nullptr, document_.decoding() ? IDC_APPSTARTING : IDC_ARROW));
    }
    if (changes & app::kOptionsChanged) {
        Button_SetCheck(size48Box, document_.sizeBoxChecked(48) ? BST_CHECKED : BST_UNCHECKED);
        Button_SetCheck(size16Box, document_.sizeBoxChecked(16) ? BST_CHECKED : BST_UNCHECKED);
        Button_SetCheck(automaticKeyBox, document_.automaticKey() ? BST_CHECKED : BST_UNCHECKED);
        // The slider is moved only when its position differs, so a change that came from dragging
        // the slider does not set it back mid-drag.
        if (SendMessageW(toleranceSlider, TBM_GETPOS, 0, 0) != document_.tolerance())
            SendMessageW(toleranceSlider, TBM_SETPOS, TRUE, document_.tolerance());
        SetWindowTextW(toleranceValue, std::to_wstring(document_.tolerance()).c_str());
    }
    if (changes & app::kIconChanged) {
        // Resetting the cache makes the next paint render the new icon file.
        iconDrawing_ = {};
        InvalidateRect(iconPicture, nullptr, FALSE);
    }
    // "生成" pressed while its picture arrived, and the picture was none.
    if (changes & app::kMessageWaiting) showMessage(document_.takeMessage());
}

// Runs for BN_CLICKED from any child. Each known control maps to one document call; any other
// control is ignored.
void MainWindow::command(HWND control) {
    // A check box has already toggled itself when it tells of a click.
    if (control == size48Box)
        document_.clickSizeBox(48, Button_GetCheck(size48Box) == BST_CHECKED);
    else if (control == size16Box)
        document_.clickSizeBox(16, Button_GetCheck(size16Box) == BST_CHECKED);
    else if (control == automaticKeyBox)
        document_.setAutomaticKey(Button_GetCheck(automaticKeyBox) == BST_CHECKED);
    else if (control == generateButton)
        showMessage(document_.generate());
    else if (control == saveButton)
        saveIcon();
    else if (control == openButton)
        openPicture();
    else if (control == editButton) {
        // The editor is opened by whoever set onEditClicked; when it is empty, nothing happens.
        if (onEditClicked) onEditClicked();
    } else if (control == keyColourPicker) {
        // Cancelling the colour dialog changes nothing.
        if (const auto colour = askColour(window_, keyColour_)) {
            keyColour_ = *colour;
            InvalidateRect(keyColourPicker, nullptr, FALSE);
            // The channels are passed as blue, green, red, in that order.
            document_.pickKeyColour({GetBValue(*colour), GetGValue(*colour), GetRValue(*colour)});
        }
    }
}

void MainWindow::openPicture() {
    // The name is not checked: the filter only narrows the list, and any
    // file the user names is taken.
    if (const auto path = askOpenPicture(window_, document_.lastChosenName())) document_.openPicture(*path);
}

void MainWindow::saveIcon() {
    // With no icon there is nothing to save, and no dialog opens.
    if (!document_.hasIcon()) return;
    // The document writes the icon as it is when the dialog closes: the
    // editor's "完成" may have changed it meanwhile.
    if (const auto path = askSaveIcon(window_, document_.proposedSaveName())) showMessage(document_.save(*path));
}

void MainWindow::dropFiles(HDROP drop) {
    // An index of 0xFFFFFFFF asks for the number of dropped files.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::string> paths;
    for (UINT i = 0; i < count; ++i) {
        // The first call returns the length without the terminator. The buffer size passed on the
        // next line counts the terminator, which the call writes just past the text.
        std::wstring path(DragQueryFileW(drop, i, nullptr, 0), L'\0');
        DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
        paths.push_back(utf8(path));
    }
    // The drop handle is released once every path has been copied out.
    DragFinish(drop);
    if (paths.empty()) return;
    // One file arrives as its name; several, each followed by a line break.
    std::string text;
    // For example, two files a and b become "a\r\nb\r\n", while a single file a stays "a".
    if (paths.size() == 1)
        text = paths.front();
    else
        for (const std::string& path : paths) text += path + "\r\n";
    showMessage(document_.dropPicture(text));
}

void MainWindow::drawKeyPicker(const DRAWITEMSTRUCT& item) {
    RECT r = item.rcItem;
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    // Draws the picker as a push button holding a colour swatch that is inset by margin and leaves
    // a strip of width arrow on the right.
    DrawFrameControl(item.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    const int arrow = scaled(12, dpi_);
    const int margin = scaled(5, dpi_);
    RECT swatch{r.left + margin, r.top + margin, r.right - margin - arrow, r.bottom - margin};
    HBRUSH brush = CreateSolidBrush(keyColour_);
    FillRect(item.hDC, &swatch, brush);
    DeleteObject(brush);
    FrameRect(item.hDC, &swatch, GetSysColorBrush(COLOR_3DDKSHADOW));
    // The drop-down arrow.
    const int cx = swatch.right + arrow / 2 + 1;
    const int cy = (r.top + r.bottom) / 2;
    // At least 2, so the triangle stays visible at small scales.
    const int half = std::max(2, scaled(3, dpi_));
    // A downward triangle. With half = 3, half/2 is 1, giving the points (cx-3, cy-1), (cx+4,
    // cy-1) and (cx, cy+2).
    POINT points[] = {{cx - half, cy - half / 2}, {cx + half + 1, cy - half / 2}, {cx, cy + half / 2 + 1}};
    HGDIOBJ oldBrush = SelectObject(item.hDC, GetSysColorBrush(COLOR_BTNTEXT));
    // NULL_PEN fills the triangle with the text brush and draws no outline.
    HGDIOBJ oldPen = SelectObject(item.hDC, GetStockObject(NULL_PEN));
    Polygon(item.hDC, points, 3);
    SelectObject(item.hDC, oldPen);
    SelectObject(item.hDC, oldBrush);
    if (item.itemState & ODS_FOCUS) {
        RECT focus = r;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(item.hDC, &focus);
    }
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // IDCANCEL that carries no control handle closes the window through WM_CLOSE.
        if (LOWORD(wParam) == IDCANCEL && lParam == 0) {
            PostMessageW(window_, WM_CLOSE, 0, 0);
            return 0;
        }
        // Only clicks from a control reach command.
        if (HIWORD(wParam) == BN_CLICKED && lParam != 0) command(reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) == toleranceSlider)
            document_.setTolerance(static_cast<int>(SendMessageW(toleranceSlider, TBM_GETPOS, 0, 0)));
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        const auto found = textColours_.find(reinterpret_cast<HWND>(lParam));
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        // The map's colour applies to listed controls; every other control gets the system
        // button-text colour.
        return textOnButtonFace(wParam, found != textColours_.end() ? found->second : GetSysColor(COLOR_BTNTEXT));
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Only the key-colour picker is drawn here, yet TRUE is returned for any item.
        if (item->hwndItem == keyColourPicker) drawKeyPicker(*item);
        return TRUE;
    }
    case WM_ACTIVATE:
        // Back from a message box or dialog, a control has the keyboard again.
        if (LOWORD(wParam) != WA_INACTIVE) {
            // The remembered control may have been destroyed; editButton then takes the keyboard.
            if (focused_ == nullptr || !IsWindow(focused_)) focused_ = editButton;
            SetFocus(focused_);
        } else if (HWND focus = GetFocus(); focus && GetParent(focus) == window_) {
            focused_ = focus;
        }
        return 0;
    case WM_DROPFILES:
        // dropFiles releases the drop handle itself.
        dropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_DPICHANGED:
        // The new DPI is in the high word; lParam points to the suggested window rectangle.
        applyDpi(HIWORD(wParam));
        resizeForDpi(window_, kClientWidth, kClientHeight, dpi_, reinterpret_cast<const RECT*>(lParam));
        return 0;
    case kRunPosted: {
        // Takes ownership of a heap-allocated function passed in lParam, runs it, then deletes it.
        auto* run = reinterpret_cast<std::function<void()>*>(lParam);
        (*run)();
        delete run;
        return 0;
    }
    case WM_SETCURSOR:
        // The busy cursor is shown over the client area only while a picture decodes; otherwise
        // the default cursor handling applies.
        if (document_.decoding() && LOWORD(lParam) == HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
            return TRUE;
        }
        break;
    case WM_CLOSE:
        DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        // Destroying the main window ends the message loop.
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace yz::win32
