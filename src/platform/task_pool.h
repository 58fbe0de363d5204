#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>
#include <deque>

namespace norvane::platform {

// A pool of worker threads that runs posted jobs in the order they were posted.
// Threads are started lazily, one more whenever a job arrives and every thread
// is busy, up to `max_threads`; they live until the pool is destroyed. The
// destructor runs every job already posted, then joins the threads. A job that
// throws has its exception reported as one line on standard error; the pool
// goes on.
//
// Hosts keep two of them: the asynchronous worker pool (update checks) and the
// blocking-job pool (dialogs that block until the user answers), so that a
// worker waiting for a dialog never holds the thread the dialog needs.
class TaskPool {
public:
    explicit TaskPool(std::size_t max_threads);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Queues `job` and returns at once.
    void post(std::function<void()> job);

    // Runs `job` on the pool and blocks the caller until it has run, returning
    // its result. Do not call it from a job of the same pool when that pool may
    // be full: the caller would wait for a thread it holds itself.
    template <class F>
    std::invoke_result_t<F> run_and_wait(F job)
    {
        using R = std::invoke_result_t<F>;
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(job));
        std::future<R> result = task->get_future();
        post([task] { (*task)(); });
        return result.get();
    }

    // Blocks until no job is queued or running.
    void wait_idle();

private:
    void run_worker();

    std::size_t m_max_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    std::size_t m_busy = 0;
    bool m_stopping = false;
};

}  // namespace norvane::platform
