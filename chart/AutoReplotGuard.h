#pragma once

#include <QPointer>

class QwtPlot;

// Suspends a plot's automatic replot for a batch of changes: the previous setting comes back
// when the guard leaves its scope, followed by one refresh when asked for (which replots only
// when automatic replot is on again). Nested guards restore in reverse order, so only the
// outermost one can replot. A null plot, or one deleted meanwhile, is ignored.
class AutoReplotGuard
{
public:
    explicit AutoReplotGuard(QwtPlot *plot, bool refreshOnExit = true);
    ~AutoReplotGuard();

    AutoReplotGuard(AutoReplotGuard &&other) noexcept;
    AutoReplotGuard(const AutoReplotGuard &) = delete;
    AutoReplotGuard &operator=(const AutoReplotGuard &) = delete;
    AutoReplotGuard &operator=(AutoReplotGuard &&) = delete;

private:
    QPointer<QwtPlot> m_plot;
    bool m_wasAutoReplot;
    bool m_refresh;
};
