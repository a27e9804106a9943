/*
 * Turns a plot's automatic replot off on construction and puts the earlier setting back on
 * destruction.
 */
#include "chart/AutoReplotGuard.h"

#include <qwt_plot.h>

#include <utility>

AutoReplotGuard::AutoReplotGuard(QwtPlot *plot, bool refreshOnExit)
    : m_plot(plot), m_wasAutoReplot(plot && plot->autoReplot()), m_refresh(refreshOnExit)
{
    if (m_plot)
        m_plot->setAutoReplot(false);
}

AutoReplotGuard::AutoReplotGuard(AutoReplotGuard &&other) noexcept
    : m_plot(std::move(other.m_plot)), m_wasAutoReplot(other.m_wasAutoReplot), m_refresh(other.m_refresh)
{
    // Leaves the moved-from guard nothing to restore, so its destructor cannot end the suspension
    // early.
    other.m_plot.clear();
}

AutoReplotGuard::~AutoReplotGuard()
{
    if (!m_plot)
        return;
    m_plot->setAutoReplot(m_wasAutoReplot);
    if (m_refresh)
        m_plot->autoRefresh();
}
