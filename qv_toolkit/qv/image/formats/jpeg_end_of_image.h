#pragma once
// A JPEG that ends without its end-of-image marker. libjpeg then says "Premature end of JPEG
// file" whether the rest of its data is there or not, and says nothing more (it reports the first
// warning of a decode only). A Huffman-coded one is handed an end of image after its bytes
// instead: what is cut short inside a scan then meets that marker where it needs data, which
// libjpeg says; and the scans the file holds tell whether they hold the whole picture.
// Arithmetic-coded ones are left as they are: their decoder takes a marker amid its data as the
// end of it, so a cut there is not told from a whole picture.
#include <cstddef>
#include <string>

namespace qv {

// Where the data of the JPEG of `size` bytes at `data` ends: before the zeros that end it, as a
// file written into space filled with zeros beforehand ends (a zero stuffed after a data byte of
// 0xFF is kept). Its data ends in no zero byte but where a scan's last code ends at a byte's
// edge in zero bits: the last byte of a scan is otherwise filled up with ones, and markers are no
// zeros. (Such a byte left out, the decoder reads the zeros it stood for past the data, and warns.)
std::size_t jpeg_data_end(const unsigned char* data, std::size_t size);

// Whether the decoder is handed an end of image after the JPEG's data (jpeg_data_end) of the
// `size` bytes at `data`: a Huffman-coded JPEG (baseline, extended or progressive) whose data does
// not end with one.
bool end_of_image_supplied(const unsigned char* data, std::size_t size);

// What the decoder's warnings (`heard`) say of the JPEG at `data`, once decoded with the end of
// image end_of_image_supplied gives it: nothing where it read every row and the scans the file
// holds carry every coefficient of every component in full; else that it ended too early, as
// libjpeg says it, with what the decoder said. The warnings as heard for every other file.
std::string jpeg_warnings(const unsigned char* data, std::size_t size, const std::string& heard);

}  // namespace qv
