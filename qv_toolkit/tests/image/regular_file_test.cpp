// A whole file read into memory: from its start, and never past the limit it is given.
#include "fixtures.h"

#include <qv/image/regular_file.h>

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(ReadWholeFile, ReadsFromTheStartAndStopsAtTheLimit) {
    fixtures::scratch files;
    fixtures::write_file(files.path("ten.dat"), std::string("0123456789"));
    QFile file(files.path("ten.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    file.read(4);  // read from the start whatever was read before
    EXPECT_EQ(qv::read_whole_file(file, 10), QByteArray("0123456789"));
    EXPECT_EQ(qv::read_whole_file(file, 9), std::nullopt);
}

}  // namespace
