/*
 * Checks read_regular_file: a regular file comes back byte for byte, including a NUL, a non-UTF-8
 * byte and a non-ASCII name, and an empty file reads as ok and empty. A FIFO, a folder, a missing
 * path, a device and a file over the byte cap are refused with a message naming the path and no
 * bytes.
 */
#include "bundle/whole_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace bundle;

namespace {

// The QFile closes when it goes out of scope, so the bytes are on disk before the caller reads the
// path.
QString write_file(const QTemporaryDir& dir, const char* name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

}  // namespace

TEST(WholeFile, ReadsARegularFileWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The length is given so the bytes after the embedded NUL are kept in the array.
    const QByteArray content("{\"hotspots\": []}\n\0binary\xff", 26);
    const file_content read = read_regular_file(write_file(dir, "ümlaut name.tpb", content));
    EXPECT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.bytes, content);

    const file_content empty = read_regular_file(write_file(dir, "empty.dat", {}));
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.bytes.isEmpty());
}

TEST(WholeFile, RefusesWhatIsNoRegularFileOrTooLarge) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A FIFO nobody writes to would block an ordinary open for good.
    const QString fifo = dir.filePath("settings.dat");
    // Opened in the ordinary way, this FIFO would wait for a writer for good, so the reader must
    // refuse it without blocking.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        qint64 cap;
    } cases[] = {
        {fifo, max_settings_file_bytes},
        {dir.path(), max_settings_file_bytes},
        {dir.filePath("missing.dat"), max_settings_file_bytes},
        {"/dev/zero", max_settings_file_bytes},
        {write_file(dir, "big.dat", QByteArray(101, 'x')), 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const file_content read = read_regular_file(c.path, c.cap);
        EXPECT_FALSE(read.ok());
        EXPECT_TRUE(read.error.contains(c.path)) << read.error.toStdString();
        EXPECT_TRUE(read.bytes.isEmpty());
    }
    // The cap is inclusive: 101 bytes pass with a cap of 101 after failing with a cap of 100.
    EXPECT_TRUE(read_regular_file(dir.filePath("big.dat"), 101).ok());
}
