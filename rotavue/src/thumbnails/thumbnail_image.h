#pragma once
// The pictures of the thumbnail strip and of the preview, made from a photograph's path. Every
// file the image library reads gives one (16-bit, grey, palette, float, CMYK and camera RAW files
// too, which the library brings to 32-bit BGRA); a file it can't read gives the no-preview
// picture as thumbnail and no preview.
#include <QImage>
#include <QSize>
#include <QString>

// The box a thumbnail fits into.
constexpr int thumbnail_width = 112;
constexpr int thumbnail_height = 80;

struct thumbnail {
    QImage image;
    bool loaded = false;  // false: the file did not load and `image` is the no-preview picture
};

// The thumbnail job's picture: the photograph decoded no larger than the box needs, without
// metadata, turned upright as the file stores its orientation (qv::load_reduced), fitted into
// 112 × 80 keeping its shape, nearest-neighbour scaled. Safe on any thread; a file that does not
// load says why on standard error.
thumbnail make_thumbnail(const QString& path);

// The size a photograph of `source` pixels gets in the box; each side at least one pixel.
QSize thumbnail_size(QSize source);

// The picture shown for a file that does not load (":/images/no_preview.png", 112 × 80).
QImage no_preview_image();

// The preview's picture: the whole photograph with its metadata read, turned as its orientation
// tag says and, for camera RAW files, toned; 32-bit ARGB. A null image when the file does not
// load (why is printed on standard error).
QImage load_preview(const QString& path);
