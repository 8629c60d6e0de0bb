#pragma once

// JPEG files made on the spot with libjpeg's own compressor, for the tests
// and the benchmarks: every case states its picture and its encoding instead
// of shipping a file.

#include <jpeglib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace yz::test {

struct JpegEncoding {
    J_COLOR_SPACE space = JCS_RGB;  // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
    bool progressive = false;
    bool arithmetic = false;
    std::optional<bool> adobeMarker{};  // unset: libjpeg's default (on for CMYK only)
    int restartInterval = 0;
    int quality = 95;
    // One scan per DCT coefficient and component: legal, and far more
    // scans than any encoder writes.
    bool scanPerCoefficient = false;
    // (h, v) per component; empty keeps libjpeg's default (4:2:0 for colour).
    std::vector<std::pair<int, int>> sampling{};
    // A scan script of one's own, in place of libjpeg's (see scanOf).
    std::vector<jpeg_scan_info> scans{};
    // false lets low qualities use quantisers above 255 (16-bit tables).
    bool forceBaseline = true;
};

// A scan of the components given (indices), coefficients ss..se, successive
// approximation ah/al.
inline jpeg_scan_info scanOf(std::initializer_list<int> components, int ss, int se, int ah = 0, int al = 0) {
    jpeg_scan_info s{};
    for (int c : components) s.component_index[s.comps_in_scan++] = c;
    s.Ss = ss;
    s.Se = se;
    s.Ah = ah;
    s.Al = al;
    return s;
}

inline int componentsOf(J_COLOR_SPACE space) { return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3; }

// fillRow(y, samples) writes row y: width times componentsOf(space) samples.
// libjpeg's default error handler ends the process on a fault, which for a
// test's own well-formed input never happens.
inline std::vector<std::uint8_t> writeJpeg(int width, int height, const std::function<void(int, JSAMPLE*)>& fillRow,
                                           const JpegEncoding& e = {}) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.in_color_space = e.space;
    c.input_components = componentsOf(e.space);
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, e.quality, e.forceBaseline ? TRUE : FALSE);
    if (e.adobeMarker) c.write_Adobe_marker = *e.adobeMarker ? TRUE : FALSE;
    c.arith_code = e.arithmetic ? TRUE : FALSE;
    c.restart_interval = static_cast<unsigned>(e.restartInterval);
    for (std::size_t i = 0; i < e.sampling.size() && i < static_cast<std::size_t>(c.num_components); ++i) {
        c.comp_info[i].h_samp_factor = e.sampling[i].first;
        c.comp_info[i].v_samp_factor = e.sampling[i].second;
    }
    std::vector<jpeg_scan_info> scans = e.scans;
    if (e.progressive) jpeg_simple_progression(&c);
    if (e.scanPerCoefficient) {
        for (int comp = 0; comp < c.num_components; ++comp) {
            for (int k = 0; k < 64; ++k) {
                jpeg_scan_info s{};
                s.comps_in_scan = 1;
                s.component_index[0] = comp;
                s.Ss = s.Se = k;
                scans.push_back(s);
            }
        }
    }
    if (!scans.empty()) {
        c.scan_info = scans.data();
        c.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> line(static_cast<std::size_t>(width) * c.input_components);
    while (c.next_scanline < c.image_height) {
        fillRow(static_cast<int>(c.next_scanline), line.data());
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<std::uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
}

// The same from a picture given pixel by pixel: sample(x, y) returns the
// samples of one pixel, as many as the colour space has.
inline std::vector<std::uint8_t> writeJpegPixels(int width, int height,
                                                 const std::function<std::array<std::uint8_t, 4>(int, int)>& sample,
                                                 const JpegEncoding& e = {}) {
    const int components = componentsOf(e.space);
    return writeJpeg(
        width, height,
        [&](int y, JSAMPLE* line) {
            for (int x = 0; x < width; ++x) {
                const auto s = sample(x, y);
                for (int k = 0; k < components; ++k) line[static_cast<std::size_t>(x) * components + k] = s[k];
            }
        },
        e);
}

// The JPEG with an Exif segment saying `orientation` placed right after its
// start marker.
inline std::vector<std::uint8_t> withExifOrientation(std::vector<std::uint8_t> jpeg, int orientation) {
    const std::vector<std::uint8_t> app1{0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                                         1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
                                         static_cast<std::uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> out;
    out.reserve(jpeg.size() + app1.size());
    for (std::size_t i = 0; i < jpeg.size(); ++i) {
        if (i == 2)
            for (const std::uint8_t byte : app1) out.push_back(byte);
        out.push_back(jpeg[i]);
    }
    return out;
}

}  // namespace yz::test
