/*
 * Turns word of the view's left edge into delayed requests for older bars. setAtBeginning() starts
 * the timer, timerEvent() ends it, and fetchNow() checks the state again before it asks the
 * stream.
 */
#include "chartwindow/ChartHistoryPager.h"

#include "marketdata/CandleStream.h"

#include <QGuiApplication>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

ChartHistoryPager::ChartHistoryPager(CandleStream *stream, std::function<double()> lowerBound, QObject *parent)
    : QObject(parent), m_stream(stream), m_lowerBound(std::move(lowerBound))
{
}

// Bound -120.3 with 4900 of 5000 bars wants 121 but has room for 100, so 100 is asked. The minimum
// is taken in doubles, so a huge bound is cut before the conversion to int.
int ChartHistoryPager::pageSize(double lowerBound, int bars, int maxBars)
{
    const double wanted = std::ceil(std::abs(lowerBound));
    const double room = double(std::max(0, maxBars - bars));
    return int(std::min({wanted, room, double(MaxPage)}));
}

void ChartHistoryPager::stop()
{
    if (m_timerId != 0)
        killTimer(m_timerId);
    m_timerId = 0;
}

// Stopping first keeps a single timer running and counts the delay afresh.
void ChartHistoryPager::restart()
{
    stop();
    m_timerId = startTimer(DelayMs, Qt::CoarseTimer);
}

void ChartHistoryPager::setAtBeginning(bool atBeginning)
{
    m_atBeginning = atBeginning;
    if (atBeginning) {
        restart();
    } else {
        stop();
        m_stream->cancelFetchMore();
    }
}

void ChartHistoryPager::fetchNow()
{
    if (!m_atBeginning) {
        m_stream->cancelFetchMore();
        return;
    }
    // Waits another delay instead of asking twice.
    if (m_stream->isFetchingMore()) {
        restart();
        return;
    }
    const int count = pageSize(m_lowerBound(), m_stream->samples()->size(), m_stream->maxBarCount());
    if (count > 0)
        m_stream->fetchMore(count);
}

void ChartHistoryPager::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId || m_timerId == 0) {
        QObject::timerEvent(event);
        return;
    }
    // A drag past the first bar asks once the button is released.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        // The timer is left running, so the test repeats every 300 ms until the button is up.
        emit heldBack();
        return;
    }
    // Must precede fetchNow(), which may start a new timer that a later stop() would kill.
    stop();
    fetchNow();
}
