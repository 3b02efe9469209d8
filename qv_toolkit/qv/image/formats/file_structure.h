#pragma once
// A photograph's structure checked against its size before any decoder sees it. The decoders
// allocate, and fill, what a file declares: a PNG chunk's length, the pixels of a PNG, JPEG or
// TIFF, a TIFF strip's bytes. A file that declares more than it could hold is damaged (cut short,
// or made to exhaust the memory) and is refused at once, so that memory and time follow the
// file's size, not what it claims.
#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

// Why the bytes are a damaged PNG, JPEG or TIFF, as a clause ("the file is damaged: its tEXt
// chunk claims 1600000000 bytes, more than the 16004 left of the file"), or one too costly to
// load (decode_cost.h); empty when nothing in them claims more than they hold, and for every
// other format. Each is read as its decoder reads
// it. What is checked:
// - PNG: every chunk up to IEND lies within the file; its image data, deflated at the most
//   (1032 to 1), can hold the pixels its header declares;
// - PNG, MNG and JNG: what ExifTool would inflate of their chunks (texts, profile, EXIF) is no
//   more than 64 MB in all (inflated_by_exiftool.h);
// - JPEG: every marker segment up to the first scan lies within the file, the markers found as
//   libjpeg finds them (past stray bytes); a Huffman-coded frame's scans hold at least one bit
//   for each 8 × 8 block it declares (each block's DC coefficient takes one at the least); any
//   other frame (arithmetic-coded, lossless, hierarchical) costs no more than a photograph's
//   decode (decode_cost.h);
// - TIFF: every strip or tile of its first directory lies within the file, and the bytes they
//   cover, each byte once, can hold its pixels by the greatest ratio of its compression where
//   that is known (none, deflate, LZW, PackBits); in every compression its decode costs no more
//   than a photograph's (decode_cost.h, by what the TIFF road holds: tiff_decode_cost.h), and its
//   rows fit FreeImage's bitmaps.
std::string structure_damage(const unsigned char* data, std::size_t size);
// The same as the clause alone ("its tEXt chunk claims ..."), for a picture within another file,
// whose measure names it in its own words.
std::string structure_clause(const unsigned char* data, std::size_t size);

// The clause that names pixels an image's data can't hold at its coding's greatest ratio: "its
// image data (64 bytes) can't hold the 20000 × 20000 pixels it declares".
std::string pixels_beyond_data(std::uint64_t data_bytes, std::uint64_t width, std::uint64_t height);
// The clause that names a header the file cuts short ("its header ends after 23 of its 32 bytes"):
// FreeImage's readers read a header whole without asking whether it was there, and go on with
// what the memory held before.
std::string header_cut_short(std::uint64_t present, std::uint64_t header_bytes);

// The check of a file's bytes, run once and handed on with them: the roads after it (the decode,
// the profile reader, the header's size) take its verdict rather than check the same bytes again.
// It points at the bytes and keeps no copy: it stands for them while they live unchanged.
class checked_structure {
public:
    // Checks the `size` bytes at `data`, a JPEG, PNG or TIFF told by its signature.
    checked_structure(const unsigned char* data, std::size_t size);
    // Checks the `size` bytes at `data` as the decoder of `fif`, the format they are decoded as
    // (image_format.h), reads them (format_structure.h).
    checked_structure(const unsigned char* data, std::size_t size, FREE_IMAGE_FORMAT fif);

    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }
    // The format they were checked as; FIF_UNKNOWN when told by their signature.
    FREE_IMAGE_FORMAT format() const { return format_; }
    // Why they are damaged, as structure_damage or format_damage says it; empty when they are not.
    const std::string& damage() const { return damage_; }
    bool sound() const { return damage_.empty(); }
    // Whether this is the check of the `size` bytes at `data`, the very bytes, not a copy.
    bool is_of(const unsigned char* data, std::size_t size) const { return data == data_ && size == size_; }

private:
    const unsigned char* data_;
    std::size_t size_;
    FREE_IMAGE_FORMAT format_ = FIF_UNKNOWN;
    std::string damage_;
};

}  // namespace qv
