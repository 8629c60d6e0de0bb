#pragma once

// MainWindow: a view of the icon document, where the user takes a picture
// in, chooses the size and the background settings, generates the icon,
// opens the editor and saves. Each control's event goes to one operation of
// the document; the window draws what the document holds when it hears of a
// change.
//
// The controls are public, named by role; their objectNames are the names
// of the layout, by which tests and accessibility find them.

#include <QPushButton>
#include <functional>

#include "app/icon_document.h"
#include "ui/controls/buttons.h"
#include "ui/controls/colour_picker.h"
#include "ui/controls/file_dialog.h"
#include "ui/controls/file_drop_target.h"
#include "ui/controls/fixed_window.h"
#include "ui/controls/group_box.h"
#include "ui/controls/labels.h"
#include "ui/controls/picture_box.h"

namespace yz::ui {

class MainWindow : public FixedWindow {
public:
    // The layout's outer size, frame and title bar included. Its client
    // area of 257 x 353 holds every control of the layout (the lowest,
    // 选择框3, ends at y 345; the rightmost, 选择框3 too, at x 251).
    static constexpr QSize kOuterSize{263, 381};

    // document must outlive the window.
    explicit MainWindow(app::IconDocument& document);
    ~MainWindow() override;

    app::IconDocument& document() { return document_; }

    // The handlers that need more than the document: a dialog, a name.
    void openPicture();
    void dropPicture(const QString& paths);
    void saveIcon();

    // "修改": set by whoever provides the editor. Unset, it does nothing.
    std::function<void()> onEditClicked;
    // Raised when the window closes (close box, system menu or Esc), before
    // it goes away.
    std::function<void()> onClosing;

    // The controls, topmost first among those sharing a parent.
    PushButton* editButton = nullptr;           // 按钮2 "修改"
    CheckBox* automaticKeyBox = nullptr;        // 选择框3 "自动去除背景色"
    Label* keyColourLabel = nullptr;            // 标签1 "去除背景色："
    ColourPicker* keyColourPicker = nullptr;    // 颜色选择器1
    GroupBox* toleranceFrame = nullptr;         // 分组框3 "边缘细致程度"
    TransparentLabel* toleranceValue = nullptr; // 透明标签1
    Slider* toleranceSlider = nullptr;          // 滑块条1
    CheckBox* size16Box = nullptr;              // 选择框2
    CheckBox* size48Box = nullptr;              // 选择框1
    GroupBox* iconFrame = nullptr;              // 分组框2
    PictureBox* iconPicture = nullptr;          // 图片框2, the icon at 48 x 48
    PushButton* openButton = nullptr;           // 按钮打开 "更换图片"
    GroupBox* sourceFrame = nullptr;            // 分组框1
    TransparentLabel* dropHint = nullptr;       // 透明标签2 "支持拖入图片"
    PictureBox* sourcePicture = nullptr;        // 图片框1, the 128 x 128 source box
    PushButton* saveButton = nullptr;           // 按钮保存 "保存"
    PushButton* generateButton = nullptr;       // 按钮1 "生成"
    FileDialog fileDialog;                      // 通用对话框1
    FileDropTarget* dropTarget = nullptr;       // 拖放对象1

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void connectHandlers();
    void refresh(unsigned changes);

    app::IconDocument& document_;
    int listener_ = 0;
};

// A path as the system names it, and back.
std::string localFileName(const QString& path);
QString fromLocalFileName(const std::string& name);

}  // namespace yz::ui
