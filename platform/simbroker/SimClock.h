#pragma once

#include <QtGlobal>
#include <atomic>

namespace simbroker {

// Time source of the simulated broker: UTC milliseconds since 1970-01-01.
class SimClock
{
public:
    virtual ~SimClock() = default;
    virtual qint64 nowMs() const = 0;
    // True when the engine's tick thread may sleep on wall time (the real clock); a virtual
    // clock only moves when tests move it and ticks come from SimBroker::tick().
    virtual bool isRealTime() const { return false; }
};

class RealClock : public SimClock
{
public:
    qint64 nowMs() const override;
    bool isRealTime() const override { return true; }
};

// A clock that tests drive. Thread-safe.
class VirtualClock : public SimClock
{
public:
    explicit VirtualClock(qint64 startMs = 0) : m_now(startMs) {}
    qint64 nowMs() const override { return m_now.load(); }
    void setNow(qint64 ms) { m_now.store(ms); }
    void advance(qint64 ms) { m_now.fetch_add(ms); }

private:
    std::atomic<qint64> m_now;
};

// OLE automation dates (days since 1899-12-30, UTC) and epoch milliseconds.
double msToOle(qint64 ms);
qint64 oleToMs(double ole);

} // namespace simbroker
