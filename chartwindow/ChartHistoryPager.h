#pragma once

#include <QObject>

#include <functional>

class CandleStream;

// Pages older history into a chart while its view shows empty bar slots left of the first bar:
// 300 ms after the view reached the left edge (and after each page that leaves it there), never
// while a mouse button is held or a page is pending, and at most one page maximum at a time.
// Leaving the edge cancels a pending page.
class ChartHistoryPager : public QObject
{
    Q_OBJECT

public:
    static constexpr int DelayMs = 300;
    // The most bars asked for at once: zoomed far out, the empty slots can number millions.
    static constexpr int MaxPage = 5000;

    // `lowerBound` gives the view's lower bound in bars (negative: empty slots before bar 0).
    ChartHistoryPager(CandleStream *stream, std::function<double()> lowerBound, QObject *parent = nullptr);

    // As many bars as there are whole empty slots, within the room left under the bar limit and
    // the page maximum.
    static int pageSize(double lowerBound, int bars, int maxBars);

    bool isWaiting() const { return m_timerId != 0; }
    bool atBeginning() const { return m_atBeginning; }

public slots:
    // The view reached (true) or left (false) the left edge.
    void setAtBeginning(bool atBeginning);
    // A page arrived while the view is still at the edge: ask again after the delay.
    void restart();
    void fetchNow();

signals:
    // The delay ran out while a mouse button was held: the page waits for the next turn.
    void heldBack();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void stop();

    CandleStream *m_stream;
    std::function<double()> m_lowerBound;
    int m_timerId = 0;
    bool m_atBeginning = true;
};
