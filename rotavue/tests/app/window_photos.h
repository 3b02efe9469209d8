#pragma once
// Small photographs for the window's intake and thumbnail tests, and the image list as paths.
#include <app/mainwindow.h>

#include <QColor>
#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

namespace window_photos {

// A JPEG (by the name's suffix; any other suffix gets the same bytes) of one colour.
inline void write_photo(const QString& path, int width = 64, int height = 48, QColor colour = QColor(200, 60, 40)) {
    QImage photo(width, height, QImage::Format_RGB32);
    photo.fill(colour);
    ASSERT_TRUE(photo.save(path, "JPG", 90)) << path.toStdString();
}

inline QStringList paths_of(const MainWindow& window) {
    QStringList paths;
    for (const image_entry& entry : window.images)
        paths += entry.path;
    return paths;
}

}  // namespace window_photos
