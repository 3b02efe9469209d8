// unreadable_files: a file that does not load is tried once, by whichever thread comes first.
#include "thumbnails/unreadable_files.h"

#include <gtest/gtest.h>

#include <atomic>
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
    EXPECT_EQ(result, ran && outcome);
    return ran;
}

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
