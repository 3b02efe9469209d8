#pragma once
// The pixel size of an image file read from its header, without decoding it: what a load without
// orientation correction gives (camera RAW files upright, as their decoder turns them), at the
// cost of the file read and its structure checked (file_structure.h) instead of a whole
// photograph decoded.
#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace qv {

// Nothing when the file is no image the library reads, is damaged, or its format can't be
// measured without decoding it (the caller then loads it, and learns why it can't be).
std::optional<QSize> stored_pixel_size(const QString& path);
// The same of a file's `bytes`, read already; `path` names the file (camera files are told by it).
std::optional<QSize> stored_pixel_size(const QByteArray& bytes, const QString& path);

}  // namespace qv
