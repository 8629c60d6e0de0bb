#pragma once

// The pixel editor: a view of the icon document's edited icon, enlarged in a
// 240x240 picture box (each pixel a crisp cell of the grid the mouse
// addresses), with a palette of fourteen colours, a colour picker,
// the transparent mode, undo and "完成". Every press, click and choice goes
// to the document; the window only draws what the document holds and the
// cursor square that follows the mouse from cell to cell.

#include <array>
#include <functional>

#include "app/icon_document.h"
#include "ui/controls/colours.h"
#include "ui/controls/fixed_window.h"

namespace yz::ui {
class CheckBox;
class ColourPicker;
class PushButton;
class HyperlinkLabel;
class Label;
class PictureBox;
}  // namespace yz::ui

namespace yz::editor {

class EditorWindow : public ui::FixedWindow {
    Q_OBJECT

public:
    // document must outlive the window.
    explicit EditorWindow(app::IconDocument& document);
    ~EditorWindow() override;

    app::IconDocument& document() { return document_; }

    // Right press, or "撤销".
    void undo();

    // The "操作说明" link was pressed: set by whoever owns the help window.
    std::function<void()> onHelpRequested;

    // The controls, named by role; their objectNames are the layout's names.
    ui::PictureBox* enlargedPicture = nullptr;  // 图片框1
    ui::Label* cursorSquare = nullptr;          // 标签1, painted in the drawing colour
    std::array<ui::Label*, 7> leftSwatches{};   // 标签左1 ... 标签左7, top to bottom
    std::array<ui::Label*, 7> rightSwatches{};  // 标签右1 ... 标签右7
    ui::PushButton* undoButton = nullptr;       // 按钮1 "撤销"
    ui::PushButton* finishButton = nullptr;     // 按钮2 "完成"
    ui::CheckBox* transparentBox = nullptr;     // 选择框1 "透明色"
    ui::ColourPicker* colourPicker = nullptr;   // 颜色选择器1
    ui::HyperlinkLabel* helpLink = nullptr;     // 超级链接框1 "操作说明"

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createPalette();
    void refresh(unsigned changes);
    // The grid over the enlarged picture's box, border included.
    app::EditGrid grid() const;

    app::IconDocument& document_;
    int listener_ = 0;
};

}  // namespace yz::editor
