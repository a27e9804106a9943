/*
 * Runs posted tasks one after another on a single thread. post queues under the mutex and wakes
 * the loop, which takes one task at a time. The destructor sets the stop flag, and tasks still
 * queued are then dropped.
 */
#include "platform/brokerconnect/Dispatcher.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#ifdef __linux__
#include <pthread.h>
#endif

namespace brokerconnect {

// Owned jointly by the Dispatcher and its thread, so the loop can still use it after a task has
// destroyed the Dispatcher.
struct Dispatcher::State
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    std::thread::id threadId;
};

Dispatcher::Dispatcher(const char *name) : m_state(std::make_shared<State>())
{
    std::shared_ptr<State> state = m_state;
    std::string threadName = name ? name : "fc-dispatch";
    m_thread = std::thread([state, threadName] {
#ifdef __linux__
        // Linux allows thread names of 15 characters plus the terminator and rejects longer ones.
        pthread_setname_np(pthread_self(), threadName.substr(0, 15).c_str());
#endif
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(state->mutex);
                state->wake.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
                if (state->stopping)
                    break;
                task = std::move(state->tasks.front());
                state->tasks.pop_front();
            }
            // Runs without the lock, so a task may itself call post.
            task();
        }
        // Declared outside the locked block: the tasks are destroyed after unlocking, and their
        // destructors may call post.
        std::deque<std::function<void()>> dropped;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            dropped.swap(state->tasks);
        }
    });
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->threadId = m_thread.get_id();
}

Dispatcher::~Dispatcher()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    // A thread cannot join itself.
    if (std::this_thread::get_id() == m_thread.get_id())
        m_thread.detach();
    else if (m_thread.joinable())
        m_thread.join();
}

void Dispatcher::post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->stopping)
            return;
        m_state->tasks.push_back(std::move(task));
    }
    m_state->wake.notify_one();
}

bool Dispatcher::isCurrentThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

std::thread::id Dispatcher::threadId() const { return m_thread.get_id(); }

} // namespace brokerconnect
