/*
 * Draws the pivot levels of the last two daily bars, each set across the day after its bar. A new
 * daily open of the symbol marks the overlay dirty, and the dirty signal runs calculate(), which
 * takes the old lines off and builds new ones from freshly fetched bars. Until the tables are
 * loaded, updateAll() reports success without doing anything.
 */
#include "chartwindow/PivotPointIndicator.h"

#include "chart/TimeScaleDraw.h"
#include "chartwindow/ChartSession.h"
#include "chartwindow/DailyBarSource.h"
#include "chartwindow/PivotLevels.h"

#include <QDateTime>

namespace {

// The same local clock time one calendar day later (23 or 25 hours across a clock change).
double nextDay(double ms)
{
    return double(QDateTime::fromMSecsSinceEpoch(qint64(ms)).addDays(1).toMSecsSinceEpoch());
}

} // namespace

PivotPointIndicator::PivotPointIndicator(const OverlayServices &services, QTAChartChart *chart)
    : IndicatorPlot2(services, chart)
{
    // In the order of the Pen enum, which indexes this list.
    m_pens = {makePen(QColor(242, 211, 53), 2.0, Qt::SolidLine), makePen(QColor(31, 146, 191), 2.0, Qt::SolidLine),
              makePen(QColor(242, 75, 106), 2.0, Qt::SolidLine), makePen(QColor(217, 130, 54), 1.0, Qt::DashLine)};
    setDisplayName(tr("Daily Pivots"), false);
    // The tables may have been loaded before this overlay was made, so the state is read here and
    // the signal covers a later load.
    setEnabled(services.session && services.session->areTablesLoaded());
    if (services.session)
        connect(services.session, &ChartSession::tablesLoaded, this, &PivotPointIndicator::setTable);
    if (services.dailyBars)
        connect(services.dailyBars, &DailyBarSource::dailyOpenUpdated, this, &PivotPointIndicator::onDailyOpenUpdated);
    connect(this, &IndicatorPlot::dirtyChanged, this, &PivotPointIndicator::calculate, Qt::UniqueConnection);
    setAutoReplot(false);
}

QString PivotPointIndicator::name() const
{
    return QStringLiteral("PIVOTS");
}

void PivotPointIndicator::setTable()
{
    setEnabled(true);
}

void PivotPointIndicator::onDailyOpenUpdated(QString symbol)
{
    if (symbol == this->symbol())
        setDirty(true);
}

bool PivotPointIndicator::updateAll()
{
    if (!isEnabled())
        return true;
    if (isDirty()) {
        calculate();
        setDirty(false);
    }
    emit dataChanged();
    return true;
}

void PivotPointIndicator::calculate()
{
    // Without a source the list stays empty, and the old lines are removed with none put in their
    // place.
    m_dailyBars.clear();
    if (DailyBarSource *source = services().dailyBars) {
        m_dailyBars.append(source->lastDailyBar(symbol(), 0));
        m_dailyBars.append(source->lastDailyBar(symbol(), 1));
    }
    AutoReplotGuard batch = pricePaneBatch();
    ItemBatch items(this);
    removeIndicatorPlotItems();
    TimeScaleDraw *axis = timeScaleDraw();
    for (int i = 0; i < m_dailyBars.size(); ++i) {
        const TACandle bar = m_dailyBars.at(i);
        if (!PivotLevels::usable(bar))
            continue;
        const double start = nextDay(bar.timestamp);
        double end = nextDay(start);
        // The following day falls into one bar (weekly bars and longer): stretch the lines.
        if (axis) {
            const int first = axis->indexOf(start, true);
            // Both ends on one index would leave the lines no width. The newer bar's lines then
            // end a day after the next index's time; the older bar's end where the newer bar's
            // begin, so the two sets do not overlap.
            if (first == axis->indexOf(end, true))
                end = i == 0 ? nextDay(axis->timeAt(first + 1)) : nextDay(m_dailyBars.at(i - 1).timestamp);
        }
        const PivotLevels levels = PivotLevels::fromBar(bar.high, bar.low, bar.close);
        for (int level = 0; level < PivotLevels::Count; ++level) {
            // The comparisons rely on the order of the Level enum: P is 0, the supports 1 to 3,
            // the resistances 4 to 6. M1, at 7, falls through to MidPen.
            const int pen = level == PivotLevels::P                              ? PivotPen
                          : level <= PivotLevels::S3                             ? SupportPen
                          : level <= PivotLevels::R3                             ? ResistancePen
                                                                                 : MidPen;
            addSegment(start, levels.values[size_t(level)], end, levels.values[size_t(level)], m_pens.at(pen));
        }
    }
}
