#include "app/icon_document.h"

#include <algorithm>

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

IconDocument::IconDocument()
    : picture_(std::make_shared<const ByteBuffer>()),
      sourceBox_(icon::kSourceBoxSize, icon::kSourceBoxSize, icon::kButtonFace) {}

IconDocument::~IconDocument() { stopDecoding(); }

void IconDocument::decodeInBackground(Poster post) {
    intake_ = std::make_unique<PictureIntake>(std::move(post),
                                              [this](PictureIntake::Arrival arrival) { arrive(std::move(arrival)); });
}

void IconDocument::stopPosting() {
    if (intake_) intake_->stopPosting();
}

void IconDocument::stopDecoding() {
    intake_.reset();
    arriving_ = 0;
    generateWaiting_ = false;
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
    receive(paths, std::nullopt);
    return {};
}

void IconDocument::openPicture(const std::string& path) {
    lastChosen_ = path;
    saveSource_ = path;
    saveSourceIsIcon_ = false;
    receive(path, std::nullopt);
}

void IconDocument::takePicture(std::string name, ByteBuffer bytes) { receive(std::move(name), std::move(bytes)); }

void IconDocument::receive(std::string name, std::optional<ByteBuffer> bytes) {
    // The hint goes whatever arrives: left over the box, it would hide the
    // picture, and a picture that cannot be drawn shows the bare face.
    hintShown_ = false;
    // "生成" pressed for the picture this one replaces is not for this one.
    generateWaiting_ = false;
    if (!intake_) {
        picture_ = std::make_shared<const ByteBuffer>(bytes ? std::move(*bytes) : pictureFrom(name));
        pictureName_ = std::move(name);
        sourceBox_ = icon::sourceBoxRendering(*picture_).value;
        notify(kPictureChanged);
        return;
    }
    arriving_ = intake_->take(std::move(name), std::move(bytes));
    sourceBox_ = imaging::RgbImage(icon::kSourceBoxSize, icon::kSourceBoxSize, icon::kButtonFace);
    notify(kPictureChanged);
}

void IconDocument::arrive(PictureIntake::Arrival arrival) {
    if (arrival.ticket != arriving_) return;
    arriving_ = 0;
    picture_ = std::move(arrival.bytes);
    pictureName_ = std::move(arrival.name);
    sourceBox_ = std::move(arrival.drawing);
    notify(kPictureChanged);
    if (!generateWaiting_) return;
    generateWaiting_ = false;
    if (Message said = generateNow()) {
        message_ = std::move(said);
        notify(kMessageWaiting);
    }
}

Message IconDocument::takeMessage() {
    Message said = std::move(message_);
    message_.reset();
    return said;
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
    // Never from the bare box of a picture still arriving, nor from the
    // picture before it: the one arriving is waited for, without waiting.
    if (decoding()) {
        generateWaiting_ = true;
        return {};
    }
    return generateNow();
}

Message IconDocument::generateNow() {
    if (picture_->empty()) return messages::kNoPicture;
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
