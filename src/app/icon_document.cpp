#include "app/icon_document.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "files/file_io.h"
#include "icon/icon_layout.h"
#include "icon/program_icon.h"
#include "icon/source_box.h"

namespace yz::app {

namespace {

std::uint8_t byteOf(ColourRef colour, int shift) { return static_cast<std::uint8_t>((colour >> shift) & 0xFF); }

#ifdef _WIN32
constexpr std::string_view kSeparators = "/\\";
#else
constexpr std::string_view kSeparators = "/";
#endif

// What the document takes in from a file: nothing when it cannot be read,
// whatever the reason (the picture box then shows the bare face).
ByteBuffer pictureFrom(const std::string& path) { return readPictureFile(path, kMaxPictureBytes).value; }

}  // namespace

// What the document and its decoding workers share. A worker may outlive
// the document (a program ending while a large picture decodes): it then
// finishes unseen.
struct IconDocument::Decoder {
    Poster post;
    std::mutex mutex;
    std::condition_variable finished;
    IconDocument* document = nullptr;  // null once the document is gone; read on its thread
    bool posting = true;               // false once nothing may be posted any more
    std::uint64_t latest = 0;          // the newest picture's ticket
    std::uint64_t ready = 0;           // the ticket whose drawing waits in drawing
    std::uint64_t shown = 0;           // the ticket whose drawing the document shows
    imaging::RgbImage drawing;
};

IconDocument::IconDocument()
    : picture_(std::make_shared<const ByteBuffer>()),
      sourceBox_(icon::kSourceBoxSize, icon::kSourceBoxSize, icon::kButtonFace) {}

IconDocument::~IconDocument() {
    if (decoder_) {
        std::lock_guard lock(decoder_->mutex);
        decoder_->document = nullptr;
        decoder_->posting = false;
    }
}

void IconDocument::stopPosting() {
    if (!decoder_) return;
    std::lock_guard lock(decoder_->mutex);
    decoder_->posting = false;
}

void IconDocument::decodeInBackground(Poster post) {
    if (decoder_) {
        std::lock_guard lock(decoder_->mutex);
        decoder_->document = nullptr;
    }
    decoder_ = std::make_shared<Decoder>();
    decoder_->post = std::move(post);
    decoder_->document = this;
}

bool IconDocument::decoding() const {
    if (!decoder_) return false;
    std::lock_guard lock(decoder_->mutex);
    return decoder_->shown != decoder_->latest;
}

void IconDocument::collectDrawing(std::uint64_t ticket) {
    {
        std::lock_guard lock(decoder_->mutex);
        if (decoder_->ready != ticket || decoder_->shown == ticket) return;
        sourceBox_ = std::move(decoder_->drawing);
        decoder_->shown = ticket;
    }
    notify(kPictureChanged);
}

int IconDocument::listen(Listener listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void IconDocument::stopListening(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void IconDocument::notify(unsigned changes) {
    // A listener may stop listening (a window closing) while it is told.
    const auto listeners = listeners_;
    for (const auto& entry : listeners) {
        const int id = entry.first;
        if (std::any_of(listeners_.begin(), listeners_.end(), [id](const auto& e) { return e.first == id; }))
            entry.second(changes);
    }
}

bool IconDocument::dropAccepted(std::string_view paths) {
    const std::size_t dot = paths.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? paths : paths.substr(dot + 1);
    return extension == "jpg" || extension == "bmp" || extension == "ico";
}

Message IconDocument::dropPicture(const std::string& paths) {
    if (!dropAccepted(paths)) return messages::kNotAPicture;
    // A dropped picture is proposed as an opened one is.
    saveSource_ = paths;
    saveSourceIsIcon_ = false;
    takePicture(paths, pictureFrom(paths));
    return {};
}

void IconDocument::openPicture(const std::string& path) {
    lastChosen_ = path;
    saveSource_ = path;
    saveSourceIsIcon_ = false;
    takePicture(path, pictureFrom(path));
}

void IconDocument::takePicture(std::string name, ByteBuffer bytes) {
    picture_ = std::make_shared<const ByteBuffer>(std::move(bytes));
    pictureName_ = std::move(name);
    // The hint goes whatever arrived: left over the box, it would hide the
    // picture, and a picture that cannot be drawn shows the bare face.
    hintShown_ = false;
    if (!decoder_) {
        sourceBox_ = icon::sourceBoxRendering(*picture_).value;
        notify(kPictureChanged);
        return;
    }
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(decoder_->mutex);
        ticket = ++decoder_->latest;
    }
    sourceBox_ = imaging::RgbImage(icon::kSourceBoxSize, icon::kSourceBoxSize, icon::kButtonFace);
    notify(kPictureChanged);
    std::thread([decoder = decoder_, picture = picture_, ticket] {
        imaging::RgbImage drawing = icon::sourceBoxRendering(*picture).value;
        {
            std::lock_guard lock(decoder->mutex);
            // Replaced by a newer picture meanwhile: that one is shown.
            if (ticket != decoder->latest) return;
            decoder->drawing = std::move(drawing);
            decoder->ready = ticket;
            // Posted under the lock, so that once stopPosting returns no
            // worker is still about to reach a toolkit that is ending.
            if (decoder->posting)
                decoder->post([decoder, ticket] {
                    if (decoder->document != nullptr) decoder->document->collectDrawing(ticket);
                });
        }
        decoder->finished.notify_all();
    }).detach();
}

void IconDocument::clickSizeBox(int size, bool checked) {
    if (size == 16) {
        size16Checked_ = checked;
        size48Checked_ = false;
        iconSize_ = 16;
    } else {
        size48Checked_ = checked;
        size16Checked_ = false;
        iconSize_ = 48;
    }
    notify(kOptionsChanged);
}

void IconDocument::setAutomaticKey(bool automatic) {
    automaticKey_ = automatic;
    notify(kOptionsChanged);
}

void IconDocument::pickKeyColour(icon::KeyColour colour) {
    keyColour_ = colour;
    automaticKey_ = false;
    notify(kOptionsChanged);
}

void IconDocument::setTolerance(int tolerance) {
    tolerance_ = std::clamp(tolerance, 0, 100);
    notify(kOptionsChanged);
}

Message IconDocument::generate() {
    if (picture_->empty()) return messages::kNoPicture;
    if (decoder_) {
        // Never from a half-made drawing: the picture still decoding is
        // waited for.
        std::uint64_t ticket = 0;
        {
            std::unique_lock lock(decoder_->mutex);
            decoder_->finished.wait(lock, [this] { return decoder_->ready == decoder_->latest; });
            ticket = decoder_->latest;
        }
        collectDrawing(ticket);
    }
    icon::ProgramIcon made = icon::makeProgramIcon(sourceBox_, iconSize_, keyColour_, tolerance_, automaticKey_);
    if (automaticKey_) keyColour_ = made.key;
    pixels_ = std::move(made.pixels);
    pixelSize_ = iconSize_;
    assembleEdited();
    icon_ = editedIcon_;
    notify(kOptionsChanged | kIconChanged | kEditedIconChanged);
    return {};
}

void IconDocument::assembleEdited() { editedIcon_ = icon::programIconFile(editedSize(), pixels_); }

Message IconDocument::openEditor() {
    if (icon_.empty()) return messages::kNoIcon;
    if (!editing_) {
        editing_ = true;
        history_.clear();
        drawingColour_ = kDefaultColour;
        transparent_ = true;
        notify(kEditingChanged | kDrawingChanged | kEditedIconChanged);
    }
    return {};
}

void IconDocument::chooseDrawingColour(ColourRef colour) {
    drawingColour_ = colour;
    transparent_ = false;
    notify(kDrawingChanged);
}

void IconDocument::clickTransparentBox(bool checked) {
    transparent_ = checked;
    drawingColour_ = kDefaultColour;
    notify(kDrawingChanged);
}

void IconDocument::press(int column, int row) {
    const int n = editedSize();
    if (column < 0 || row < 0 || column >= n || row >= n) return;
    const std::size_t offset = icon::pixelOffset(n, column, row);
    if (offset + 4 > pixels_.size()) return;
    std::uint8_t* pixel = pixels_.data() + offset;  // blue, green, red, alpha
    Edit edit{offset, {pixel[0], pixel[1], pixel[2], pixel[3]}};
    // Recorded also when the write changes nothing.
    history_.push_back(edit);
    if (transparent_) {
        // Erasing keeps the colour, so an undo or a later opaque write finds
        // it where it was.
        pixel[3] = 0;
    } else {
        pixel[0] = byteOf(drawingColour_, 16);
        pixel[1] = byteOf(drawingColour_, 8);
        pixel[2] = byteOf(drawingColour_, 0);
        pixel[3] = 255;
    }
    assembleEdited();
    notify(kEditedIconChanged);
}

void IconDocument::moveCursor(const EditGrid& grid, int x, int y) {
    const GridCell cell = grid.nearestCell(x, y);
    if (cursor_ == cell) return;
    cursor_ = cell;
    notify(kCursorChanged);
}

void IconDocument::pressAt(const EditGrid& grid, int x, int y) {
    const std::optional<GridCell> cell = grid.cellAt(x, y);
    if (!cell) return;
    if (cursor_ != cell) {
        cursor_ = cell;
        notify(kCursorChanged);
    }
    press(cell->column, cell->row);
}

void IconDocument::pressCursor() {
    const int last = editedSize() - 1;
    const GridCell cell = cursor_.value_or(GridCell{});
    press(std::min(cell.column, last), std::min(cell.row, last));
}

Message IconDocument::undo() {
    if (history_.empty()) return messages::kNothingToUndo;
    const Edit last = history_.back();
    history_.pop_back();
    // Pixels replaced by a smaller icon since: the entry goes unwritten.
    if (last.offset + 4 <= pixels_.size()) {
        std::copy(std::begin(last.before), std::end(last.before), pixels_.begin() + static_cast<std::ptrdiff_t>(last.offset));
        assembleEdited();
    }
    notify(kEditedIconChanged);
    return {};
}

void IconDocument::finishEditing() {
    icon_ = editedIcon_;
    editing_ = false;
    history_.clear();
    notify(kIconChanged | kEditingChanged | kEditedIconChanged);
}

void IconDocument::closeEditor() {
    if (!editing_) return;
    editing_ = false;
    history_.clear();
    notify(kEditingChanged | kEditedIconChanged);
}

std::string IconDocument::proposedSaveName() const {
    const std::string& source = saveSource_;
    if (source.empty() || saveSourceIsIcon_) return source;
    const std::size_t slash = source.find_last_of(kSeparators);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = source.rfind('.');
    const std::size_t stemEnd = dot == std::string::npos || dot < nameStart ? source.size() : dot;
    const std::string icon = source.substr(0, stemEnd) + ".ico";
    if (icon == source) {
        if (slash == std::string::npos) return {};
        return source.substr(0, slash == 0 ? 1 : slash);
    }
    return icon;
}

Message IconDocument::save(const std::string& path) {
    if (icon_.empty() || path.empty()) return {};
    lastChosen_ = path;
    saveSource_ = path;
    saveSourceIsIcon_ = true;
    // Written beside the target and renamed over it when complete, so a
    // failed save leaves the old file as it was.
    if (!writeFileAtomically(path, icon_).ok()) return messages::kSaveFailed;
    return {};
}

}  // namespace yz::app
