#pragma once
// FreeImage's JPEG 2000 reader puts each sample into a byte (precisions up to 8 bits) or a 16-bit
// word (up to 16) as the codestream holds it, unscaled: the white of a 12-bit picture came out as
// 4095 of 65535, nearly black, and that of a 4-bit one as 15 of 255. The samples are scaled here
// to the full range of their byte or word, by the precision the file declares for each component
// (jpeg2000_precisions): one pass over the pixels, only where a precision is not 8 or 16 bits.
#include <FreeImage.h>

#include <vector>

namespace qv {

// Scales the samples of `decoded`, as FreeImage decoded them from a JPEG 2000 file whose
// components have `precisions` (bits): its channels in the order of the components (grey; or red,
// green, blue and alpha), or the first component alone where it holds one channel.
void scale_jpeg2000_samples(FIBITMAP* decoded, const std::vector<unsigned>& precisions);

}  // namespace qv
