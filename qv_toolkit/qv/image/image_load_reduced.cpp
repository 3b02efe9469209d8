// load_reduced: the thumbnail's cheap road into the library.
#include <qv/image/image_load_reduced.h>

#include <qv/image/camera_raw.h>
#include <qv/image/stored_orientation.h>

namespace qv {

image_unified<image_freeimage> load_reduced(const QString& path, int long_edge) {
    image_freeimage::init();
    image_unified<image_freeimage> image;
    const bool raw = has_camera_raw_suffix(path);
    // Camera RAW files are toned at 16 bits a channel, then brought down to 8.
    image.storage().load(path, metadata_source([]() -> const metadata_map& {
                             static const metadata_map none;
                             return none;
                         }),
                         raw ? load_depth::keep_16_bit_channels : load_depth::bgra8, long_edge);
    if (!image.storage())
        return image;
    if (raw) {
        apply_camera_raw_tone(image);
        image.storage().convert_to_32_bits();
    }
    turn_upright_as_stored(image);
    return image;
}

}  // namespace qv
