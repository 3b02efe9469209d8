#pragma once
// The pixel size of a photograph as the image library reads it (camera RAW files included),
// without orientation correction. The size actions and the scale labels ask for the first
// photograph's size on every refresh; the last answer is kept while the file is unchanged.
#include <QDateTime>
#include <QSize>
#include <QString>
#include <optional>

class image_size_reader {
public:
    // Nothing when the file can't be read as an image.
    std::optional<QSize> size_of(const QString& path);
    // Why the last size_of gave nothing, as the image library says it (a clause); empty when it
    // gave a size, or the library has no reason (the file is missing).
    const QString& why_unreadable() const { return cached_failure; }

private:
    QString cached_path;
    QDateTime cached_modified;
    qint64 cached_bytes = -1;
    std::optional<QSize> cached_size;
    QString cached_failure;
};
