#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace norvane::test {

// What std::latch does, on a mutex and a condition variable: GCC 12's
// std::latch waits on platforms without a futex (mingw-w64) can miss their
// wake-up and hang.
class Countdown {
public:
    explicit Countdown(std::size_t count) : m_count(count) {}

    void count_down()
    {
        std::lock_guard lock(m_mutex);
        if (m_count > 0 && --m_count == 0) m_zero.notify_all();
    }

    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_zero.wait(lock, [this] { return m_count == 0; });
    }

    void arrive_and_wait()
    {
        count_down();
        wait();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_zero;
    std::size_t m_count;
};

}  // namespace norvane::test
