#include "icon/background.h"

#include <algorithm>
#include <cstddef>

namespace yz::icon {

namespace {

bool backgroundPixel(const std::uint8_t* p, KeyColour key, int tolerance) {
    return p[3] == 0 || isBackground(p[2], p[1], p[0], key, tolerance);
}

std::size_t pixelCount(const imaging::RgbaImage& image) {
    return static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

}  // namespace

PixelMask backgroundEverywhere(const imaging::RgbaImage& image, KeyColour key, int tolerance) {
    PixelMask mask(pixelCount(image), false);
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = backgroundPixel(&image.rgba[4 * i], key, tolerance);
    return mask;
}

PixelMask backgroundFromEdges(const imaging::RgbaImage& image, KeyColour key, int tolerance) {
    const int width = image.width, height = image.height;
    PixelMask mask(pixelCount(image), false);
    std::vector<std::size_t> pending;
    const auto visit = [&](int x, int y) {
        const std::size_t i = static_cast<std::size_t>(y) * width + x;
        if (mask[i] || !backgroundPixel(&image.rgba[4 * i], key, tolerance)) return;
        mask[i] = true;
        pending.push_back(i);
    };
    for (int x = 0; x < width; ++x) {
        visit(x, 0);
        visit(x, height - 1);
    }
    for (int y = 0; y < height; ++y) {
        visit(0, y);
        visit(width - 1, y);
    }
    while (!pending.empty()) {
        const std::size_t i = pending.back();
        pending.pop_back();
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        if (x > 0) visit(x - 1, y);
        if (x + 1 < width) visit(x + 1, y);
        if (y > 0) visit(x, y - 1);
        if (y + 1 < height) visit(x, y + 1);
    }
    return mask;
}

void clearMasked(imaging::RgbaImage& image, const PixelMask& mask) {
    for (std::size_t i = 0; i < mask.size(); ++i)
        if (mask[i]) std::fill_n(&image.rgba[4 * i], 4, std::uint8_t{0});
}

void softenEdges(imaging::RgbaImage& image, const PixelMask& background, KeyColour key) {
    const int width = image.width, height = image.height;
    const auto besideBackground = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < width && ny < height &&
                    background[static_cast<std::size_t>(ny) * width + nx])
                    return true;
            }
        return false;
    };
    const int keyRgb[3] = {key.red, key.green, key.blue};
    // Decided on the picture as it came in, so a softened pixel does not
    // make its neighbour count as an edge.
    std::vector<std::size_t> edge;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            if (!background[i] && image.rgba[4 * i + 3] != 0 && besideBackground(x, y)) edge.push_back(i);
        }
    for (const std::size_t i : edge) {
        std::uint8_t* p = &image.rgba[4 * i];
        // The least alpha a for which p = a * own + (1 - a) * key with own
        // inside the colour cube: per channel, how far p has moved from the
        // key towards the cube's wall on that side.
        double alpha = 0;
        for (int c = 0; c < 3; ++c) {
            const int value = p[c], k = keyRgb[c];
            if (value > k) alpha = std::max(alpha, static_cast<double>(value - k) / (255 - k));
            if (value < k) alpha = std::max(alpha, static_cast<double>(k - value) / k);
        }
        if (alpha <= 0) {
            std::fill_n(p, 4, std::uint8_t{0});
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            const double own = keyRgb[c] + (p[c] - keyRgb[c]) / alpha;
            p[c] = static_cast<std::uint8_t>(std::clamp(own + 0.5, 0.0, 255.0));
        }
        const int a = static_cast<int>(alpha * p[3] + 0.5);
        p[3] = static_cast<std::uint8_t>(std::clamp(a, 0, 255));
        if (p[3] == 0) std::fill_n(p, 3, std::uint8_t{0});
    }
}

}  // namespace yz::icon
