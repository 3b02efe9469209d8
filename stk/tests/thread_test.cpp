/*
 * Tests of stk::thread and stk::thread_wait: ids given in sequence, the done and stop flags over
 * one run, the order in which finish and destroy callbacks run, and what destruction and a second
 * start do to work still running. The tests wait on promises set from callbacks rather than
 * joining, so each check happens at a known point in the worker's run.
 */
#include <stk/thread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace {

// Two threads built one after the other get consecutive ids, so the second is the first plus one.
TEST(Thread, IdsFollowEachOther) {
    stk::thread first;
    stk::thread second;
    EXPECT_EQ(second.id, first.id + 1);
}

TEST(Thread, DoneAndStopFollowTheWork) {
    stk::thread t;
    EXPECT_TRUE(t.done);
    EXPECT_FALSE(t.stop);

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> finished;
    t.on_finish.push_back([&] { finished.set_value(); });
    // The shared future is captured by value, so the work blocks until release is set and the
    // checks below see the flags while it is still running.
    t.start([released](stk::thread&) { released.wait(); });
    EXPECT_FALSE(t.done);
    EXPECT_FALSE(t.stop);
    release.set_value();
    // Waiting on the finish callback, not a join, shows that done and stop are already true when
    // on_finish runs.
    finished.get_future().wait();
    EXPECT_TRUE(t.done);
    EXPECT_TRUE(t.stop);
    EXPECT_FALSE(t.work) << "the work function is released on the worker";
}

TEST(Thread, CallbacksRunInListOrder) {
    std::vector<std::string> calls;
    std::promise<void> finished;
    {
        stk::thread t;
        t.on_finish.push_back([&] { calls.push_back("finish 1"); });
        t.on_finish.push_back([&] { calls.push_back("finish 2"); });
        t.on_finish_thread.push_back([&](stk::thread& self) {
            // Comparing ids shows the callback is given the thread object itself.
            calls.push_back(self.id == t.id ? "finish thread" : "wrong thread");
            finished.set_value();
        });
        t.on_destroy.push_back([&] { calls.push_back("destroy"); });
        t.on_destroy_thread.push_back([&](stk::thread&) { calls.push_back("destroy thread"); });
        t.start([&](stk::thread&) { calls.push_back("work"); });
        // Finish callbacks are waited for inside the block, so the destroy callbacks run
        // afterwards, at the end of the scope.
        finished.get_future().wait();
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"work", "finish 1", "finish 2", "finish thread", "destroy",
                                               "destroy thread"}));
}

TEST(Thread, DestructionAsksLongWorkToStop) {
    std::atomic<int> rounds{0};
    {
        stk::thread t([&](stk::thread& self) {
            while (!self.stop) {
                ++rounds;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        // Spinning until one round has run makes destruction happen mid-loop; the work ends only
        // once stop is set.
        while (rounds == 0)
            std::this_thread::yield();
    }
    EXPECT_GT(rounds.load(), 0);
}

TEST(Thread, WaitingThreadIsJoinedBeforeStopIsSet) {
    // The plain thread's work returns only once it has been asked to stop: its destructor must
    // set `stop` before it joins, or this would never end.
    bool stop_seen_by_plain = false;
    {
        stk::thread plain([&stop_seen_by_plain](stk::thread& self) {
            while (!self.stop)
                std::this_thread::yield();
            stop_seen_by_plain = true;
        });
    }
    EXPECT_TRUE(stop_seen_by_plain);

    // The waiting thread is joined first, so its work never sees `stop`, however long it takes.
    bool stop_seen_by_waiting = true;
    {
        stk::thread_wait waiting([&stop_seen_by_waiting](stk::thread& self) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            stop_seen_by_waiting = self.stop;
        });
    }
    EXPECT_FALSE(stop_seen_by_waiting);
}

TEST(Thread, StartingAgainWaitsForTheEarlierRun) {
    std::atomic<int> runs{0};
    stk::thread t([&](stk::thread&) { ++runs; });
    t.start([&](stk::thread&) { ++runs; });
    t.start([&](stk::thread&) { ++runs; });
    // Joining only the last run's handle still gives 3, because each start waits for the earlier
    // run to end.
    t.handle->join();
    EXPECT_EQ(runs.load(), 3);
}

}  // namespace
