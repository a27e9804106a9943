#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <time.h>

namespace vantorel::test {

// Sets the process's local time zone (TZ) for one scope and puts the previous one back when the
// scope ends, also when a failed check returns early.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char *zone)
        : m_previous(qgetenv("TZ"))
        , m_wasSet(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_wasSet)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    QByteArray m_previous;
    bool m_wasSet;
};

} // namespace vantorel::test
