#pragma once
// Camera RAW files: known by their suffix; their linear data gets a display tone once decoded.
#include <qv/image/image_unified.h>

#include <QString>

namespace qv {

// Whether the file's suffix, in any letter case, is one of freeimage_file_extensions::filter_raw().
bool has_camera_raw_suffix(const QString& path);

// A display gamma (1 / 2.2 in single precision), then the darkest and brightest tenth of a
// percent clipped. Runs at 16 bits a channel where the storage still has them.
template <typename Impl>
void apply_camera_raw_tone(image_unified<Impl>& image) {
    image.gamma(0.45454544f);
    image.adjust_black_white(0.1f);
}

}  // namespace qv
