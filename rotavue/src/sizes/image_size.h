#pragma once
// The pixel size of a photograph as the image library reads it (camera RAW files included),
// without orientation correction. The size actions and the scale labels ask for the first
// photograph's size on every refresh; the last answer is kept while the file is unchanged.
#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>
#include <optional>

class image_size_reader {
public:
    // Nothing when the file can't be read as an image.
    std::optional<QSize> size_of(const QString& path);

private:
    QString cached_path;
    QDateTime cached_modified;
    qint64 cached_bytes = -1;
    std::optional<QSize> cached_size;
};

// The same of a photograph's `bytes`, read already (the export measures the version it exports);
// `path` names its file. Without a size, `why` gets the image library's reason when it has one (a
// clause: a kind of picture that is not supported).
std::optional<QSize> photo_size_of(const QByteArray& bytes, const QString& path, QString* why = nullptr);
