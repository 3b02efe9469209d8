#pragma once
// The turn of the roads that read pixels only (a direct load with auto_orient, load_reduced):
// they ask ExifTool nothing, but the storage has read the orientation stored in the file.
#include <qv/image/image_unified.h>

namespace qv {

// Turns the image as the orientation stored in its file asks (image_freeimage::
// orientation_from_decoder), unless its decoder has turned it already (camera RAW files). The
// metadata map and the flags stay as they were: a pixels-only road never changes them.
void turn_upright_as_stored(image_unified<image_freeimage>& image);

}  // namespace qv
