// The floor for a large PNG or GIF: the library's own decode of the file,
// read whole first as the converter reads it, and nothing else. A PNG goes
// to RGBA8 through libspng a row at a time (the decode alone, without a
// whole picture's page faults), a GIF through giflib's DGifSlurp.
//
//     decode_floor PICTURE

#include <gif_lib.h>
#include <spng.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Input {
    const std::vector<unsigned char>* bytes;
    std::size_t at = 0;
};

int readGif(GifFileType* gif, GifByteType* out, int wanted) {
    auto* in = static_cast<Input*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(wanted, 0)), in->bytes->size() - in->at);
    if (n > 0) std::memcpy(out, in->bytes->data() + in->at, n);
    in->at += n;
    return static_cast<int>(n);
}

int decodeGif(const std::vector<unsigned char>& bytes) {
    Input in{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&in, readGif, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) return 1;
    std::printf("%d x %d\n", gif->SWidth, gif->SHeight);
    DGifCloseFile(gif, &error);
    return 0;
}

int decodePng(const std::vector<unsigned char>& bytes) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_image_limits(ctx, 65535, 65535);
    spng_set_png_buffer(ctx, bytes.data(), bytes.size());
    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx, &ihdr) != 0) return 1;
    std::vector<unsigned char> row(std::size_t{ihdr.width} * 4);
    if (spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) != 0) return 1;
    int e = 0;
    do e = spng_decode_row(ctx, row.data(), row.size());
    while (e == 0);
    spng_ctx_free(ctx);
    if (e != SPNG_EOI) return 1;
    std::printf("%u x %u\n", ihdr.width, ihdr.height);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) return 1;
    std::vector<unsigned char> bytes;
    unsigned char chunk[1 << 16];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "GIF", 3) == 0) return decodeGif(bytes);
    return decodePng(bytes);
}
