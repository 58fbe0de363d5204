/*
 * Checks that the task pool runs posted jobs on its own threads, grows up to its limit, queues the
 * rest in order, finishes queued work on destruction and outlives a throwing job.
 */
#include "platform/task_pool.h"

#include <atomic>
#include <chrono>
#include <stdexcept>

#include <gtest/gtest.h>

#include "countdown.h"

namespace norvane::platform {
namespace {

TEST(TaskPool, RunAndWaitReturnsTheJobsResult)
{
    TaskPool pool(2);
    EXPECT_EQ(pool.run_and_wait([] { return 6 * 7; }), 42);
    EXPECT_NE(pool.run_and_wait([] { return std::this_thread::get_id(); }), std::this_thread::get_id());
}

TEST(TaskPool, BusyThreadsMakeRoomForMoreUpToTheLimit)
{
    // Three jobs that each wait for all three can only finish on three threads.
    TaskPool pool(3);
    // With fewer than three threads the jobs would wait for each other for good and wait_idle
    // would not return.
    test::Countdown all_running(3);
    std::atomic<int> finished{0};
    for (int i = 0; i < 3; ++i) {
        pool.post([&] {
            all_running.arrive_and_wait();
            ++finished;
        });
    }
    pool.wait_idle();
    EXPECT_EQ(finished.load(), 3);
}

TEST(TaskPool, JobsBeyondTheLimitWaitTheirTurn)
{
    TaskPool pool(1);
    // Needs no lock: a limit of one means no two jobs run together, and it is read only after
    // wait_idle.
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
        pool.post([&order, i] { order.push_back(i); });
    }
    pool.wait_idle();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(TaskPool, DestructionRunsWhatWasPosted)
{
    std::atomic<int> ran{0};
    {
        TaskPool pool(1);
        // Keeps the single thread busy, so the ten jobs are still queued when the pool is
        // destroyed.
        pool.post([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
        for (int i = 0; i < 10; ++i) pool.post([&ran] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 10);
}

TEST(TaskPool, AThrowingJobDoesNotStopThePool)
{
    TaskPool pool(1);
    pool.post([] { throw std::runtime_error("boom"); });
    EXPECT_EQ(pool.run_and_wait([] { return 1; }), 1);
}

}  // namespace
}  // namespace norvane::platform
