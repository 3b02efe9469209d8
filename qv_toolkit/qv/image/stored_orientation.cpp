/*
 * Turns an image upright by the orientation stored in its file, keeping its metadata map and
 * format flags across the correction.
 */
#include <qv/image/stored_orientation.h>

#include <qv/image/orientation_text.h>

#include <utility>

namespace qv {

void turn_upright_as_stored(image_unified<image_freeimage>& image) {
    const image_freeimage::decoded_orientation decoded = image.orientation_from_decoder();
    // An orientation the decoder already applied gives code 0, so the image is never turned twice.
    const int code = decoded.applied ? 0 : orientation_code_from_exif(decoded.exif_value);
    if (code == 0)
        return;
    metadata_map kept = std::move(image.metadata);
    const bool jpeg = image.is_jpeg, tiff = image.is_tiff, raw = image.is_raw;
    image.correct_orientation(code);  // clears the map and the flags
    image.metadata = std::move(kept);
    image.is_jpeg = jpeg;
    image.is_tiff = tiff;
    image.is_raw = raw;
}

}  // namespace qv
