#include <stk/assert.h>
#include <stk/thread_pool.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <system_error>
#include <future>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

TEST(ThreadPool, OneWorkerRunsTasksInArrivalOrderOnItsOwnThread) {
    std::vector<char> order;
    std::vector<const stk::thread*> runners;
    {
        stk::thread_pool<void> pool(1);
        for (char name : {'A', 'B', 'C'})
            pool.add([&, name](stk::thread& self) {
                order.push_back(name);
                runners.push_back(&self);
            });
        pool.wait_until_idle();
        ASSERT_EQ(runners.size(), 3u);
        EXPECT_EQ(runners[0], pool.workers.front().get());
    }
    EXPECT_EQ(order, (std::vector<char>{'A', 'B', 'C'}));
    EXPECT_EQ(runners[1], runners[0]);
    EXPECT_EQ(runners[2], runners[0]);
}

TEST(ThreadPool, DestructionDrainsTheQueue) {
    for (int workers : {1, 4}) {
        std::atomic<int> ran{0};
        {
            stk::thread_pool<void> pool(workers);
            std::promise<void> gate;
            std::shared_future<void> opened = gate.get_future().share();
            for (int i = 0; i < workers; ++i)
                pool.add([opened](stk::thread&) { opened.wait(); });
            for (int i = 0; i < 200; ++i)
                pool.add([&](stk::thread&) { ++ran; });
            gate.set_value();
        }
        EXPECT_EQ(ran.load(), 200) << workers << " workers";
    }
}

TEST(ThreadPool, IdleOnlyWhenNothingIsQueuedOrRunning) {
    stk::thread_pool<void> pool(1);
    EXPECT_TRUE(pool.idle());

    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    pool.add([&](stk::thread&) {
        started.set_value();
        released.wait();
    });
    EXPECT_FALSE(pool.idle());
    started.get_future().wait();
    EXPECT_EQ(pool.active.load(), 1u);
    EXPECT_FALSE(pool.idle());
    release.set_value();
    pool.wait_until_idle();
    EXPECT_EQ(pool.active.load(), 0u);
}

TEST(ThreadPool, IdleMeansTheTaskAndItsCapturesAreGone) {
    stk::thread_pool<void> pool(2);
    auto shared = std::make_shared<int>(1);
    for (int i = 0; i < 50; ++i)
        pool.add([shared](stk::thread&) {});
    pool.wait_until_idle();
    EXPECT_EQ(shared.use_count(), 1);
}

TEST(ThreadPool, IdlePoolsAreDestroyedWithoutWaitingForATimeout) {
    // Workers wait without a deadline, so a destructor that did not wake them would hang here.
    for (int i = 0; i < 20; ++i) {
        stk::thread_pool<void> pool(4);
    }
    stk::thread_pool<void> empty(0);
    empty.add([](stk::thread&) {});
    EXPECT_FALSE(empty.idle()) << "a pool without workers never runs its tasks";
}

TEST(ThreadPool, FatalReportFromAWorkerEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto fail_in_static_pool = [] {
        static stk::thread_pool<void> pool(2);
        for (int i = 0; i < 4; ++i)
            pool.add([i](stk::thread&) { stk::assert_handler::check(i != 2, "pool.cpp", 9, "void band()", "i != 2"); });
        pool.wait_until_idle();
        std::this_thread::sleep_for(std::chrono::seconds(60));  // only the report may end the process
    };
    EXPECT_EXIT(fail_in_static_pool(), ::testing::ExitedWithCode(255),
                ::testing::Eq("assert \"i != 2\" failed at pool.cpp:9 in void band()\nStacktrace is empty\n\n\n"));
}

// A process may run out of threads (EAGAIN). As root, a child that becomes a user with no other
// processes gets exactly the threads RLIMIT_NPROC allows it: here two workers, so the third of
// a pool can't start. The pool must end the two it made and say so, not wait for them forever.
TEST(ThreadPoolDeathTest, AWorkerThatCannotStartFailsThePoolCleanly) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become a user whose thread count is known";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto limit_threads = [](rlim_t count) {
        const rlimit limit{count, count};
        return setrlimit(RLIMIT_NPROC, &limit) == 0;
    };
    const auto run_out_of_threads = [&] {
        alarm(60);  // a hang ends the child instead of the test run
        constexpr uid_t unused_user = 0x7ffe1d5a;
        if (setgid(unused_user) != 0 || setuid(unused_user) != 0 || !limit_threads(3))
            _exit(10);
        try {
            stk::thread_pool<void> pool(3);
            _exit(11);
        } catch (const std::system_error& error) {
            if (error.code() != std::errc::resource_unavailable_try_again)
                _exit(12);
        }
        // A thread object that could not start is done, so nobody waits for its work.
        stk::thread lone;
        if (!limit_threads(1))
            _exit(13);
        bool ran = false;
        try {
            lone.start([&ran](stk::thread&) { ran = true; });
            _exit(14);
        } catch (const std::system_error&) {
        }
        std::fprintf(stderr, "done=%d stop=%d work=%d ran=%d", int(lone.done), int(lone.stop), bool(lone.work),
                     int(ran));
        _exit(0);  // skips the leak checker, which needs a thread of its own
    };
    EXPECT_EXIT(run_out_of_threads(), ::testing::ExitedWithCode(0), ::testing::Eq("done=1 stop=1 work=0 ran=0"));
}

// The leak checker of a sanitized build, weakly linked: the check at exit needs a thread of its
// own, so a test that runs out of threads runs it while threads are still to be had.
extern "C" __attribute__((weak)) void __lsan_do_leak_check();

// Where the program can't go on without its pool, running out of threads is a fatal report that
// says so, not a bare abort from an exception nobody catches.
TEST(ThreadPoolDeathTest, APoolTheProgramNeedsReportsRunningOutOfThreads) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become a user whose thread count is known";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto without_threads = [] {
        alarm(60);
        if (__lsan_do_leak_check != nullptr)
            __lsan_do_leak_check();
        constexpr uid_t unused_user = 0x7ffe1d5c;  // a user of its own: its count is this process's
        const rlimit one{1, 1};  // the main thread only
        if (setgid(unused_user) != 0 || setuid(unused_user) != 0 || setrlimit(RLIMIT_NPROC, &one) != 0)
            _exit(10);
        static stk::thread_pool<void> pool = stk::thread_pool_or_exit(2);
        _exit(11);
    };
    EXPECT_EXIT(without_threads(), ::testing::ExitedWithCode(255),
                ::testing::HasSubstr("The process has run out of threads: a new one can't be created ("));
}

}  // namespace
