/*
 * Shows the bars' volume as a stick curve on the right axis of its own pane. The constructor sets
 * up the one curve, calculate() connects the volume column to it, and updateAll() does that before
 * it emits dataChanged().
 */
#include "chart/VolumeIndicator.h"

#include "chart/PlotCurve.h"

VolumeIndicator::VolumeIndicator(QWidget *parent)
    : IndicatorPlot(parent)
{
    m_flags |= ScaleToVisible;
    m_curves.append(new PlotCurve);
    m_pens << makePen(QColor("#0094FF"), 2, Qt::SolidLine);
    PlotCurve *curve = m_curves[0];
    curve->setStyle(QwtPlotCurve::Sticks);
    curve->setPen(m_pens[0]);
    curve->attach(this);
    curve->setYAxis(QwtPlot::yRight);
    curve->setTitle(tr("Volume"));
    setDisplayName(tr("Volume"), true);
    setDisplayDigits(-1);
}

QString VolumeIndicator::name() const { return QStringLiteral("Volume"); }
QString VolumeIndicator::type() const { return QStringLiteral("b"); }
hvta::IndicatorParameters VolumeIndicator::parameters() const { return {}; }

void VolumeIndicator::calculate()
{
    // The volume column is shared with the bars, not copied.
    setLineSeries(m_curves[0], IndicatorPlot::volume(), 0, 0);
}

bool VolumeIndicator::updateAll()
{
    // Without samples nothing is recalculated and no signal goes out, yet the result is true.
    if (sampleCount() == 0)
        return true;
    calculate();
    emit dataChanged();
    return true;
}
