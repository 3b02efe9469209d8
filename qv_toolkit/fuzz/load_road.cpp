/*
 * Turns a fuzz input into a named file: the last byte picks a suffix and the rest is the contents.
 * format_name tells the format from those contents and that name without writing anything. load
 * writes the file into a temporary folder kept for the process, loads it through the image
 * library, records the result, failure text, warnings and the header's size, and deletes the file.
 * contradiction checks that outcome against rules every load must keep.
 */
#include "load_road.h"

#include <qv/image/formats/image_format.h>
#include <qv/image/image_unified.h>
#include <qv/image/stored_pixel_size.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace load_road {

std::string suffix_named_by(unsigned char byte) {
    // Every byte value names a suffix: with 36 entries, byte 40 gives index 4, "bmp", and byte 35
    // gives the empty suffix.
    return suffixes[byte % suffixes.size()];
}

std::optional<unsigned char> byte_naming(const std::string& suffix) {
    for (std::size_t i = 0; i < suffixes.size(); ++i)
        if (suffix == suffixes[i])
            return static_cast<unsigned char>(i);
    return std::nullopt;
}

namespace {

// The name an input's file is written under: its suffix is the one its last byte names.
QString file_name_named_by(unsigned char byte) {
    const std::string suffix = suffix_named_by(byte);
    // The empty suffix leaves the name without a dot, so the format must come from the contents
    // alone.
    return QStringLiteral("photograph") + (suffix.empty() ? QString() : QLatin1Char('.') + QString::fromStdString(suffix));
}

}  // namespace

void prepare() {
    // A script that is not there: the bridge says so once and answers every request at once.
    qputenv("ROTAVUE_EXIFTOOL", "/nonexistent/exiftool");
    qv::image_freeimage::init();
}

std::string format_name(const unsigned char* data, std::size_t size) {
    if (size == 0)
        return {};
    // The naming byte is left out of the contents passed in, matching what load writes.
    const FREE_IMAGE_FORMAT fif = qv::format_of(data, size - 1, file_name_named_by(data[size - 1]));
    const char* name = fif == FIF_UNKNOWN ? nullptr : FreeImage_GetFormatFromFIF(fif);
    return name ? QString::fromLatin1(name).toUpper().toStdString() : std::string();
}

outcome load(const unsigned char* data, std::size_t size) {
    if (size == 0)
        return {};
    // The folder is static, so it is made on the first call and serves every later input.
    static const QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "load_road: no folder for the input in the temporary folder\n");
        // Aborting makes a setup failure stop the run instead of letting inputs pass unloaded.
        std::abort();
    }
    const QString path = folder.filePath(file_name_named_by(data[size - 1]));
    const QByteArray contents(reinterpret_cast<const char*>(data), int(size - 1));
    {
        QFile file(path);
        // The file is flushed and closed at the end of this scope, before anything reads the path.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size() ||
            !file.flush()) {
            std::fprintf(stderr, "load_road: can't write %s\n", qPrintable(path));
            std::abort();
        }
    }

    outcome result;
    // The header's size is read apart from decoding, so a decoder's result can be checked against
    // it.
    result.stored = qv::stored_pixel_size(contents, path);
    qv::image_unified<qv::image_freeimage> image;
    image.load_contents(path, contents, false);
    result.loaded = static_cast<bool>(image);
    if (result.loaded) {
        result.size = QSize(image.width(), image.height());
        result.bytes_per_pixel = image.bytes_per_pixel();
    }
    result.failure = image.storage().load_failure().toStdString();
    result.warnings = image.storage().decoder_warnings();
    // Removing the file after each load leaves the folder holding only the current input.
    QFile::remove(path);
    return result;
}

namespace {

std::string size_text(QSize size) {
    return std::to_string(size.width()) + " x " + std::to_string(size.height());
}

}  // namespace

std::string contradiction(const outcome& loaded) {
    // The checks return on the first rule broken, and the size is compared only when the header
    // gave one.
    if (loaded.loaded && loaded.bytes_per_pixel != 4)
        return "a picture loaded with " + std::to_string(loaded.bytes_per_pixel) + " bytes a pixel";
    if (loaded.loaded && !loaded.failure.empty())
        return "a picture loaded with a reason it was not: " + loaded.failure;
    if (!loaded.loaded && loaded.failure.empty())
        return "no picture, and no reason given";
    if (loaded.loaded && loaded.stored && *loaded.stored != loaded.size)
        return "a picture of " + size_text(loaded.size) + " whose header says " + size_text(*loaded.stored);
    return {};
}

}  // namespace load_road
