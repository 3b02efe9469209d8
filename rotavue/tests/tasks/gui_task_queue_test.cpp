// The GUI task queue's drain and the worker pool's stop at shutdown.
#include <tasks/gui_task_queue.h>
#include <tasks/worker_pool_stop.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

// Three closures are posted in the order a, b, c. The drain runs them newest first, so order reads
// "cba", count falls from 3 to 0, and the task list is emptied.
TEST(gui_task_queue, drains_everything_newest_first) {
    gui_task_queue queue;
    std::string order;
    for (char c : std::string("abc"))
        queue.post([&order, c] { order += c; });
    EXPECT_EQ(queue.count, 3);
    queue.run_all();
    EXPECT_EQ(order, "cba");
    EXPECT_EQ(queue.count, 0);
    EXPECT_TRUE(queue.tasks.empty());
    queue.run_all();  // nothing queued: nothing runs
    EXPECT_EQ(order, "cba");
}

// The closure starts a worker that posts while run_all is still running closures. The worker's
// post must block until the drain ends, so posted is still false after 50 ms. Its task stays
// queued for a later drain, which leaves count at 1.
TEST(gui_task_queue, a_worker_posting_during_the_drain_waits_for_it) {
    gui_task_queue queue;
    std::atomic<bool> draining{false};
    std::atomic<bool> posted{false};
    std::thread worker;
    queue.post([&] {
        draining = true;
        worker = std::thread([&] {
            queue.post([] {});
            posted = true;
        });
        // The worker cannot get in while the closures run.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(posted);
    });
    queue.run_all();
    worker.join();
    EXPECT_TRUE(posted);
    EXPECT_EQ(queue.count, 1);
}

// The one worker takes the spinning job, and the 200 jobs added behind it wait.
TEST(worker_pool_stop, the_running_job_finishes_and_queued_jobs_are_dropped) {
    stk::thread_pool<void> pool(1);
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<int> finished{0};
    pool.add([&](stk::thread&) {
        started = true;
        while (!release)
            std::this_thread::yield();
        ++finished;
    });
    for (int i = 0; i < 200; ++i)
        pool.add([&](stk::thread&) { ++finished; });
    // Waiting for started makes sure the worker holds the first job, so the stop finds exactly 200
    // jobs queued. It drops and counts them, while the spinning job, released after 20 ms, is the
    // only one to finish and no worker is left.
    while (!started)
        std::this_thread::yield();
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    EXPECT_EQ(stop_discarding_queued(pool), 200);
    releaser.join();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(pool.workers.empty());
}

}  // namespace
