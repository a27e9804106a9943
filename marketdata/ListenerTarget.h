#pragma once

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

namespace haverlund::brokerconnect {

// The receiver of an SDK listener. The SDK may call the listener on its threads at any time,
// also while (or after) the receiver is destroyed on the GUI thread, so the pointer is read
// and cleared under a lock: the receiver's destructor calls clear(), after which no new event
// is posted; events posted before are dropped by Qt when the receiver goes.
template <typename Target>
class ListenerTarget
{
public:
    explicit ListenerTarget(Target *target = nullptr) : m_target(target) {}

    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_target = nullptr;
    }

    // Runs `post(target)` while the receiver exists; returns false when it is gone.
    template <typename Post>
    bool post(Post post)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_target)
            return false;
        post(m_target);
        return true;
    }

    // Queues `call(target)` into the receiver's thread while the receiver exists; Qt drops it
    // if the receiver goes before it runs.
    template <typename Call>
    bool queue(Call call)
    {
        return post([&](Target *target) {
            QMetaObject::invokeMethod(target, [target, call] { call(target); }, Qt::QueuedConnection);
        });
    }

private:
    QMutex m_mutex;
    Target *m_target = nullptr;
};

} // namespace haverlund::brokerconnect
