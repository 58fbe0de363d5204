/*
 * Shares one mutex between callers and workers for the queue, the busy count and the stop flag. A
 * posted job signals m_wake; a worker takes the front job, runs it without the lock, and signals
 * m_idle once the queue is empty and no job is running, which is what wait_idle sleeps on.
 */
#include "platform/task_pool.h"

#include <cstdio>
#include <exception>
#include <string>

namespace norvane::platform {

TaskPool::TaskPool(std::size_t max_threads) : m_max_threads(max_threads == 0 ? 1 : max_threads) {}

TaskPool::~TaskPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

void TaskPool::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        // A thread counts as idle until it takes a job. With 2 threads, 1 busy and 1 job already
        // waiting, idle is 1 and the queue now 2, so a third thread starts if the limit allows.
        std::size_t idle = m_threads.size() - m_busy;
        // Jobs already queued will take the idle threads first.
        if (idle < m_jobs.size() && m_threads.size() < m_max_threads) {
            m_threads.emplace_back([this] { run_worker(); });
        }
    }
    m_wake.notify_one();
}

void TaskPool::wait_idle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && m_busy == 0; });
}

void TaskPool::run_worker()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty()) {
            return;  // stopping, and nothing left to run
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++m_busy;
        // Held during the job, the lock would stop the other workers and deadlock a job that calls
        // post.
        lock.unlock();
        try {
            job();
        } catch (const std::exception& error) {
            std::string line = std::string{"task failed: "} + error.what() + "\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
        } catch (...) {
            std::fputs("task failed with an unknown exception\n", stderr);
        }
        job = nullptr;  // release what the job holds before counting it done
        lock.lock();
        --m_busy;
        if (m_jobs.empty() && m_busy == 0) {
            m_idle.notify_all();
        }
    }
}

}  // namespace norvane::platform
