#pragma once

// The two lines of operating instructions opened from the editor's
// "操作说明" link. It has no behaviour of its own.

#include "ui/controls/fixed_window.h"

namespace yz::ui {
class Label;
}

namespace yz::editor {

class HelpWindow : public ui::FixedWindow {
    Q_OBJECT

public:
    HelpWindow();

    ui::Label* instructions = nullptr;  // 标签1
};

}  // namespace yz::editor
