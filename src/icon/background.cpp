/*
 * Finds and removes a key-coloured background in a picture of 4-byte pixels. A mask marks
 * background pixels, either anywhere in the picture or only those joined to the border.
 * clearMasked zeroes the masked pixels. softenEdges takes the same mask and turns the subject's
 * pixels that touch it partly transparent, taking out the key mixed into them.
 */
#include "icon/background.h"

#include <algorithm>
#include <cstddef>

namespace yz::icon {

namespace {

// A pixel counts as background when it is fully transparent, or when the key test accepts its
// first three bytes, which are passed in reverse order.
bool backgroundPixel(const std::uint8_t* p, KeyColour key, int tolerance) {
    return p[3] == 0 || isBackground(p[2], p[1], p[0], key, tolerance);
}

// Widened before multiplying so that a large width times height does not overflow int.
std::size_t pixelCount(const imaging::RgbaImage& image) {
    return static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

}  // namespace

PixelMask backgroundEverywhere(const imaging::RgbaImage& image, KeyColour key, int tolerance) {
    PixelMask mask(pixelCount(image), false);
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = backgroundPixel(&image.rgba[4 * i], key, tolerance);
    return mask;
}

// Flood fill that starts from every border pixel and spreads through the four side neighbours,
// using an explicit stack rather than recursion. A pixel is marked when it is pushed, so each is
// pushed at most once. Key-coloured areas enclosed by the subject are not reached and stay
// unmarked.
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
    // All four bytes are zeroed, so cleared pixels end up transparent black whatever their colour
    // was.
    for (std::size_t i = 0; i < mask.size(); ++i)
        if (mask[i]) std::fill_n(&image.rgba[4 * i], 4, std::uint8_t{0});
}

void softenEdges(imaging::RgbaImage& image, const PixelMask& background, KeyColour key) {
    const int width = image.width, height = image.height;
    // True when any pixel in the 3x3 block, this one included, is in the mask; positions past the
    // border do not count.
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
    std::vector<bool> isEdge(background.size(), false);
    for (const std::size_t i : edge) isEdge[i] = true;
    // New values go to a separate buffer and are copied back at the end, so each edge pixel reads
    // its neighbours' original colours. An entry left at zero becomes a fully transparent pixel.
    std::vector<std::uint8_t> freed(edge.size() * 4);
    for (std::size_t n = 0; n < edge.size(); ++n) {
        const std::size_t i = edge[n];
        const std::uint8_t* p = &image.rgba[4 * i];
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        // The subject's own colour here: the opaque pixels of the subject
        // nearby that are no edge themselves.
        double own[3] = {0, 0, 0};
        int count = 0;
        // Averages the fully opaque pixels in a 5x5 window, skipping background and other edge
        // pixels.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                const std::size_t j = static_cast<std::size_t>(ny) * width + nx;
                if (background[j] || isEdge[j] || image.rgba[4 * j + 3] != 255) continue;
                for (int c = 0; c < 3; ++c) own[c] += image.rgba[4 * j + c];
                ++count;
            }
        double alpha = 0, spread = 0, along = 0;
        for (int c = 0; c < 3 && count > 0; ++c) {
            own[c] /= count;
            spread += (own[c] - keyRgb[c]) * (own[c] - keyRgb[c]);
            along += (p[c] - keyRgb[c]) * (own[c] - keyRgb[c]);
        }
        // Far enough from the key for the blend to be told apart: the pixel
        // is that much of the subject's colour, and the rest key.
        constexpr double kDistinct = 3 * 24 * 24;
        // Alpha is the pixel's projection onto the line from the key to that average, clamped to
        // 0..1.
        if (spread >= kDistinct) {
            alpha = std::clamp(along / spread, 0.0, 1.0);
        } else {
            // No subject nearby to go by (a line a pixel thin): the least
            // alpha for which p = alpha * colour + (1 - alpha) * key with
            // the colour inside the cube (colour to alpha).
            for (int c = 0; c < 3; ++c) {
                // For example, with key (0,255,0) and pixel (128,255,0,255), only the first
                // channel differs from the key, which gives alpha 128/255, about 0.5.
                const int value = p[c], k = keyRgb[c];
                if (value > k) alpha = std::max(alpha, static_cast<double>(value - k) / (255 - k));
                if (value < k) alpha = std::max(alpha, static_cast<double>(k - value) / k);
            }
        }
        std::uint8_t* out = &freed[4 * n];
        // The alpha is scaled by the pixel's own alpha. Continuing the example, a = 128, and key +
        // (pixel - key) / alpha gives the colour (255,255,0), laid half over the key.
        const int a = static_cast<int>(alpha * p[3] + 0.5);
        if (a <= 0) continue;  // stays 0: fully transparent
        for (int c = 0; c < 3; ++c) {
            const double colour = keyRgb[c] + (p[c] - keyRgb[c]) / alpha;
            out[c] = static_cast<std::uint8_t>(std::clamp(colour + 0.5, 0.0, 255.0));
        }
        out[3] = static_cast<std::uint8_t>(std::min(a, 255));
    }
    for (std::size_t n = 0; n < edge.size(); ++n) std::copy_n(&freed[4 * n], 4, &image.rgba[4 * edge[n]]);
}

}  // namespace yz::icon
