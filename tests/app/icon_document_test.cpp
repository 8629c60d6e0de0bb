// The icon document alone, with no toolkit linked: a person's whole journey
// through the three windows played as a table of operations, each with the
// message a window would show and what must hold afterwards; and the
// generations of both sizes, both keys and three tolerances.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>

#include "app/icon_document.h"
#include "icon/icon_layout.h"
#include "icon/source_box.h"
#include "imaging/program_icon_fixture.h"
#include "imaging/render.h"
#include "support/bmp_picture.h"

namespace yz::app {
namespace {

namespace fs = std::filesystem;

// A white background and a red block over the middle half, so keying the
// background leaves the block.
ByteBuffer framedBmp(int size) { return test::framedBmp(size, {255, 255, 255}, {255, 0, 0}); }

class Folder {
public:
    Folder() {
        path_ = fs::temp_directory_path() /
                ("yzicon-document-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() { fs::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string write(const std::string& name, const ByteBuffer& bytes) const {
        std::ofstream(file(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
        return file(name);
    }

private:
    fs::path path_;
};

ByteBuffer readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return ByteBuffer(std::istreambuf_iterator<char>(in), {});
}

// Alpha of pixel (x, y) from the top left of pixels of edge n.
int alphaAt(const ByteBuffer& pixels, int n, int x, int y) { return pixels[icon::pixelOffset(n, x, y) + 3]; }

struct Step {
    const char* what;
    std::function<Message(IconDocument&)> act;
    const char* message;  // nullptr: none shown
    std::function<void(const IconDocument&)> check;
};

TEST(IconDocumentJourney, APersonsWholeWayFromPictureToSavedIcon) {
    Folder folder;
    const std::string photo = folder.write("photo.png", framedBmp(64));  // a BMP whatever its name
    const std::string hat = folder.write("hat.bmp", framedBmp(32));
    const std::string target = folder.file("chosen.ico");
    unsigned heard = 0;
    ByteBuffer generated, edited;
    const std::size_t topLeft = icon::pixelOffset(48, 0, 0);
    const std::size_t middle = icon::pixelOffset(48, 24, 24);

    const Step journey[] = {
        {"generate without a picture", [](IconDocument& d) { return d.generate(); }, messages::kNoPicture,
         [](const IconDocument& d) {
             EXPECT_FALSE(d.hasIcon());
             EXPECT_TRUE(d.hintShown());
         }},
        {"modify without an icon", [](IconDocument& d) { return d.openEditor(); }, messages::kNoIcon,
         [](const IconDocument& d) { EXPECT_FALSE(d.editing()); }},
        {"drop a name not taken", [&](IconDocument& d) { return d.dropPicture(photo); }, messages::kNotAPicture,
         [](const IconDocument& d) { EXPECT_TRUE(d.pictureBytes().empty()); }},
        {"drop two files", [&](IconDocument& d) { return d.dropPicture(hat + "\r\n" + hat + "\r\n"); }, messages::kNotAPicture,
         [](const IconDocument& d) { EXPECT_TRUE(d.hintShown()); }},
        {"drop an upper-case extension", [](IconDocument& d) { return d.dropPicture("/x/HAT.BMP"); },
         messages::kNotAPicture, nullptr},
        {"open through the dialog, any name",
         [&](IconDocument& d) {
             d.openPicture(photo);
             return Message{};
         },
         nullptr,
         [&](const IconDocument& d) {
             EXPECT_EQ(d.pictureBytes(), framedBmp(64));
             EXPECT_FALSE(d.hintShown());
             EXPECT_EQ(d.sourceBox().rgb, icon::sourceBoxRendering(framedBmp(64)).value.rgb);
             EXPECT_EQ(d.lastChosenName(), photo);
             EXPECT_EQ(d.proposedSaveName(), folder.file("photo.ico"));
             EXPECT_TRUE(heard & kPictureChanged);
         }},
        {"drop a bmp", [&](IconDocument& d) { return d.dropPicture(hat); }, nullptr,
         [&](const IconDocument& d) {
             EXPECT_EQ(d.pictureBytes(), framedBmp(32));
             EXPECT_EQ(d.pictureName(), hat);
             EXPECT_EQ(d.proposedSaveName(), folder.file("hat.ico"));
             EXPECT_EQ(d.lastChosenName(), photo);
         }},
        {"generate 48, automatic key, tolerance 35", [](IconDocument& d) { return d.generate(); }, nullptr,
         [&](const IconDocument& d) {
             EXPECT_EQ(d.iconFile().size(), 9662u);
             EXPECT_EQ(d.keyColour(), (icon::KeyColour{255, 255, 255}));
             EXPECT_EQ(alphaAt(d.editedPixels(), 48, 0, 0), 0);
             EXPECT_EQ(alphaAt(d.editedPixels(), 48, 24, 24), 255);
             EXPECT_EQ(d.editedIconFile(), d.iconFile());
             EXPECT_TRUE(heard & kIconChanged);
             generated = d.iconFile();
         }},
        {"modify", [](IconDocument& d) { return d.openEditor(); }, nullptr,
         [](const IconDocument& d) {
             EXPECT_TRUE(d.editing());
             EXPECT_TRUE(d.transparentMode());
             EXPECT_EQ(d.drawingColour(), kDefaultColour);
         }},
        {"erase the middle",
         [](IconDocument& d) {
             d.press(24, 24);
             return Message{};
         },
         nullptr,
         [&](const IconDocument& d) {
             EXPECT_EQ(d.editedPixels()[middle + 3], 0);
             EXPECT_EQ(d.editedPixels()[middle + 2], 255);  // the colour stays under the erased alpha
             EXPECT_EQ(d.iconFile(), generated);            // the main window waits for "完成"
         }},
        {"paint the top left in blue",
         [](IconDocument& d) {
             d.chooseDrawingColour(colourRef(0, 0, 255));
             d.press(0, 0);
             return Message{};
         },
         nullptr,
         [&](const IconDocument& d) {
             EXPECT_FALSE(d.transparentMode());
             EXPECT_EQ(ByteBuffer(d.editedPixels().begin() + topLeft, d.editedPixels().begin() + topLeft + 4),
                       (ByteBuffer{255, 0, 0, 255}));
             EXPECT_EQ(d.history().size(), 2u);
         }},
        {"a press beyond the grid", [](IconDocument& d) {
             d.press(48, 0);
             return Message{};
         },
         nullptr, [](const IconDocument& d) { EXPECT_EQ(d.history().size(), 2u); }},
        {"undo the paint", [](IconDocument& d) { return d.undo(); }, nullptr,
         [&](const IconDocument& d) { EXPECT_EQ(alphaAt(d.editedPixels(), 48, 0, 0), 0); }},
        {"undo the erase", [](IconDocument& d) { return d.undo(); }, nullptr,
         [&](const IconDocument& d) { EXPECT_EQ(d.editedIconFile(), generated); }},
        {"undo past the start", [](IconDocument& d) { return d.undo(); }, messages::kNothingToUndo,
         [&](const IconDocument& d) { EXPECT_EQ(d.editedIconFile(), generated); }},
        {""
         "default colour paints opaque black",
         [](IconDocument& d) {
             d.clickTransparentBox(false);
             d.press(1, 1);
             return Message{};
         },
         nullptr,
         [](const IconDocument& d) {
             const std::size_t at = icon::pixelOffset(48, 1, 1);
             EXPECT_EQ(ByteBuffer(d.editedPixels().begin() + at, d.editedPixels().begin() + at + 4),
                       (ByteBuffer{0, 0, 0, 255}));
         }},
        {"finish", [](IconDocument& d) {
             d.finishEditing();
             return Message{};
         },
         nullptr,
         [&](const IconDocument& d) {
             EXPECT_FALSE(d.editing());
             EXPECT_TRUE(d.history().empty());
             EXPECT_NE(d.iconFile(), generated);
             EXPECT_EQ(d.iconFile(), d.editedIconFile());
             edited = d.iconFile();
         }},
        {"save where no folder is", [&](IconDocument& d) { return d.save(folder.file("missing/x.ico")); },
         messages::kSaveFailed, nullptr},
        {"save", [&](IconDocument& d) { return d.save(target); }, nullptr,
         [&](const IconDocument& d) {
             EXPECT_EQ(readBytes(target), edited);
             EXPECT_EQ(d.proposedSaveName(), target);
             EXPECT_EQ(d.lastChosenName(), target);
         }},
        {"16, picked black key, tolerance 0",
         [](IconDocument& d) {
             d.clickSizeBox(16, true);
             d.pickKeyColour({0, 0, 0});
             d.setTolerance(0);
             return d.generate();
         },
         nullptr,
         [](const IconDocument& d) {
             EXPECT_FALSE(d.sizeBoxChecked(48));
             EXPECT_FALSE(d.automaticKey());
             EXPECT_EQ(d.iconFile().size(), 1150u);
             EXPECT_EQ(d.editedSize(), 16);
             for (std::size_t i = 3; i < d.editedPixels().size(); i += 4) ASSERT_EQ(d.editedPixels()[i], 255);
         }},
    };

    IconDocument document;
    document.listen([&heard](unsigned changes) { heard |= changes; });
    for (const Step& step : journey) {
        SCOPED_TRACE(step.what);
        const Message shown = step.act(document);
        if (step.message == nullptr)
            EXPECT_FALSE(shown.has_value()) << *shown;
        else
            EXPECT_EQ(shown.value_or("(nothing)"), step.message);
        if (step.check) step.check(document);
    }
}

struct GenerationCase {
    int size;
    bool automatic;
    int tolerance;
    int cornerAlpha;  // top-left, on the white background
    int middleAlpha;  // on the red block
};

class Generation : public testing::TestWithParam<GenerationCase> {};

// The picked key is white, as the automatic key finds it, except where it
// is told to be black: background and block are then both kept.
TEST_P(Generation, KeysTheBackgroundAsTheOptionsSay) {
    const GenerationCase c = GetParam();
    IconDocument d;
    d.takePicture("framed.bmp", framedBmp(64));
    d.clickSizeBox(c.size, true);
    d.setTolerance(c.tolerance);
    if (!c.automatic) d.pickKeyColour({0, 0, 0});
    ASSERT_FALSE(d.generate().has_value());
    EXPECT_EQ(d.iconFile().size(), icon::iconFileLength(c.size));
    EXPECT_EQ(d.iconFile(), imaging::test::programIconFileOf(c.size, d.editedPixels()));
    EXPECT_EQ(alphaAt(d.editedPixels(), c.size, 0, 0), c.cornerAlpha);
    EXPECT_EQ(alphaAt(d.editedPixels(), c.size, c.size / 2, c.size / 2), c.middleAlpha);
    EXPECT_EQ(d.keyColour(), (c.automatic ? icon::KeyColour{255, 255, 255} : icon::KeyColour{0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(SizesKeysTolerances, Generation,
                         testing::Values(GenerationCase{48, true, 0, 255, 255}, GenerationCase{48, true, 35, 0, 255},
                                         GenerationCase{48, true, 100, 0, 255}, GenerationCase{16, true, 35, 0, 255},
                                         GenerationCase{16, true, 100, 0, 255}, GenerationCase{48, false, 35, 255, 255},
                                         GenerationCase{16, false, 100, 255, 255}));

// An edit whose pixels were replaced by a smaller generation is dropped
// without a write; one that still lies inside is written back.
TEST(IconDocument, UndoAcrossASmallerGeneration) {
    IconDocument d;
    d.takePicture("framed.bmp", framedBmp(64));
    d.setTolerance(0);
    ASSERT_FALSE(d.generate());
    ASSERT_FALSE(d.openEditor());
    d.press(47, 47);  // offset 188: inside 16x16 pixels too
    d.press(0, 0);    // offset 9024: beyond them
    d.clickSizeBox(16, true);
    d.setTolerance(35);  // the new pixel at 188 is background: alpha 0
    ASSERT_FALSE(d.generate());
    ASSERT_EQ(d.editedPixels()[191], 0);
    const ByteBuffer fresh = d.editedPixels();
    EXPECT_TRUE(d.editing());
    EXPECT_FALSE(d.undo());
    EXPECT_EQ(d.editedPixels(), fresh);
    EXPECT_FALSE(d.undo());
    EXPECT_EQ(d.editedPixels().size(), 1024u);
    EXPECT_EQ(d.editedPixels()[191], 255);  // 188..191 put back from the 48x48 pixel
    EXPECT_EQ(d.undo(), Message{messages::kNothingToUndo});
}

// Closing the editor without "完成" hands nothing back; the edits wait for
// the next "修改", the history does not.
TEST(IconDocument, ClosingWithoutFinishKeepsTheEditsForNextTime) {
    IconDocument d;
    d.takePicture("framed.bmp", framedBmp(64));
    ASSERT_FALSE(d.generate());
    const ByteBuffer generated = d.iconFile();
    ASSERT_FALSE(d.openEditor());
    d.press(24, 24);
    const ByteBuffer edited = d.editedIconFile();
    d.closeEditor();
    EXPECT_EQ(d.iconFile(), generated);
    ASSERT_FALSE(d.openEditor());
    EXPECT_EQ(d.editedIconFile(), edited);
    EXPECT_EQ(d.undo(), Message{messages::kNothingToUndo});
}

// The save dialog's proposal: the opened picture's own NAME.ico, only its
// folder when that would be the picture itself, the saved name after a
// save.
TEST(IconDocument, SaveNameProposal) {
    struct Case {
        const char* opened;
        const char* proposed;
    };
    const Case cases[] = {
        {"/p/circle.png", "/p/circle.ico"},
        {"/p/a.b.jpg", "/p/a.b.ico"},
        {"/p.d/noext", "/p.d/noext.ico"},
        {"/p/logo.ico", "/p"},
        {"/logo.ico", "/"},
    };
    for (const Case& c : cases) {
        IconDocument d;
        EXPECT_EQ(d.proposedSaveName(), "");
        d.openPicture(c.opened);
        EXPECT_EQ(d.proposedSaveName(), c.proposed) << c.opened;
    }
}

TEST(IconDocument, ListenersHearChangesUntilTheyStop) {
    IconDocument d;
    std::vector<unsigned> heard;
    const int id = d.listen([&heard](unsigned changes) { heard.push_back(changes); });
    d.setTolerance(150);
    EXPECT_EQ(d.tolerance(), 100);
    d.stopListening(id);
    d.setTolerance(3);
    EXPECT_EQ(heard, std::vector<unsigned>{kOptionsChanged});
}

}  // namespace
}  // namespace yz::app

namespace yz::app {
namespace {

// The posted work of a document that takes pictures in on its own thread,
// run here as an event loop would run it.
class Loop {
public:
    explicit Loop(IconDocument& d) {
        d.decodeInBackground([this](std::function<void()> work) {
            std::lock_guard lock(mutex_);
            posted_.push_back(std::move(work));
        });
    }
    // Runs what was posted until done() holds, for at most 20 s.
    bool runUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 4000 && !done(); ++i) {
            std::vector<std::function<void()>> now;
            {
                std::lock_guard lock(mutex_);
                now.swap(posted_);
            }
            for (auto& work : now) work();
            if (now.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    void runFor(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        runUntil([end] { return std::chrono::steady_clock::now() >= end; });
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
};

// The document answers at once while a picture is read and drawn; "生成"
// pressed meanwhile makes the icon of that picture when it arrives, with
// the same bytes as a document that took it in at once; a newer picture
// takes the place of one still arriving and cancels a "生成" pressed for it.
TEST(IconDocument, TakesPicturesInOnItsOwnThread) {
    Folder folder;
    const std::string first = folder.write("first.bmp", framedBmp(64));
    const std::string second = folder.write("second.bmp", framedBmp(30));
    const imaging::RgbImage face(icon::kSourceBoxSize, icon::kSourceBoxSize, icon::kButtonFace);
    IconDocument d;
    Loop loop(d);
    unsigned heard = 0;
    d.listen([&heard](unsigned changes) { heard |= changes; });

    ASSERT_FALSE(d.dropPicture(first));
    EXPECT_TRUE(d.decoding());
    EXPECT_FALSE(d.hintShown());
    EXPECT_TRUE(d.pictureBytes().empty()) << "read on the caller's thread";
    EXPECT_EQ(d.sourceBox().rgb, face.rgb);
    ASSERT_FALSE(d.dropPicture(second));
    ASSERT_FALSE(d.generate());
    EXPECT_TRUE(d.generateWaiting());
    EXPECT_FALSE(d.hasIcon());

    ASSERT_TRUE(loop.runUntil([&] { return !d.decoding(); }));
    EXPECT_EQ(d.pictureBytes(), framedBmp(30));
    EXPECT_EQ(d.pictureName(), second);
    EXPECT_EQ(d.sourceBox().rgb, icon::sourceBoxRendering(framedBmp(30)).value.rgb);
    EXPECT_FALSE(d.generateWaiting());
    IconDocument direct;
    direct.takePicture("second.bmp", framedBmp(30));
    ASSERT_FALSE(direct.generate());
    EXPECT_EQ(d.iconFile(), direct.iconFile());
    EXPECT_TRUE(heard & kIconChanged);
    // Nothing of the first picture comes late.
    loop.runFor(std::chrono::milliseconds(200));
    EXPECT_EQ(d.pictureBytes(), framedBmp(30));

    // "生成" for a picture replaced before it arrived makes nothing.
    IconDocument fresh;
    Loop freshLoop(fresh);
    fresh.takePicture("first.bmp", framedBmp(64));
    ASSERT_FALSE(fresh.generate());
    fresh.takePicture("second.bmp", framedBmp(30));
    EXPECT_FALSE(fresh.generateWaiting());
    ASSERT_TRUE(freshLoop.runUntil([&] { return !fresh.decoding(); }));
    EXPECT_FALSE(fresh.hasIcon());
    EXPECT_EQ(fresh.pictureBytes(), framedBmp(30));
}

// "生成" pressed while a file that cannot be read arrives says so once it
// has arrived, through the change that carries a message.
TEST(IconDocument, LateGenerateOfNoPictureSaysSo) {
    Folder folder;
    IconDocument d;
    Loop loop(d);
    unsigned heard = 0;
    d.listen([&heard](unsigned changes) { heard |= changes; });
    ASSERT_FALSE(d.dropPicture(folder.file("missing.bmp")));
    ASSERT_FALSE(d.generate());
    EXPECT_FALSE(d.takeMessage());
    ASSERT_TRUE(loop.runUntil([&] { return (heard & kMessageWaiting) != 0; }));
    EXPECT_EQ(d.takeMessage(), Message(messages::kNoPicture));
    EXPECT_FALSE(d.takeMessage());
    EXPECT_FALSE(d.hasIcon());
}

// A picture replaced while it is read or drawn gives way to the newer one
// (how much sooner than it would have arrived whole is printed: that the
// decoders stop is checked where they are, in the imaging tests), and once
// the event loop has ended nothing is posted. The document joins its
// thread as it goes, a large picture under way or not.
TEST(IconDocument, ANewerPictureStopsTheOneArriving) {
    Folder folder;
    const int side = 4000;  // 48 MB of bitmap
    const std::string large = folder.write("large.bmp", test::makeBmp(side, side, [](int x, int y) {
        return imaging::Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90};
    }));
    const auto whole = [&] {
        const auto start = std::chrono::steady_clock::now();
        IconDocument d;
        Loop loop(d);
        d.dropPicture(large);
        EXPECT_TRUE(loop.runUntil([&] { return !d.decoding(); }));
        return std::chrono::steady_clock::now() - start;
    }();

    IconDocument d;
    Loop loop(d);
    d.dropPicture(large);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto start = std::chrono::steady_clock::now();
    d.takePicture("small.bmp", framedBmp(30));
    ASSERT_TRUE(loop.runUntil([&] { return !d.decoding(); }));
    const auto replaced = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(d.pictureBytes(), framedBmp(30));
    std::printf("the large picture whole: %lld ms; replaced while it arrived, the small one came in %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(whole).count()),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(replaced).count()));

    std::atomic<int> posts = 0;
    {
        IconDocument ending;
        ending.decodeInBackground([&posts](std::function<void()>) { ++posts; });
        ending.stopPosting();
        ending.takePicture("first.bmp", framedBmp(64));
        ending.dropPicture(large);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(posts, 0);
}

}  // namespace
}  // namespace yz::app
