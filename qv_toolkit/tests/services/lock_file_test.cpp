// The lock on a file of its own: one holder at a time, a second one waits for it as long as it
// was asked to, and the file goes with the last holder.
#include <qv/services/lock_file.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(lock_file, a_second_holder_waits_for_the_first_as_long_as_asked) {
    QTemporaryDir folder;
    const QString path = folder.filePath("settings.conf.write-lock");
    auto first = std::make_unique<qv::lock_file>(path);
    ASSERT_EQ(first->status(), qv::lock_file::state::held) << first->error().toStdString();
    EXPECT_EQ(qv::lock_file(path).status(), qv::lock_file::state::busy) << "not asked to wait";
    EXPECT_EQ(qv::lock_file(path, 100).status(), qv::lock_file::state::busy) << "held longer than it waits";

    std::unique_ptr<QThread> letting_go(QThread::create([&first] {
        QThread::msleep(200);
        first.reset();
    }));
    letting_go->start();
    const qv::lock_file second(path, 10000);
    EXPECT_EQ(second.status(), qv::lock_file::state::held) << second.error().toStdString();
    ASSERT_TRUE(letting_go->wait(10000));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(qv::lock_file(path).status(), qv::lock_file::state::busy);
    EXPECT_TRUE(QFile::exists(path)) << "one that did not get the lock leaves the holder's file alone";
}

TEST(lock_file, the_file_goes_with_its_holder) {
    QTemporaryDir folder;
    const QString path = folder.filePath("settings.conf.write-lock");
    {
        const qv::lock_file held(path);
        ASSERT_EQ(held.status(), qv::lock_file::state::held);
    }
    EXPECT_FALSE(QFile::exists(path));
    const qv::lock_file in_no_folder(folder.filePath("gone/settings.conf.write-lock"), 100);
    EXPECT_EQ(in_no_folder.status(), qv::lock_file::state::failed);
    EXPECT_FALSE(in_no_folder.error().isEmpty());
}

}  // namespace
