#include "export/generated_files.h"

#include <qv/image/regular_file.h>

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace spin_export {

namespace {

// What is read of a page at its start and at its end: the viewer's Hammer.js starts a viewer
// file, qv_rotavue_init ends it (the load listener of a fragment, the function itself in a
// library), and an example page is short.
constexpr qint64 page_window = 64 * 1024;
// What is read of a description: its grid keys lead, the hotspot records follow, the icons' data
// comes last.
constexpr qint64 description_window = 1024 * 1024;

struct file_ends {
    QByteArray head;
    QByteArray tail;  // empty when the head holds the whole file
};

std::optional<file_ends> read_ends(const QString& path, qint64 window) {
    QFile file;
    if (!qv::open_regular_file(file, path).isEmpty())
        return std::nullopt;
    file_ends ends;
    ends.head = file.read(window);
    const qint64 size = file.size();
    if (size > window && file.seek(std::max(window, size - window)))
        ends.tail = file.read(window);
    return ends;
}

bool is_viewer_file(const file_ends& ends) {
    // "<div>" and "<script>" before it in a fragment; line ends of any kind.
    static const QRegularExpression start(QStringLiteral("^\\s*(<div>\\s*<script>\\s*)?/\\*! Hammer\\.JS"));
    const QByteArray name = "qv_rotavue_init";
    return start.match(QString::fromLatin1(ends.head.left(256))).hasMatch() &&
           (ends.head.contains(name) || ends.tail.contains(name));
}

bool is_example_page(const file_ends& ends) {
    static const QRegularExpression start(
        QStringLiteral("^\\s*<div id=\"target\">\\s*<script src=\"[^\"]*\\.js\"></script>"));
    return ends.tail.isEmpty() && start.match(QString::fromLatin1(ends.head)).hasMatch() &&
           ends.head.contains("qv_rotavue_init(\"target\",");
}

}  // namespace

bool is_viewer_page_of_this_program(const QString& path) {
    const std::optional<file_ends> ends = read_ends(path, page_window);
    return ends && (is_viewer_file(*ends) || is_example_page(*ends));
}

description_contents read_description(const QString& path) {
    description_contents contents;
    // Only its start tells: what a description holds at its end is the icons' data.
    QFile file;
    if (!qv::open_regular_file(file, path).isEmpty())
        return contents;
    const QString text = QString::fromUtf8(file.read(description_window));
    static const QRegularExpression grid(QStringLiteral(
        "^\\s*\\{\\s*\"active_image_h\"\\s*:\\s*-?\\d+\\s*,\\s*\"active_image_v\"\\s*:\\s*-?\\d+\\s*,"
        "\\s*\"images_h\"\\s*:\\s*\\d+\\s*,\\s*\"images_v\"\\s*:\\s*\\d+\\s*,"));
    contents.of_this_program = grid.match(text).hasMatch() && text.contains(QLatin1String("\"image_suffix\""));
    if (!contents.of_this_program)
        return contents;
    static const QRegularExpression image(QStringLiteral("\"image\"\\s*:\\s*\"(i[0-9]{1,2})\""));
    QRegularExpressionMatchIterator found = image.globalMatch(text);
    while (found.hasNext())
        contents.hotspot_images.insert(found.next().captured(1));
    return contents;
}

}  // namespace spin_export
