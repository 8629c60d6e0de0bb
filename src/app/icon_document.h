#pragma once

// The icon document: everything the program knows and does from taking a
// picture in to saving its icon, with no toolkit. The windows are views of
// it: they draw what it holds, forward each event to one operation here,
// show the message an operation returns, and redraw when it tells them that
// something changed. Any front end (Qt, Win32, a test) drives it alike.
//
// One document lives as long as the program. All calls come from one thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/picture_intake.h"
#include "icon/keying.h"
#include "base/byte_buffer.h"
#include "imaging/image.h"

namespace yz::app {

// The text a view shows in a message box after an operation, or nothing.
using Message = std::optional<std::string>;

// Colours as the windows hand them around: 0x00BBGGRR, plus the value of a
// control's "default colour", which paints the button face and, as the
// drawing colour, writes opaque black.
using ColourRef = std::uint32_t;
inline constexpr ColourRef kDefaultColour = 0xFF000000u;

constexpr ColourRef colourRef(int red, int green, int blue) {
    return static_cast<ColourRef>(red & 0xFF) | static_cast<ColourRef>(green & 0xFF) << 8 |
           static_cast<ColourRef>(blue & 0xFF) << 16;
}

// Pictures larger than this are taken as unreadable: no picture the program
// can show comes near it, and reading one whole must not exhaust memory.
inline constexpr std::size_t kMaxPictureBytes = std::size_t{512} << 20;

// What changed, as a set of flags handed to listeners.
enum Change : unsigned {
    kPictureChanged = 1u << 0,      // picture, source box drawing, hint
    kOptionsChanged = 1u << 1,      // size boxes, key, tolerance
    kIconChanged = 1u << 2,         // the main window's icon
    kEditedIconChanged = 1u << 3,   // the pixels being edited, history
    kDrawingChanged = 1u << 4,      // drawing colour, transparent mode
    kEditingChanged = 1u << 5,      // the editor opened, finished or closed
    kMessageWaiting = 1u << 6,      // an operation that finished late has a message (takeMessage)
};

// One write of the editor, as undo needs it: where the pixel's four bytes
// start in the pixels and what they were (blue, green, red, alpha).
struct Edit {
    std::size_t offset = 0;
    std::uint8_t before[4] = {};
};

class IconDocument {
public:
    using Listener = std::function<void(unsigned changes)>;
    // Runs the function it is given later on the document's thread (from
    // the toolkit's event loop), never before it returns; may be called
    // from any thread.
    using Poster = std::function<void(std::function<void()>)>;

    IconDocument();
    ~IconDocument();
    IconDocument(const IconDocument&) = delete;
    IconDocument& operator=(const IconDocument&) = delete;

    // Listeners hear of every change, after it is made. The id removes one.
    int listen(Listener listener);
    void stopListening(int id);

    // ---- Taking a picture in

    // Whether a drop of paths would be taken: everything after the last "."
    // (all of it when there is none) must be exactly jpg, bmp or ico, so
    // several files, each of which arrives followed by "\r\n", never are.
    static bool dropAccepted(std::string_view paths);
    // A drop: the refusal message, or the picture taken in.
    Message dropPicture(const std::string& paths);
    // A picture chosen in the open dialog: never checked by its name; the
    // name is remembered as the one last chosen.
    void openPicture(const std::string& path);
    // Bytes already read: taken in as the picture called name. Unreadable
    // files arrive empty; undecodable bytes draw the bare background.
    void takePicture(std::string name, ByteBuffer bytes);

    // From now on pictures are read and drawn on a thread the document owns
    // (picture_intake.h), so that a window keeps answering while a large one
    // arrives; the picture comes back through post. Without this, a picture
    // is read and drawn before the call that takes it in returns.
    void decodeInBackground(Poster post);
    // The event loop that ran the posted work has ended (the program is
    // closing): from when this returns nothing is posted any more, and a
    // picture still arriving never arrives.
    void stopPosting();
    // Stops the picture under way and ends the thread that takes pictures
    // in; pictures are then taken in before the call returns again.
    void stopDecoding();
    // A picture taken in is still arriving (being read or drawn):
    // sourceBox() shows the bare background and pictureBytes() the previous
    // picture until a change of the picture is told. A newer picture
    // abandons one still arriving.
    bool decoding() const { return arriving_ != 0; }

    // The picture shown: its file's bytes and the name it came by.
    const ByteBuffer& pictureBytes() const { return *picture_; }
    const std::string& pictureName() const { return pictureName_; }
    // The 128 x 128 source box's drawing of the picture over the button
    // face; the button face alone before a picture is taken in.
    const imaging::RgbImage& sourceBox() const { return sourceBox_; }
    // "支持拖入图片" lies over the source box until a picture is taken in.
    bool hintShown() const { return hintShown_; }

    // ---- Options

    // A size box was clicked and the toolkit has toggled it to checked: the
    // other box is cleared and the clicked box's size selected whatever
    // checked is, so both boxes may end up clear.
    void clickSizeBox(int size, bool checked);
    bool sizeBoxChecked(int size) const { return size == 16 ? size16Checked_ : size48Checked_; }
    // The size the next "生成" makes: 48 or 16.
    int iconSize() const { return iconSize_; }

    void setAutomaticKey(bool automatic);
    bool automaticKey() const { return automaticKey_; }
    // A colour picked as the key: the next "生成" keys on it, not on the
    // picture, so the automatic key goes off.
    void pickKeyColour(icon::KeyColour colour);
    // The key of the next "生成" when it is not automatic; after an
    // automatic one, the key that one used.
    icon::KeyColour keyColour() const { return keyColour_; }

    void setTolerance(int tolerance);  // 0..100, clamped
    int tolerance() const { return tolerance_; }

    // ---- "生成"

    // The icon of the chosen size from the source box's drawing (never the
    // hint): reduced, keyed, shown in the main window and given to the
    // editor. Without a picture, only says so. While a picture is arriving
    // nothing happens yet: the icon is made from that picture when it
    // arrives, with the options then in force, and its message, if any, is
    // told by kMessageWaiting. A newer picture taken in meanwhile cancels it.
    Message generate();
    // Whether "生成" waits for the picture arriving.
    bool generateWaiting() const { return generateWaiting_; }
    // The message of an operation that finished late, once; nothing after.
    Message takeMessage();
    // The main window's icon file, the one "保存" writes; empty before the
    // first generation.
    const ByteBuffer& iconFile() const { return icon_; }
    bool hasIcon() const { return !icon_.empty(); }

    // ---- The editor

    // "修改": opens the editor on the icon, or keeps the one already open,
    // history and all. Without an icon, only says so.
    Message openEditor();
    bool editing() const { return editing_; }
    // The edge of the pixels being edited (48 before any generation).
    int editedSize() const { return pixelSize_ == 16 ? 16 : 48; }
    // The pixels being edited, bottom row first, and their icon file.
    const ByteBuffer& editedPixels() const { return pixels_; }
    const ByteBuffer& editedIconFile() const { return editedIcon_; }

    // A palette swatch or the picker chose colour: it becomes the drawing
    // colour and transparent mode goes off.
    void chooseDrawingColour(ColourRef colour);
    // "透明色" was clicked and the toolkit toggled it to checked: either
    // way the drawing colour goes back to the default, so a chosen colour
    // does not come back by checking and unchecking the box.
    void clickTransparentBox(bool checked);
    ColourRef drawingColour() const { return drawingColour_; }
    bool transparentMode() const { return transparent_; }

    // A press on cell (column, row), counted from 0 at the top left of the
    // edited grid: the pixel is recorded, then erased (alpha 0, colour kept)
    // in transparent mode or painted opaque in the drawing colour. A cell
    // outside the pixels (replaced meanwhile by a smaller generation) is
    // left alone and nothing is recorded.
    void press(int column, int row);
    // Puts back the most recent write, or says that nothing is left. A
    // write outside the current pixels is dropped without writing.
    Message undo();
    const std::vector<Edit>& history() const { return history_; }

    // "完成": the main window takes the edited icon at once and the editor
    // goes. Closing the editor any other way hands nothing back; the edits
    // stay for the next "修改", the history does not.
    void finishEditing();
    void closeEditor();

    // ---- Saving

    // The name the open dialog offers: the one last chosen in either dialog.
    const std::string& lastChosenName() const { return lastChosen_; }
    // The name the save dialog offers. After a picture was taken in, by the
    // open dialog or a drop, never that picture, or one "Yes" to the replace
    // question would overwrite the photo with icon bytes: its name with the
    // extension .ico in its folder, or only its folder when the picture is
    // that icon. After a save, the name saved to.
    std::string proposedSaveName() const;
    // Writes the main window's icon to path (chosen in the save dialog, and
    // remembered), wholly or not at all. Does nothing without an icon.
    Message save(const std::string& path);

private:
    void notify(unsigned changes);
    // Takes a picture in: at once, or through the intake.
    void receive(std::string name, std::optional<ByteBuffer> bytes);
    // A picture from the intake, unless a newer one is awaited.
    void arrive(PictureIntake::Arrival arrival);
    Message generateNow();
    void assembleEdited();

    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;

    std::shared_ptr<const ByteBuffer> picture_;
    std::string pictureName_;
    imaging::RgbImage sourceBox_;
    bool hintShown_ = true;
    std::uint64_t arriving_ = 0;  // the ticket of the picture awaited, 0 for none
    bool generateWaiting_ = false;
    Message message_;

    bool size48Checked_ = true;
    bool size16Checked_ = false;
    int iconSize_ = 48;
    bool automaticKey_ = true;
    icon::KeyColour keyColour_{};
    int tolerance_ = 35;

    ByteBuffer icon_;
    ByteBuffer pixels_;
    ByteBuffer editedIcon_;
    int pixelSize_ = 0;

    bool editing_ = false;
    ColourRef drawingColour_ = kDefaultColour;
    bool transparent_ = true;
    std::vector<Edit> history_;

    std::string lastChosen_;
    // What the save dialog's proposal comes from: the picture last taken in
    // by dialog or drop, or the icon last saved, whichever came later.
    std::string saveSource_;
    bool saveSourceIsIcon_ = false;

    // Last, so that it goes first: its thread ends before anything it
    // delivers to.
    std::unique_ptr<PictureIntake> intake_;
};

// The texts the document's operations return.
namespace messages {
inline constexpr const char* kNotAPicture = "该文件不是图片文件或暂不支持该格式图片";
inline constexpr const char* kNoPicture = "请先加入需要生成的图片";
inline constexpr const char* kNoIcon = "请先生成ICO图片";
inline constexpr const char* kNothingToUndo = "已到达最初状态";
inline constexpr const char* kSaveFailed = "保存失败，请检查保存位置是否可以写入";
}  // namespace messages

}  // namespace yz::app
