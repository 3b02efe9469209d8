#pragma once
// The folder scan: the photographs a folder holds, for the image list and the icon chooser.
#include <QString>
#include <QStringList>

// Absolute paths of the readable BMP, JPEG, PNG and TIFF files in `folder` (by suffix, in any
// letter case), in name order ignoring case with numbers by value ("img2" before "img10").
// Hidden entries and symbolic links are skipped. With `recursive`, each subfolder's own scan
// stands where the subfolder's name falls in that order. What an earlier export of this program
// wrote (its pictures, icons and description, in its image folder or beside it) is left out, also
// when `folder` is that image folder; the user's files beside and inside it are not. A path that
// names no folder gives nothing.
QStringList scan_dir(const QString& folder, bool recursive);
