#pragma once

namespace hvapi {
namespace web {

// How many price streams may be open at once; each stream holds one place until it ends.
class StreamQuota
{
public:
    explicit StreamQuota(int maximum) : m_maximum(maximum) {}

    bool tryAcquire()
    {
        if (m_open >= m_maximum)
            return false;
        ++m_open;
        return true;
    }
    void release()
    {
        if (m_open > 0)
            --m_open;
    }
    int open() const { return m_open; }
    int maximum() const { return m_maximum; }
    void setMaximum(int maximum) { m_maximum = maximum; }

private:
    int m_maximum;
    int m_open = 0;
};

} // namespace web
} // namespace hvapi
