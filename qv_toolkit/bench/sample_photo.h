#pragma once
// The benchmark's photograph, made in code: what a turntable camera delivers.
#include <QString>

namespace bench {

// Writes a JPEG of width × height: a softly lit object on a graded backdrop, fine sensor grain in
// every channel, quality 92 with 4:2:0 chroma, the Adobe RGB (1998) profile and camera EXIF
// (written by ExifTool). Returns false when the file could not be written.
bool write_sample_photo(const QString& path, int width, int height);

}  // namespace bench
