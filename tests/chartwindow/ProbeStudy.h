#pragma once

#include "chart/IndicatorPlot.h"
#include "chart/PlotCurve.h"

// A study that records how the chart drives it: one curve of closes, counting full and
// intra-bar updates and noting whether it was dirty when asked.
class ProbeStudy : public IndicatorPlot
{
    Q_OBJECT

public:
    explicit ProbeStudy(const QString &name = QStringLiteral("Probe"), bool overlay = false)
        : m_name(name)
    {
        // Scaled to the visible bars, as MACD is: a file keeps no fixed axis bounds of it.
        m_flags |= ScaleToVisible;
        if (overlay)
            m_flags |= Overlay;
        auto *curve = new PlotCurve(name);
        curve->setPen(QPen(Qt::blue));
        curve->setYAxis(QwtPlot::yRight);
        m_curves.append(curve);
        curve->attach(this);
        setDisplayName(QStringLiteral("%1 (1)").arg(name), false);
    }

    QString name() const override { return m_name; }
    QString type() const override { return QStringLiteral("b"); }
    bool update(bool refreshLast) override
    {
        ++intraBar;
        lastRefresh = refreshLast;
        return true;
    }
    bool updateAll() override
    {
        ++full;
        dirtyOnUpdateAll.append(isDirty());
        calculate();
        setDirty(false);
        return true;
    }
    hvta::IndicatorParameters parameters() const override { return {{QStringLiteral("period"), 1}}; }
    void calculate() override
    {
        if (sampleCount() == 0)
            return;
        setLineSeries(m_curves.first(), close(), 0, 0);
    }

    int full = 0;
    int intraBar = 0;
    bool lastRefresh = false;
    QList<bool> dirtyOnUpdateAll;

private:
    QString m_name;
};
