#include "platform/win/helpers.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace win::helpers {

namespace {

// Long enough to carry the next job's messages over, short enough not to keep idle threads.
constexpr auto kIdle = std::chrono::seconds(20);

// A thread costs far more to start than to wake: on a virtual machine its start, its stack and
// its memory arena take page faults and flushes on every processor the process runs on. A
// report process sends and takes a handful of messages a job.
class Pool
{
public:
    static Pool &instance()
    {
        // Never destroyed: idle helpers may still wait on it while the process exits.
        static Pool *pool = new Pool;
        return *pool;
    }

    void run(std::function<void()> work)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_idle > int(m_work.size())) {
                m_work.push_back(std::move(work));
                m_cv.notify_one();
                return;
            }
            ++m_alive;
        }
        std::thread([this, first = std::move(work)]() mutable {
            serve(std::move(first));
        }).detach();
    }

    Count counted()
    {
        std::lock_guard lock(m_mutex);
        return { m_alive, m_idle };
    }

private:
    void serve(std::function<void()> work)
    {
        for (;;) {
            work();
            work = nullptr;
            std::unique_lock lock(m_mutex);
            ++m_idle;
            const bool more = m_cv.wait_for(lock, kIdle, [this] { return !m_work.empty(); });
            --m_idle;
            if (!more) {
                --m_alive;
                return;
            }
            work = std::move(m_work.front());
            m_work.pop_front();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_work;
    int m_alive = 0;
    int m_idle = 0;
};

} // namespace

void Run(std::function<void()> work)
{
    Pool::instance().run(std::move(work));
}

Count Counted()
{
    return Pool::instance().counted();
}

} // namespace win::helpers
