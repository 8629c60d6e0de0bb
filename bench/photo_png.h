#pragma once

// The benchmark photo as an RGBA PNG: the colours of test_photo.h's photo
// under an alpha that is opaque in the middle, fades softly and is fully
// transparent in the corners, like a large logo or cut-out.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <spng.h>

#include "test_photo.h"

namespace bench {

inline std::vector<std::uint8_t> makePhotoPng(int width, int height, bool interlaced = false, std::uint32_t seed = 1) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(width);
    ihdr.height = static_cast<std::uint32_t>(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    ihdr.interlace_method = interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
    spng_set_ihdr(ctx, &ihdr);
    const PhotoRows photo{width, height, seed};
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * height * 4);
    const float cx = width / 2.0f, cy = height / 2.0f;
    for (int y = 0; y < height; ++y) {
        photo.row(y, rgb.data());
        std::uint8_t* out = image.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            // Distance from the centre in units of the half sides: opaque
            // inside 0.8 of an ellipse, transparent past 1.1.
            const float dx = (x - cx) / cx, dy = (y - cy) / cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float a = d < 0.8f ? 1.0f : d > 1.1f ? 0.0f : (1.1f - d) / 0.3f;
            out[4 * x] = rgb[3 * x];
            out[4 * x + 1] = rgb[3 * x + 1];
            out[4 * x + 2] = rgb[3 * x + 2];
            out[4 * x + 3] = static_cast<std::uint8_t>(a * 255.0f + 0.5f);
        }
    }
    std::vector<std::uint8_t> png;
    if (spng_encode_image(ctx, image.data(), image.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
        std::size_t size = 0;
        int error = 0;
        void* buffer = spng_get_png_buffer(ctx, &size, &error);
        if (buffer) {
            png.assign(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
            std::free(buffer);
        }
    }
    spng_ctx_free(ctx);
    return png;
}

}  // namespace bench
