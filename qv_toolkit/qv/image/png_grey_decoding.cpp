#include <qv/image/png_grey_decoding.h>

#include <qv/image/png_memory_reader.h>

#include <vector>

namespace qv {

namespace {

// Grey below 8 bits, as the header chunk, which follows the signature, says.
bool grey_below_eight_bits(const unsigned char* bytes, std::size_t size) {
    constexpr std::size_t depth_at = 24, colour_type_at = 25;
    if (size <= colour_type_at || png_sig_cmp(bytes, 0, 8) != 0)
        return false;
    const unsigned depth = bytes[depth_at];
    return bytes[colour_type_at] == PNG_COLOR_TYPE_GRAY && (depth == 1 || depth == 2 || depth == 4);
}

// libpng stops on an error with a long jump back here: nothing on the way holds a destructor.
bool read_header(const png_memory_reader& reader, png_memory_stream* stream) {
    png_structp png = reader.png();
    if (setjmp(png_jmpbuf(png)))
        return false;
    reader.read_from(stream);
    // The texts are not used (the metadata comes from ExifTool): skipped, not inflated.
    static const png_byte texts[] = {'t', 'E', 'X', 't', '\0', 'z', 'T', 'X', 't', '\0', 'i', 'T', 'X', 't', '\0'};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, texts, 3);
    png_read_info(png, reader.info());
    return true;
}

// Asks libpng for what FreeImage asks (grey widened to 8 bits, the file gamma for a display of
// 2.2), with the transparent grey as an alpha channel and the grey in three channels besides.
// False unless that gives rows of `width` pixels of four bytes.
bool configure(const png_memory_reader& reader, png_uint_32 width) {
    png_structp png = reader.png();
    png_infop info = reader.info();
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_tRNS_to_alpha(png);
    png_set_gray_to_rgb(png);
    // As libpng asks, before png_read_update_info. FreeImage leaves it to png_read_image, which
    // turns it on by itself (with a warning) and sets only where the rows are counted from: the
    // transforms don't depend on it, and the pixels, the file gamma included, come out the same.
    png_set_interlace_handling(png);
    double file_gamma = 0;
    if (png_get_valid(png, info, PNG_INFO_gAMA) && png_get_gAMA(png, info, &file_gamma))
        png_set_gamma(png, 2.2, file_gamma);
    png_read_update_info(png, info);
    return png_get_bit_depth(png, info) == 8 && png_get_channels(png, info) == 4 &&
           png_get_rowbytes(png, info) == png_size_t(width) * 4;
}

bool read_rows(const png_memory_reader& reader, png_bytepp rows) {
    png_structp png = reader.png();
    if (setjmp(png_jmpbuf(png)))
        return false;
    // As FreeImage reads the pixels: past minor errors (several image data chunks, for one).
    png_set_benign_errors(png, 1);
    png_read_image(png, rows);
    png_read_end(png, reader.info());
    return true;
}

}  // namespace

own_decoding decode_png_grey_with_transparent_grey(const unsigned char* bytes, std::size_t size) {
    own_decoding decoding;
    if (!grey_below_eight_bits(bytes, size))
        return decoding;
    const png_memory_reader reader;
    png_memory_stream stream{bytes, size, 0};
    if (!reader || !read_header(reader, &stream) || !png_get_valid(reader.png(), reader.info(), PNG_INFO_tRNS))
        return decoding;  // FreeImage decodes it, or says why it can't
    decoding.result = own_decoding::outcome::failed;
    const png_uint_32 width = png_get_image_width(reader.png(), reader.info());
    const png_uint_32 height = png_get_image_height(reader.png(), reader.info());
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF || !configure(reader, width))
        return decoding;
    freeimage_bitmap bitmap(FreeImage_Allocate(int(width), int(height), 32));
    if (!bitmap)
        return decoding;
    // FreeImage's rows are bottom-up: the file's first row is the bitmap's last.
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = FreeImage_GetScanLine(bitmap.get(), int(height - 1 - y));
    if (!read_rows(reader, rows.data()))
        return decoding;
    decoding.result = own_decoding::outcome::decoded;
    decoding.bitmap = std::move(bitmap);
    return decoding;
}

}  // namespace qv
