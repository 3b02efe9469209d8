#pragma once
// Photographs, and the pictures that go with them (icons, hotspot images), are read only from
// regular files. A FIFO named like a photograph would hold an ordinary open until someone writes
// to it, and a device such as /dev/zero never ends: both are refused at once as files that can't
// be read, and so is a folder.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

class QFile;

namespace qv {

// Why a file of this mode (st_mode) is not read as one, as a clause: "it is a folder", "it is a
// FIFO, not a regular file", "it is a device, not a regular file" and so on.
QString not_a_regular_file(unsigned int mode);

// Opens `path` for reading into `file` (closed first) when it names a regular file, links
// followed: the open itself does not wait (O_NONBLOCK), fstat tells the kind of file, and only a
// regular file is handed to `file`, which then reads it as usual and closes it. Empty when
// `file` is open, else why not, as a clause ("it is a FIFO, not a regular file"); `open_error`
// then gets the open's error number, if that failed (EWOULDBLOCK: another program's lease on the
// file is being broken). A resource path (":/...") is opened as Qt opens it.
QString open_regular_file(QFile& file, const QString& path, int* open_error = nullptr);

// The most a whole file read into memory may hold (a QByteArray's limit, with room to spare).
constexpr qint64 largest_whole_file = (qint64(1) << 31) - (qint64(1) << 20);

// Why a file is not read whole: "it is larger than `bytes` bytes".
QString larger_than(qint64 bytes);

// The whole content of an open file of at most `max_bytes`, read from its start whatever was read
// before: the length is the file's size (a negative answer counts as 0); a file that shrank since
// gives what it still holds. Nothing when the length, or what the file yields, exceeds `max_bytes`.
std::optional<QByteArray> read_whole_file(QFile& file, qint64 max_bytes = largest_whole_file);

// The whole content of an open file of at most `max_bytes`, as read_whole_file gives it; nothing
// when it is larger or can't be read, and `why` then tells why, as a clause.
std::optional<QByteArray> read_open_file(QFile& file, qint64 max_bytes = largest_whole_file, QString* why = nullptr);

// The whole of a regular file of at most `max_bytes`, opened as above. Nothing when it can't be
// read or is larger; `why` then tells why, as a clause.
std::optional<QByteArray> read_regular_file(const QString& path, qint64 max_bytes = largest_whole_file,
                                            QString* why = nullptr);

// What read_image_with_qt gives for a file of that name that holds `bytes`.
QImage image_from_bytes(const QByteArray& bytes, const QString& name);

// What QImage(path) gives, read from a regular file only (the format by the name's suffix, else
// by the contents, as Qt does); a resource path (":/...") is read as it is. Null when the file
// can't be read or is no image.
QImage read_image_with_qt(const QString& path);

}  // namespace qv
