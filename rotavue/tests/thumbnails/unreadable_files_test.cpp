// unreadable_files: a file that does not load is tried once, by whichever thread comes first.
#include "thumbnails/unreadable_files.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Tries `path` with a load that gives `outcome`; returns whether the load ran.
bool tried(unreadable_files& files, const QString& path, bool outcome) {
    bool ran = false;
    const bool result = files.attempt(
        path,
        [&] {
            ran = true;
            return outcome;
        },
        [](bool loaded) { return loaded; }, [] { return false; });
    // The result must be the load's outcome when the load ran, and false when attempt skipped it.
    EXPECT_EQ(result, ran && outcome);
    return ran;
}

// A path that loaded is never held back. /b.jpg, once it has failed, is skipped even when its load
// would now succeed, until clear forgets the failure.
TEST(UnreadableFiles, AFailedPathIsNotTriedAgainUntilCleared) {
    unreadable_files files;
    EXPECT_TRUE(tried(files, "/a.jpg", true));
    EXPECT_TRUE(tried(files, "/a.jpg", true));  // what loaded is loaded again when asked
    EXPECT_TRUE(tried(files, "/b.jpg", false));
    EXPECT_FALSE(tried(files, "/b.jpg", true));
    EXPECT_TRUE(tried(files, "/a.jpg", true));
    files.clear();
    EXPECT_TRUE(tried(files, "/b.jpg", true));
}

// ASSERT macros in a void helper return only from the helper, so the test goes on after a failed
// write.
void write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

// Each entry of the changes table gives the failed file one more try: more bytes, the same size
// with another modification time, removal, and return. After that try it is skipped again for as
// long as it stays unchanged.
TEST(UnreadableFiles, AFailedFileIsTriedAgainOnceItChanged) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("arriving.jpg");
    write_file(path, "\xFF\xD8\xFF the first bytes");
    unreadable_files files;
    EXPECT_TRUE(tried(files, path, false));
    EXPECT_FALSE(tried(files, path, false)) << "unchanged, it is not tried again";

    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"more bytes arrived", [&] { write_file(path, "\xFF\xD8\xFF the first bytes, and more"); }},
        {"rewritten at the same size, modified at another time",
         [&] {
             // This text has the same length as the one written before, so only the modification
             // time, set an hour back, shows that the file has changed.
             write_file(path, "\xFF\xD8\xFF the first bytes, and MORE");
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
         }},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(path)); }},
        {"there again", [&] { write_file(path, "\xFF\xD8\xFF"); }},
    };
    for (const auto& c : changes) {
        c.make();
        EXPECT_TRUE(tried(files, path, false)) << c.change;
        EXPECT_FALSE(tried(files, path, false)) << c.change << ", then unchanged";
    }
    write_file(path, "\xFF\xD8\xFF complete");
    EXPECT_TRUE(tried(files, path, true));
    EXPECT_TRUE(tried(files, path, true)) << "once it loads, it is loaded whenever asked";
    // A failure that comes after a success is recorded afresh.
    write_file(path, "broken again");
    EXPECT_TRUE(tried(files, path, false));
    EXPECT_FALSE(tried(files, path, false));
}

// second_asking is set before the second thread calls attempt, so its call comes either during the
// first load or after it. Either way it must not load again, and loads stays at 1.
TEST(UnreadableFiles, AThreadThatAsksWhileAnotherTriesTakesThatOutcome) {
    unreadable_files files;
    std::atomic<bool> second_asking{false};
    std::atomic<int> loads{0};
    std::thread second;
    const bool first = files.attempt(
        "/broken.jpg",
        [&] {
            ++loads;
            // The second thread asks for the same file while this load runs.
            second = std::thread([&] {
                second_asking = true;
                if (tried(files, "/broken.jpg", false))
                    ++loads;
            });
            while (!second_asking)
                std::this_thread::yield();
            return false;
        },
        [](bool loaded) { return loaded; }, [] { return false; });
    second.join();
    EXPECT_FALSE(first);
    EXPECT_EQ(loads, 1);
}

}  // namespace
