// Windows' own icon loader on the icons the converter writes for Windows'
// sizes: every entry comes back exactly as written, and loading the file at
// 16, 32 and 48 takes the entry of that size, not a scaled neighbour.
// Built for Windows only; the Windows test run has it under Wine.

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "convert/icon_set.h"
#include "convert/options.h"
#include "icon/icon_check.h"
#include "imaging/ico_writer.h"

namespace yz::convert {
namespace {

using imaging::RgbaImage;

// A picture with soft edges and detail at every scale, as an icon file of
// one 256 entry: every size drawn from it differs from every other.
ByteBuffer picture() {
    RgbaImage image{256, 256, {}};
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const double r = std::hypot(x + 0.5 - 128, y + 0.5 - 128);
            const auto alpha = static_cast<std::uint8_t>(std::lround(std::clamp(110.5 - r, 0.0, 1.0) * 255));
            image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y * 7 ^ x),
                                                 static_cast<std::uint8_t>((x / 9 + y / 5) % 2 * 255), alpha});
        }
    return imaging::encodeIco(std::span(&image, 1));
}

// What Windows holds for an icon: its colour bitmap as straight or
// premultiplied BGRA, read back top row first, as RGBA.
RgbaImage pixelsOf(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return {};
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    RgbaImage out{bitmap.bmWidth, bitmap.bmHeight,
                  std::vector<std::uint8_t>(static_cast<std::size_t>(bitmap.bmWidth) * bitmap.bmHeight * 4)};
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof request.bmiHeader;
    request.bmiHeader.biWidth = bitmap.bmWidth;
    request.bmiHeader.biHeight = -bitmap.bmHeight;  // top row first
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, info.hbmColor, 0, bitmap.bmHeight, out.rgba.data(), &request, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    if (rows != bitmap.bmHeight) return {};
    for (std::size_t k = 0; k < out.rgba.size(); k += 4) std::swap(out.rgba[k], out.rgba[k + 2]);
    return out;
}

// Equal as Windows may hold it: alpha exactly, colour exactly where opaque,
// and where partly transparent either as written or premultiplied.
void expectSame(const RgbaImage& shown, const RgbaImage& written) {
    ASSERT_EQ(shown.width, written.width);
    ASSERT_EQ(shown.height, written.height);
    int differing = 0;
    for (std::size_t k = 0; k < written.rgba.size(); k += 4) {
        const std::uint8_t* s = &shown.rgba[k];
        const std::uint8_t* w = &written.rgba[k];
        bool same = s[3] == w[3];
        for (int c = 0; c < 3 && same && w[3] != 0; ++c) {
            const int premultiplied = (w[c] * w[3] + 127) / 255;
            same = s[c] == w[c] || (w[3] != 255 && std::abs(s[c] - premultiplied) <= 1);
        }
        differing += !same;
    }
    EXPECT_EQ(differing, 0);
}

TEST(WindowsLoader, DrawsEveryEntryAsWrittenAndPicksTheOneOfEachSize) {
    IconSettings settings;
    settings.sizes.assign(std::begin(icon::kWindowsSizes), std::end(icon::kWindowsSizes));
    auto drawn = drawSizes(picture(), settings);
    ASSERT_TRUE(drawn.ok()) << drawn.error;
    const ByteBuffer file = imaging::encodeIco(drawn.value);

    // Each entry through CreateIconFromResourceEx, as the shell hands them over.
    for (std::size_t i = 0; i < drawn.value.size(); ++i) {
        const int size = drawn.value[i].width;
        SCOPED_TRACE(size);
        const std::uint32_t length = file[6 + 16 * i + 8] | file[6 + 16 * i + 9] << 8 | file[6 + 16 * i + 10] << 16;
        const std::uint32_t offset = file[6 + 16 * i + 12] | file[6 + 16 * i + 13] << 8 | file[6 + 16 * i + 14] << 16;
        HICON icon = CreateIconFromResourceEx(const_cast<BYTE*>(file.data() + offset), length, TRUE, 0x00030000, size,
                                              size, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr);
        expectSame(pixelsOf(icon), drawn.value[i]);
        DestroyIcon(icon);
    }

    // The whole file through LoadImage at the sizes Explorer and the
    // taskbar ask for most.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "yzicon-windows-loader.ico";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    for (const int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        HANDLE icon = LoadImageW(nullptr, path.wstring().c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE);
        ASSERT_NE(icon, nullptr);
        const auto entry = std::find_if(drawn.value.begin(), drawn.value.end(),
                                        [size](const RgbaImage& image) { return image.width == size; });
        ASSERT_NE(entry, drawn.value.end());
        expectSame(pixelsOf(static_cast<HICON>(icon)), *entry);
        DestroyIcon(static_cast<HICON>(icon));
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace yz::convert
