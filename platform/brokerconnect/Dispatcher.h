#pragma once

// One thread that runs posted tasks in order: the SDK's callback thread. Every listener
// callback of a session comes from its dispatcher, never from the thread that called the
// SDK. The dispatcher may be destroyed from one of its own tasks (the last reference of its
// owner dropped inside a callback): the thread then finishes that task and ends by itself.

#include <functional>
#include <memory>
#include <thread>

namespace brokerconnect {

class Dispatcher
{
public:
    explicit Dispatcher(const char *name);
    ~Dispatcher();

    Dispatcher(const Dispatcher &) = delete;
    Dispatcher &operator=(const Dispatcher &) = delete;

    // Runs the task on the dispatcher thread after every task posted before it. Tasks posted
    // after the dispatcher stopped are dropped (destroyed without running).
    void post(std::function<void()> task);
    bool isCurrentThread() const;
    std::thread::id threadId() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace brokerconnect
