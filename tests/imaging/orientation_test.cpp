// Photos shown as the camera was held: the Exif orientation read from a
// JPEG's APP1 segment in either byte order, and all eight orientations
// turning the decoded picture upright on its way to the renderer.
#include <gtest/gtest.h>

#include "imaging/collect_sink.h"
#include "imaging/corpus_files.h"
#include "imaging/decoders.h"
#include "imaging/exif.h"
#include "imaging/orientation.h"
#include "imaging/render.h"
#include "support/jpeg_writer.h"

namespace yz::imaging {
namespace {

using namespace test;
using ::testing::TestWithParam;

// ---- Pictures ----

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// 64x32, one flat colour in each quadrant, as libjpeg writes it by default
// (4:2:0, quality 95): red top left, green top right, blue bottom left,
// white bottom right.
ByteBuffer quadrantJpeg() {
    constexpr int w = 64, h = 32;
    return yz::test::writeJpeg(w, h, [](int y, JSAMPLE* row) {
        for (int x = 0; x < w; ++x) {
            const Rgb p = y < h / 2 ? (x < w / 2 ? kRed : kGreen) : (x < w / 2 ? kBlue : kWhite);
            row[3 * x] = p.r, row[3 * x + 1] = p.g, row[3 * x + 2] = p.b;
        }
    });
}

void put16(ByteBuffer& b, std::uint32_t v, bool bigEndian) {
    if (bigEndian) b.insert(b.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    else b.insert(b.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
}
void put32(ByteBuffer& b, std::uint32_t v, bool bigEndian) {
    put16(b, bigEndian ? v >> 16 : v, bigEndian);
    put16(b, bigEndian ? v : v >> 16, bigEndian);
}

struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count;
    std::uint32_t value;  // a SHORT goes into the first two bytes
};

// A TIFF header and one image directory holding `entries`.
ByteBuffer tiff(const std::vector<Entry>& entries, bool bigEndian = false) {
    ByteBuffer b = bigEndian ? ByteBuffer{'M', 'M'} : ByteBuffer{'I', 'I'};
    put16(b, 42, bigEndian);
    put32(b, 8, bigEndian);
    put16(b, static_cast<std::uint32_t>(entries.size()), bigEndian);
    for (const Entry& e : entries) {
        put16(b, e.tag, bigEndian);
        put16(b, e.type, bigEndian);
        put32(b, e.count, bigEndian);
        if (e.type == 3) put16(b, e.value, bigEndian), put16(b, 0, bigEndian);
        else put32(b, e.value, bigEndian);
    }
    put32(b, 0, bigEndian);  // no next directory
    return b;
}

ByteBuffer orientationTiff(std::uint32_t value, bool bigEndian = false) {
    return tiff({{0x010F, 2, 1, 0}, {0x0112, 3, 1, value}}, bigEndian);
}

// An APP1 segment: marker, length, the Exif header, then `payload`.
ByteBuffer app1(ByteView header, ByteView payload) {
    ByteBuffer b{0xFF, 0xE1};
    const std::size_t length = 2 + header.size() + payload.size();
    b.push_back(static_cast<std::uint8_t>(length >> 8));
    b.push_back(static_cast<std::uint8_t>(length));
    b.insert(b.end(), header.begin(), header.end());
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

const ByteBuffer kExifHeader{'E', 'x', 'i', 'f', 0, 0};

// The JPEG with `segments` inserted right after its SOI marker.
ByteBuffer withSegments(ByteBuffer jpeg, const ByteBuffer& segments) {
    jpeg.insert(jpeg.begin() + 2, segments.begin(), segments.end());
    return jpeg;
}

ByteBuffer orientedJpeg(int orientation, bool bigEndian = false) {
    return withSegments(quadrantJpeg(), app1(kExifHeader, orientationTiff(orientation, bigEndian)));
}

// ---- Reading the tag ----

struct TiffCase {
    const char* name;
    ByteBuffer tiff;
    int orientation;
};
void PrintTo(const TiffCase& c, std::ostream* os) { *os << c.name; }

std::vector<TiffCase> tiffCases() {
    ByteBuffer farDirectory = orientationTiff(6);
    farDirectory[4] = 0xF0;  // the directory offset now points past the end
    ByteBuffer hugeCount = orientationTiff(6);
    hugeCount[8] = 0xFF, hugeCount[9] = 0xFF;  // 65535 entries claimed, two there
    ByteBuffer cut = orientationTiff(6);
    cut.resize(8 + 2 + 12 + 9);  // the orientation entry ends inside its value
    ByteBuffer badMagic = orientationTiff(6);
    badMagic[2] = 43;
    return {
        {"LittleEndian", orientationTiff(6), 6},
        {"BigEndian", orientationTiff(6, true), 6},
        {"BigEndianEight", orientationTiff(8, true), 8},
        {"Zero", orientationTiff(0), 1},
        {"Nine", orientationTiff(9), 1},
        {"NotAShort", tiff({{0x0112, 4, 1, 6}}), 1},
        {"CountTwo", tiff({{0x0112, 3, 2, 6}}), 1},
        {"NoOrientationEntry", tiff({{0x010F, 2, 1, 0}, {0x0110, 2, 1, 0}}), 1},
        {"DirectoryPastTheEnd", farDirectory, 1},
        {"CountPastTheEntries", hugeCount, 6},
        {"EntryCutShort", cut, 1},
        {"NotTiff", badMagic, 1},
        {"OrderMarkWrong", ByteBuffer{'I', 'M', 42, 0, 8, 0, 0, 0}, 1},
        {"Empty", {}, 1},
    };
}

class TiffOrientationTest : public TestWithParam<TiffCase> {};

TEST_P(TiffOrientationTest, ReadsTheTagOrFallsBackToUpright) {
    EXPECT_EQ(tiffOrientation(GetParam().tiff), GetParam().orientation);
}

INSTANTIATE_TEST_SUITE_P(Directories, TiffOrientationTest, ::testing::ValuesIn(tiffCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JpegOrientation, FoundInTheExifSegmentAmongOthers) {
    const ByteBuffer jpeg = quadrantJpeg();
    EXPECT_EQ(jpegOrientation(jpeg), 1);
    EXPECT_EQ(jpegOrientation(orientedJpeg(3)), 3);
    EXPECT_EQ(jpegOrientation(orientedJpeg(7, true)), 7);
    // An XMP APP1 first is passed over.
    const ByteBuffer xmp = app1(ByteBuffer{'h', 't', 't', 'p', ':', '/', '/', 0}, orientationTiff(2));
    EXPECT_EQ(jpegOrientation(withSegments(jpeg, joinBuffers({xmp, app1(kExifHeader, orientationTiff(5))}))), 5);
    // Fill bytes before a marker.
    const ByteBuffer filled = joinBuffers({ByteBuffer{0xFF, 0xFF}, app1(kExifHeader, orientationTiff(4))});
    EXPECT_EQ(jpegOrientation(withSegments(jpeg, filled)), 4);
}

TEST(JpegOrientation, DamagedSegmentsReadAsUpright) {
    ByteBuffer segment = app1(kExifHeader, orientationTiff(6));
    ByteBuffer tooLong = segment;
    tooLong[2] = 0xFF;  // length past the end of the file
    ByteBuffer tooShort = segment;
    tooShort[2] = 0, tooShort[3] = 1;  // a length below its own two bytes
    const ByteBuffer jpeg = quadrantJpeg();
    EXPECT_EQ(jpegOrientation(ByteView(withSegments(jpeg, tooLong)).first(40)), 1);
    EXPECT_EQ(jpegOrientation(withSegments(jpeg, tooShort)), 1);
    EXPECT_EQ(jpegOrientation(ByteView(orientedJpeg(6)).first(20)), 1);
    EXPECT_EQ(jpegOrientation(ByteBuffer{0xFF, 0xD8}), 1);
    // Segments after the first scan are image data, never looked into.
    ByteBuffer afterScan = quadrantJpeg();
    afterScan.insert(afterScan.end() - 2, segment.begin(), segment.end());
    EXPECT_EQ(jpegOrientation(afterScan), 1);
}

// ---- Turning the picture ----

struct Upright {
    int orientation;
    int width, height;
    Rgb topLeft, topRight, bottomLeft, bottomRight;
};
void PrintTo(const Upright& c, std::ostream* os) { *os << "orientation " << c.orientation; }

bool near(Rgba p, Rgb q) { return std::abs(p.r - q.r) < 24 && std::abs(p.g - q.g) < 24 && std::abs(p.b - q.b) < 24; }

class OrientationTest : public TestWithParam<Upright> {};

// The quadrants of the stored picture (red, green / blue, white) land in the
// corners each orientation puts them in, and the sides swap for 5 to 8.
TEST_P(OrientationTest, DecodedPictureStandsUpright) {
    const Upright& c = GetParam();
    for (const bool bigEndian : {false, true}) {
        CollectSink sink;
        const Status r = decodePicture(orientedJpeg(c.orientation, bigEndian), sink);
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_TRUE(sink.complete());
        ASSERT_EQ(sink.width, c.width);
        ASSERT_EQ(sink.height, c.height);
        const int right = c.width - 4, bottom = c.height - 4;
        EXPECT_TRUE(near(sink.at(3, 3), c.topLeft)) << std::hex << sink.argbAt(3, 3);
        EXPECT_TRUE(near(sink.at(right, 3), c.topRight)) << std::hex << sink.argbAt(right, 3);
        EXPECT_TRUE(near(sink.at(3, bottom), c.bottomLeft)) << std::hex << sink.argbAt(3, bottom);
        EXPECT_TRUE(near(sink.at(right, bottom), c.bottomRight)) << std::hex << sink.argbAt(right, bottom);
    }
}

INSTANTIATE_TEST_SUITE_P(AllEight, OrientationTest,
                         ::testing::Values(Upright{1, 64, 32, kRed, kGreen, kBlue, kWhite},
                                           Upright{2, 64, 32, kGreen, kRed, kWhite, kBlue},
                                           Upright{3, 64, 32, kWhite, kBlue, kGreen, kRed},
                                           Upright{4, 64, 32, kBlue, kWhite, kRed, kGreen},
                                           Upright{5, 32, 64, kRed, kBlue, kGreen, kWhite},
                                           Upright{6, 32, 64, kBlue, kRed, kWhite, kGreen},
                                           Upright{7, 32, 64, kWhite, kGreen, kBlue, kRed},
                                           Upright{8, 32, 64, kGreen, kWhite, kRed, kBlue}),
                         [](const auto& info) { return std::to_string(info.param.orientation); });

// A photo on its side is decoded small toward the target with its sides
// swapped: 64x32 turned a quarter, drawn 8x16, is decoded at 1/4 (16x8),
// not at 1/2 as the unswapped target would need.
TEST(Orientation, ScalesTowardTheTargetTurned) {
    CollectSink sink;
    ASSERT_TRUE(decodePicture(orientedJpeg(6), sink, 8, 16).ok());
    EXPECT_EQ(sink.width, 8);
    EXPECT_EQ(sink.height, 16);
    const Rendering out = renderPicture(orientedJpeg(6), 2, 2, kFace);
    ASSERT_TRUE(out.ok()) << out.error;
    EXPECT_TRUE(near(Rgba{out.value.pixel(0, 0).r, out.value.pixel(0, 0).g, out.value.pixel(0, 0).b, 255}, kBlue));
    EXPECT_TRUE(near(Rgba{out.value.pixel(1, 1).r, out.value.pixel(1, 1).g, out.value.pixel(1, 1).b, 255}, kGreen));
}

// Mirroring and the half turn pass rows straight through, reordered; the
// quarter turns hand the picture on only once its last row is in.
TEST(Orientation, OnlyQuarterTurnsHoldThePicture) {
    const Rgba a{1, 0, 0, 255}, b{2, 0, 0, 255}, c{3, 0, 0, 255}, d{4, 0, 0, 255};
    CollectSink flipped;
    OrientingSink turnHalf(flipped, 3);
    turnHalf.begin(2, 2);
    turnHalf.row(0, std::vector<Rgba>{a, b});
    EXPECT_EQ(flipped.order, (std::vector<int>{1}));
    turnHalf.row(1, std::vector<Rgba>{c, d});
    EXPECT_TRUE(flipped.complete());
    EXPECT_EQ(flipped.at(0, 0).r, 4);
    EXPECT_EQ(flipped.at(1, 1).r, 1);

    CollectSink turned;
    OrientingSink quarter(turned, 6);
    quarter.begin(2, 2);
    quarter.row(1, std::vector<Rgba>{c, d});
    EXPECT_TRUE(turned.order.empty());
    quarter.row(0, std::vector<Rgba>{a, b});
    EXPECT_TRUE(turned.complete());
    EXPECT_EQ(turned.at(0, 0).r, 3);
    EXPECT_EQ(turned.at(1, 0).r, 1);
}

// A quarter turn states what it will hold, on top of what the sink behind
// holds for the turned picture, for the decoder to reserve and to hold
// against the file; the mirrors and the half turn hold nothing of their own.
TEST(Orientation, QuarterTurnsCountThePictureTheyHold) {
    struct Holder final : RowSink {
        void begin(int, int) override {}
        void row(int, std::span<const Rgba>) override {}
        // Something that tells width from height.
        Holding holding(int width, int height) const override { return {std::uint64_t(width), std::uint64_t(height)}; }
    } behind;
    for (int orientation = 5; orientation <= 8; ++orientation) {
        const RowSink::Holding turned = OrientingSink(behind, orientation).holding(4000, 30);
        EXPECT_EQ(turned.picture, 4000u * 30u * 4u + 30u) << orientation;
        EXPECT_EQ(turned.fixed, 4000u) << orientation;
    }
    for (int orientation = 1; orientation <= 4; ++orientation) {
        const RowSink::Holding passed = OrientingSink(behind, orientation).holding(4000, 30);
        EXPECT_EQ(passed.picture, 4000u) << orientation;
        EXPECT_EQ(passed.fixed, 30u) << orientation;
    }
}

// A picture the decoder could not pay for never reaches the turn; should
// the memory itself not be had, nothing is held and failed() says so: the
// sink behind hears of the picture but gets no rows.
TEST(Orientation, PictureTooLargeToHoldIsNotHeld) {
    struct Counting final : RowSink {
        int width = 0, height = 0, rows = 0;
        void begin(int w, int h) override { width = w, height = h; }
        void row(int, std::span<const Rgba>) override { ++rows; }
    } counting;
    // 512 MiB and a bit at 4 bytes a pixel: past the whole budget.
    OrientingSink quarter(counting, 8);
    quarter.begin(65535, 2049);
    EXPECT_TRUE(quarter.failed());
    EXPECT_EQ(counting.width, 2049);
    EXPECT_EQ(counting.height, 65535);
    const std::vector<Rgba> line(65535);
    quarter.row(0, line);
    EXPECT_EQ(counting.rows, 0);

    OrientingSink mirror(counting, 2);
    mirror.begin(65535, 2049);
    EXPECT_FALSE(mirror.failed());  // rows pass through: nothing is held
}

// Into an area average a quarter turn holds nothing: each stored row goes
// on as a column of the upright picture. The sums come out exactly as those
// of the turned picture handed over in rows, for every quarter turn and
// target size.
TEST(Orientation, QuarterTurnsIntoAnAverageMatchTheHeldTurn) {
    for (int n = 5; n <= 8; ++n) {
        const ByteBuffer file = orientedJpeg(n);
        CollectSink held;  // takes no pieces, so the turn holds the picture
        ASSERT_TRUE(decodePicture(file, held).ok()) << n;
        ASSERT_TRUE(held.complete()) << n;

        const std::vector<TargetSize> targets{{7, 5}, {32, 64}, {1, 1}, {40, 90}};
        AlphaAreaAverage turned(targets), fromRows(targets);
        ASSERT_TRUE(decodePicture(file, turned).ok()) << n;
        fromRows.begin(held.width, held.height);
        for (int y = 0; y < held.height; ++y)
            fromRows.row(y, std::span<const Rgba>(held.pixels).subspan(static_cast<std::size_t>(y) * held.width,
                                                                       static_cast<std::size_t>(held.width)));
        for (std::size_t i = 0; i < targets.size(); ++i)
            EXPECT_EQ(turned.finish(i).rgba, fromRows.finish(i).rgba) << "orientation " << n << ", target " << i;

        // Drawn for a picture box, decoded toward the box's size alike.
        for (const auto& [w, h] : {std::pair{7, 5}, {32, 64}, {128, 128}}) {
            CollectSink heldAtSize;
            ASSERT_TRUE(decodePicture(file, heldAtSize, w, h).ok());
            RgbImage upright(heldAtSize.width, heldAtSize.height, kFace);
            for (int y = 0; y < heldAtSize.height; ++y)
                for (int x = 0; x < heldAtSize.width; ++x) {
                    const Rgba p = heldAtSize.at(x, y);
                    std::uint8_t* out = &upright.rgb[(static_cast<std::size_t>(y) * heldAtSize.width + x) * 3];
                    out[0] = p.r, out[1] = p.g, out[2] = p.b;
                }
            EXPECT_EQ(renderPicture(file, w, h, kFace).value.rgb, resampleImage(upright, w, h).rgb)
                << "orientation " << n << ", " << w << "x" << h;
        }
    }
}

// Only JPEG carries the tag here; its decoder alone knows nothing of it.
TEST(Orientation, DecodeJpegItselfKeepsTheStoredRows) {
    CollectSink sink;
    ASSERT_TRUE(decodeJpeg(orientedJpeg(6), sink).ok());
    EXPECT_EQ(sink.width, 64);
    EXPECT_EQ(sink.height, 32);
}

#ifdef YZICON_HAVE_QT
// Pillow's test photos in orientations 2 to 8 come out as Qt shows them when
// it honours the tag, pixel for pixel.
TEST(OrientationCorpus, PhotosMatchQtTurningThem) {
    if (!corpus::haveTestdata()) GTEST_SKIP() << "no test data folder";
    for (int n = 2; n <= 8; ++n) {
        const auto path = corpus::testdataDir() / ("pillow/hopper_orientation_" + std::to_string(n) + ".jpg");
        CollectSink ours;
        const Status r = decodePicture(corpus::readBytes(path), ours);
        ASSERT_TRUE(r.ok()) << n << ": " << r.error;
        QImageReader reader(QString::fromStdString(path.string()));
        reader.setAutoTransform(true);
        const QImage qt = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(qt.isNull());
        ASSERT_EQ(qt.width(), ours.width) << n;
        ASSERT_EQ(qt.height(), ours.height) << n;
        const auto d = corpus::compareWithQt(ours, qt, {0, 0, ours.width, ours.height});
        EXPECT_EQ(d.pixels, 0) << n << ": largest difference " << d.largest;
    }
}
#endif

}  // namespace
}  // namespace yz::imaging
