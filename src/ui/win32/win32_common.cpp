/*
 * Converts text between UTF-8 and UTF-16, finds font faces that draw Simplified Chinese and makes
 * fonts sized for a DPI, wraps the system's message box, file dialogs and colour dialog, draws RGB
 * images, and runs a child window class whose painting and mouse handling come from a Panel owned
 * by the parent. Functions from newer Windows versions are looked up once at run time, and each
 * DPI query falls back to the screen's DPI where they are missing. Lengths given in 96-DPI units
 * pass through scaled() before they reach any window. registerClasses() must run before
 * createPanel(), because the panel's window class is registered only there.
 */
#include "ui/win32/win32_common.h"

#include <commdlg.h>
#include <shlobj.h>
#include <windowsx.h>

#include <array>
#include <vector>

namespace yz::win32 {

// Calls MultiByteToWideChar twice: first with no buffer to learn how many UTF-16 units are needed,
// then to fill a string of exactly that size. The byte count is passed explicitly, so no
// terminating null is counted or written. Empty text returns before either call.
std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

// Works like wide() in the other direction: a size query first, then the conversion into a buffer
// of that size.
std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr,
                        nullptr);
    return out;
}

namespace {

// Functions of Windows newer than Windows 7, looked up where the system has
// them, so that the program starts on Windows 7 SP1 too.
template <typename Function>
Function newerFunction(const wchar_t* library, const char* name) {
    // An already loaded module is found without being loaded again. Only a missing one is loaded,
    // and then only from System32. The result is null when the library or the function is absent.
    HMODULE module = GetModuleHandleW(library);
    if (module == nullptr) module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Each pointer is null where the running system lacks the function, so every caller tests it
// before calling and has a fallback.
struct NewerFunctions {
    // Windows 10 1607.
    UINT(WINAPI* getDpiForWindow)(HWND) = newerFunction<decltype(getDpiForWindow)>(L"user32.dll", "GetDpiForWindow");
    BOOL(WINAPI* adjustWindowRectExForDpi)(RECT*, DWORD, BOOL, DWORD, UINT) =
        newerFunction<decltype(adjustWindowRectExForDpi)>(L"user32.dll", "AdjustWindowRectExForDpi");
    BOOL(WINAPI* systemParametersInfoForDpi)(UINT, UINT, void*, UINT, UINT) =
        newerFunction<decltype(systemParametersInfoForDpi)>(L"user32.dll", "SystemParametersInfoForDpi");
    // Windows 8.1: MDT_EFFECTIVE_DPI is 0.
    HRESULT(WINAPI* getDpiForMonitor)(HMONITOR, int, UINT*, UINT*) =
        newerFunction<decltype(getDpiForMonitor)>(L"shcore.dll", "GetDpiForMonitor");
};

// The function-local static does the lookups once, on the first call.
const NewerFunctions& newer() {
    static const NewerFunctions functions;
    return functions;
}

// Reads LOGPIXELSY from the screen's device context, and uses 96 when that value is not positive.
UINT systemDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// Called once per face during enumeration. Returning 1 skips a vertical face and goes on.
// Returning 0 stops at the first upright face, whose name is written into the std::wstring that
// found points to.
int CALLBACK noteFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found) {
    // Vertical faces ("@宋体") lie on their side.
    if (font->lfFaceName[0] == L'@') return 1;
    *reinterpret_cast<std::wstring*>(found) = font->lfFaceName;
    return 0;
}

// A face of the system that draws Simplified Chinese, named or any.
std::wstring chineseFace(const wchar_t* name) {
    // The GB2312 character set limits the enumeration to faces that carry it. An empty name lets
    // any such face answer, and availableFace() relies on that as its fallback. The result is
    // empty when no face matches.
    LOGFONTW wanted{};
    wanted.lfCharSet = GB2312_CHARSET;
    lstrcpynW(wanted.lfFaceName, name, LF_FACESIZE);
    std::wstring found;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, noteFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

// The face to ask for in place of face: itself where the system has it,
// else its English name, else the nearest Chinese face of the system.
std::wstring availableFace(const std::wstring& face) {
    // Holds every face already resolved with its answer, searched in order, so the font
    // enumeration runs only once for each distinct name.
    static std::vector<std::pair<std::wstring, std::wstring>> resolved;
    for (const auto& [asked, answer] : resolved)
        if (asked == face) return answer;
    const bool serif = face == L"宋体";
    // Tried in order: the asked face, then other names and look-alikes for 宋体 or 黑体, then common
    // sans-serif Chinese faces. For example, asking for 黑体 where only Microsoft YaHei is installed
    // tries 黑体, SimHei, Noto Sans CJK SC and Source Han Sans SC without success, and then gets
    // "Microsoft YaHei".
    std::vector<const wchar_t*> candidates{face.c_str()};
    if (serif)
        candidates.insert(candidates.end(), {L"SimSun", L"NSimSun", L"Noto Serif CJK SC", L"Source Han Serif SC"});
    else if (face == L"黑体")
        candidates.insert(candidates.end(), {L"SimHei", L"Noto Sans CJK SC", L"Source Han Sans SC"});
    candidates.insert(candidates.end(), {L"Microsoft YaHei UI", L"Microsoft YaHei", L"DengXian",
                                         L"Noto Sans CJK SC", L"WenQuanYi Micro Hei", L"WenQuanYi Zen Hei"});
    std::wstring answer;
    for (const wchar_t* candidate : candidates)
        if (!(answer = chineseFace(candidate)).empty()) break;
    // After the named candidates comes any Chinese face. When there is none, the asked name itself
    // is kept, so CreateFontW still receives a face name.
    if (answer.empty()) answer = chineseFace(L"");
    if (answer.empty()) answer = face;
    resolved.emplace_back(face, answer);
    return answer;
}

}  // namespace

// The height is scaled before it is negated. For example, 12 pixels at 144 DPI gives MulDiv(12,
// 144, 96) = 18, which is passed as -18.
HFONT makeFont(const wchar_t* face, int pixelHeight, bool bold, UINT dpi) {
    // A negative height asks for the character height, as a pixel size does.
    return CreateFontW(-scaled(pixelHeight, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, availableFace(face).c_str());
}

// Prefers metrics taken for this exact DPI. Otherwise the system-DPI height is rescaled: an
// lfHeight of -12 at a system DPI of 96 becomes -18 for a dpi of 144.
HFONT makeMessageFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    bool got = false;
    if (const auto forDpi = newer().systemParametersInfoForDpi)
        got = forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi) != FALSE;
    if (!got) {
        // Before Windows 10 the metrics come at the system's DPI.
        got = SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) != FALSE;
        metrics.lfMessageFont.lfHeight =
            MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), static_cast<int>(systemDpi()));
    }
    // When neither query succeeds, a 12-pixel 黑体 font is made instead.
    if (!got) return makeFont(L"黑体", 12, false, dpi);
    LOGFONTW& font = metrics.lfMessageFont;
    // A Western system's face (Segoe UI, Tahoma) may report Chinese glyphs
    // it only borrows from linked faces, and with the UTF-8 code page the
    // borrowing fails when drawn; a face that is itself Chinese, at the
    // message font's size and weight, draws the text wherever it is installed.
    if (chineseFace(font.lfFaceName).empty())
        lstrcpynW(font.lfFaceName, availableFace(L"Microsoft YaHei UI").c_str(), LF_FACESIZE);
    // Asks for the Chinese character set, as makeFont() does, whatever character set the system
    // metrics carried. The caller owns the returned font.
    font.lfCharSet = GB2312_CHARSET;
    return CreateFontIndirectW(&font);
}

// The text arrives in UTF-8 and is converted with wide(). There is no owner window, and
// MB_TASKMODAL is what makes the thread's windows wait on the box.
void showMessage(const app::Message& message) {
    if (!message) return;
    MessageBoxW(nullptr, wide(*message).c_str(), kMessageCaption, MB_OK | MB_TASKMODAL);
}

namespace {

// Returns an empty string when the folder cannot be found. CoTaskMemFree accepts null, so it runs
// on every path.
std::wstring picturesFolder() {
    PWSTR path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &path)) && path != nullptr) folder = path;
    CoTaskMemFree(path);
    return folder;
}

// Returns false for a path that does not exist.
bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The dialogs' filters: the description, then the patterns.
constexpr wchar_t kPictureFilter[] = L"图片文件（*.jpg;*.bmp）\0*.jpg;*.bmp\0";
// In each filter literal, the explicit final \0 together with the literal's own terminator forms
// the double null that ends the filter list.
constexpr wchar_t kIconFilter[] = L"图片文件（*.ico）\0*.ico\0";

// The offered name decides where the dialog starts. An empty name opens the Pictures folder. An
// existing folder, or a name ending in a slash or backslash, opens that folder with no file name.
// Anything else becomes the initial file name, copied only when it is shorter than the buffer so
// that a terminating null remains. The same buffer receives the chosen path.
std::optional<std::string> askFile(HWND owner, const std::string& name, bool save) {
    std::vector<wchar_t> file(32768, L'\0');
    std::wstring folder;
    const std::wstring offered = wide(name);
    if (offered.empty())
        folder = picturesFolder();
    else if (isFolder(offered) || offered.back() == L'\\' || offered.back() == L'/')
        folder = offered;
    else if (offered.size() < file.size())
        std::copy(offered.begin(), offered.end(), file.begin());

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = save ? kIconFilter : kPictureFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    // OFN_NOCHANGEDIR leaves the process's working directory where it was, and OFN_PATHMUSTEXIST
    // refuses a typed name inside a folder that does not exist.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    if (save) {
        // The replace question, and .ico added to a name typed without it.
        dialog.Flags |= OFN_OVERWRITEPROMPT;
        dialog.lpstrDefExt = L"ico";
        // Cancelling and a failure of the dialog both give nullopt.
        if (!GetSaveFileNameW(&dialog)) return std::nullopt;
    } else {
        dialog.Flags |= OFN_FILEMUSTEXIST;
        if (!GetOpenFileNameW(&dialog)) return std::nullopt;
    }
    // The path ends at the buffer's first null.
    return utf8(file.data());
}

}  // namespace

std::optional<std::string> askOpenPicture(HWND owner, const std::string& name) { return askFile(owner, name, false); }
std::optional<std::string> askSaveIcon(HWND owner, const std::string& name) { return askFile(owner, name, true); }

// custom is static, so colours the user changes in the dialog's custom row are offered again on
// later calls while the program runs.
std::optional<COLORREF> askColour(HWND owner, COLORREF initial) {
    // The sixteen colours of the classic palette, at hand as custom colours.
    static std::array<COLORREF, 16> custom{
        RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
        RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(128, 128, 128),
        RGB(192, 192, 192), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
        RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
    };
    CHOOSECOLORW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.rgbResult = initial;
    dialog.lpCustColors = custom.data();
    dialog.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
    if (!ChooseColorW(&dialog)) return std::nullopt;
    // Only the red, green and blue bytes are kept; the top byte is cleared.
    return dialog.rgbResult & 0x00FFFFFFu;
}

// The kDefaultColour value is mapped to the current button-face colour, read anew on each call.
// Every other value is cast through unchanged.
COLORREF shownColour(app::ColourRef colour) {
    return colour == app::kDefaultColour ? GetSysColor(COLOR_BTNFACE) : static_cast<COLORREF>(colour);
}

imaging::Rgb buttonFace() {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    return {GetRValue(face), GetGValue(face), GetBValue(face)};
}

// Each 3-byte RGB pixel is packed as 0x00RRGGBB, which a 32-bit BI_RGB bitmap holds as blue,
// green, red and an unused byte. For example, {255, 0, 0} becomes 0x00FF0000. An image with no
// width or height draws nothing.
void drawImage(HDC dc, const imaging::RgbImage& image, int x, int y, int width, int height, bool crisp) {
    if (image.width <= 0 || image.height <= 0) return;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint8_t* p = &image.rgb[i * 3];
        pixels[i] = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // The old stretch mode is restored afterwards, so the caller's device context is left as it
    // was. With HALFTONE the brush origin has to be reset after the mode is set.
    const int oldMode = SetStretchBltMode(dc, crisp ? COLORONCOLOR : HALFTONE);
    if (!crisp) SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchDIBits(dc, x, y, width, height, 0, 0, image.width, image.height, pixels.data(), &info, DIB_RGB_COLORS,
                  SRCCOPY);
    SetStretchBltMode(dc, oldMode);
}

namespace {

// The Panel pointer is read before the switch. It is null for any message that arrives before
// WM_NCCREATE stores it, which is why every use is checked.
LRESULT CALLBACK panelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* panel = reinterpret_cast<Panel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE: {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // The break lets DefWindowProcW handle WM_NCCREATE as well, and window creation continues
        // only when that message returns TRUE.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        break;
    }
    case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        // Drawn off screen and copied at once, so nothing flickers.
        HDC memory = CreateCompatibleDC(dc);
        // The bitmap is made compatible with the window's device context, not the memory one. A
        // bitmap compatible with a fresh memory DC would be monochrome.
        HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
        HGDIOBJ old = SelectObject(memory, bitmap);
        FillRect(memory, &client, GetSysColorBrush(COLOR_BTNFACE));
        if (panel && panel->paint) panel->paint(memory, client);
        BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        // The old bitmap is put back before deleting, because a bitmap still selected into a
        // device context cannot be deleted.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        EndPaint(window, &paint);
        return 0;
    }
    // GET_X_LPARAM and GET_Y_LPARAM give signed values, so a point left of or above the panel
    // arrives as a negative coordinate.
    case WM_LBUTTONDOWN:
        if (panel && panel->leftPressed) panel->leftPressed(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_RBUTTONDOWN:
        if (panel && panel->rightPressed) panel->rightPressed(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSEMOVE:
        if (panel && panel->mouseMoved) panel->mouseMoved(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_SETCURSOR:
        // The hand cursor is shown only over the client area. Everywhere else DefWindowProcW sets
        // the cursor, which is the class's arrow.
        if (panel && panel->handCursor && LOWORD(lParam) == HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// The panel starts with zero size, so the parent has to place it, for example with applyLayout().
// The panel pointer travels as lpCreateParams to WM_NCCREATE.
HWND createPanel(HWND parent, Panel* panel) {
    return CreateWindowExW(0, kPanelClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr,
                           GetModuleHandleW(nullptr), panel);
}

// No background brush is set, since WM_PAINT fills every pixel itself.
void registerClasses(HINSTANCE instance) {
    WNDCLASSEXW panel{};
    panel.cbSize = sizeof panel;
    panel.lpfnWndProc = panelProcedure;
    panel.hInstance = instance;
    panel.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    panel.lpszClassName = kPanelClass;
    RegisterClassExW(&panel);
}

// The per-window DPI is tried first. If that function exists, the per-monitor query is skipped
// even when it answers 0, and the code goes straight to the screen's DPI. The per-monitor query
// uses the effective DPI and takes the vertical value.
UINT windowDpi(HWND window) {
    if (const auto forWindow = newer().getDpiForWindow) {
        if (const UINT dpi = forWindow(window)) return dpi;
    } else if (const auto forMonitor = newer().getDpiForMonitor) {
        UINT x = 0, y = 0;
        if (SUCCEEDED(forMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), 0, &x, &y)) && y != 0)
            return y;
    }
    return systemDpi();
}

namespace {

// The client size is scaled first and then grown by the frame for the window's current style and
// extended style, with no menu counted. For example, a 300 x 200 client at 144 DPI becomes 450 x
// 300 plus the frame.
SIZE outerSize(HWND window, int clientWidth, int clientHeight, UINT dpi) {
    RECT rect{0, 0, scaled(clientWidth, dpi), scaled(clientHeight, dpi)};
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const auto extended = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    // Without the per-DPI form, the frame at the system's DPI.
    if (const auto forDpi = newer().adjustWindowRectExForDpi)
        forDpi(&rect, style, FALSE, extended, dpi);
    else
        AdjustWindowRectEx(&rect, style, FALSE, extended);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

// The window is centred in the work area, which leaves out the taskbar. For example, a work area
// 1920 pixels wide and a window 500 wide put its left edge at 710. A window larger than the area
// gets a negative offset.
void centreWindow(HWND window, int clientWidth, int clientHeight) {
    const UINT dpi = windowDpi(window);
    const SIZE outer = outerSize(window, clientWidth, clientHeight, dpi);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    SetWindowPos(window, nullptr, area.left + (area.right - area.left - outer.cx) / 2,
                 area.top + (area.bottom - area.top - outer.cy) / 2, outer.cx, outer.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Only the corner comes from suggested, or from the window's current rectangle when suggested is
// null. The size is always recomputed from the client size in 96-DPI units.
void resizeForDpi(HWND window, int clientWidth, int clientHeight, UINT dpi, const RECT* suggested) {
    const SIZE outer = outerSize(window, clientWidth, clientHeight, dpi);
    RECT now;
    GetWindowRect(window, &now);
    const RECT& at = suggested ? *suggested : now;
    SetWindowPos(window, nullptr, at.left, at.top, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Each value is scaled on its own. At 144 DPI, x = 10 and width = 15 become 15 and 23, because
// MulDiv rounds 22.5 up.
void applyLayout(const std::vector<Placed>& controls, UINT dpi) {
    for (const Placed& c : controls)
        SetWindowPos(c.window, nullptr, scaled(c.x, dpi), scaled(c.y, dpi), scaled(c.width, dpi),
                     scaled(c.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace yz::win32
