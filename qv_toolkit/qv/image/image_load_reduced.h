#pragma once
// Loading a photograph for a small picture (a thumbnail) at the least cost.
#include <qv/image/image_unified.h>

#include <QString>

namespace qv {

// The photograph's pixels as a direct load with auto_orient reads them (no metadata; turned
// upright as the orientation stored in the file asks, see stored_orientation.h), but decoded no
// larger than a picture of `long_edge` pixels along its long edge needs,
// where the format allows it (image_freeimage::load), and 32-bit BGRA. Camera RAW files get the
// display tone a full load gives them, so their pictures are not the dark linear data. A file
// that can't be read gives an image without pixels; why is printed on standard error.
image_unified<image_freeimage> load_reduced(const QString& path, int long_edge);

}  // namespace qv
