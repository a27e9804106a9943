/*
 * Lets a study script read the bars of its pane and draw on it. Bar reads go through valueBack()
 * or column(), which find the value in the study's sample columns. Each add call gets a factory
 * for the study, turns any script x into a pane position with toPane(), and hands the new item to
 * place(), which files it under its id and registers it with the study. Without a study, bar reads
 * give zeros or empty columns and the add calls do nothing, so setStudy() comes first.
 */
#include "scripting/ScriptPlotObject.h"

#include "chart/CandleColumns.h"
#include "chart/IndicatorPlot.h"
#include "chart/drawings/DrawingFactory.h"
#include "scripting/ScriptArrays.h"

#include <QJSEngine>
#include <qwt_plot_curve.h>
#include <qwt_plot_item.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_symbol.h>

#include <cmath>

namespace {

enum Column { Open, High, Low, Close, Volume, OpenInterest, Time };

// A number outside the enum falls to the default and gives the times, so a new column needs its
// own case here.
const QVector<double> &columnOf(const TACandles &bars, int column)
{
    switch (column) {
    case Open: return candleOpens(bars);
    case High: return candleHighs(bars);
    case Low: return candleLows(bars);
    case Close: return candleCloses(bars);
    case Volume: return candleVolumes(bars);
    case OpenInterest: return candleOpenInterests(bars);
    default: return candleTimes(bars);
    }
}

} // namespace

ScriptPlotObject::ScriptPlotObject(QObject *parent)
    : QObject(parent)
{
}

ScriptPlotObject::~ScriptPlotObject() = default;

void ScriptPlotObject::setStudy(IndicatorPlot *study)
{
    // Held in a QPointer, which turns null when the study is deleted; count() then gives 0, and
    // the bar reads stop there.
    m_study = study;
}

QwtPlotItem *ScriptPlotObject::drawing(const QString &id) const
{
    return m_drawings.value(id).data();
}

int ScriptPlotObject::count() const
{
    return m_study ? m_study->sampleCount() : 0;
}

// Columns run oldest first: with 100 bars, i = 0 reads index 99 and i = 99 reads index 0. The
// range test also covers a missing study, since c is then 0 and no i passes.
double ScriptPlotObject::valueBack(int column, int i) const
{
    const int c = count();
    if (i < 0 || i >= c)
        return 0.0;
    return columnOf(*m_study->samples(), column).at(c - 1 - i);
}

QJSValue ScriptPlotObject::column(int column) const
{
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        return QJSValue();
    // The samples are touched only when count() is above 0, which also proves there is a study.
    return ScriptArrays::fromDoubles(engine, count() ? columnOf(*m_study->samples(), column) : QVector<double>());
}

void ScriptPlotObject::replot()
{
    if (m_study)
        m_study->replot();
}

void ScriptPlotObject::removeDrawing(QString id)
{
    const auto it = m_drawings.find(id);
    if (it == m_drawings.end())
        return;
    // This copy keeps the item alive once the map entry is gone, so detach() still has an object
    // to work on.
    const QSharedPointer<QwtPlotItem> item = it.value();
    m_drawings.erase(it);
    if (m_study)
        m_study->removeIndicatorPlotItem(item);
    item->detach();
}

void ScriptPlotObject::removeAllDrawings()
{
    // The ids are copied first because removeDrawing() erases from the map.
    const QStringList ids = m_drawings.keys();
    for (const QString &id : ids)
        removeDrawing(id);
}

QVariantMap ScriptPlotObject::bar(int index) const
{
    // The arguments follow the constructor's order, not names. An index outside the bars makes a
    // candle from seven zeros, not an error.
    const TACandle b(valueBack(Open, index), valueBack(High, index), valueBack(Low, index), valueBack(Close, index),
                     valueBack(Volume, index), valueBack(OpenInterest, index), valueBack(Time, index));
    return {{QStringLiteral("open"), b.open},
            {QStringLiteral("high"), b.high},
            {QStringLiteral("low"), b.low},
            {QStringLiteral("close"), b.close},
            {QStringLiteral("volume"), b.volume},
            {QStringLiteral("openInterest"), b.openInterest},
            {QStringLiteral("timestamp"), b.timestamp}};
}

QJSValue ScriptPlotObject::open() const { return column(Open); }
QJSValue ScriptPlotObject::high() const { return column(High); }
QJSValue ScriptPlotObject::low() const { return column(Low); }
QJSValue ScriptPlotObject::close() const { return column(Close); }
QJSValue ScriptPlotObject::volume() const { return column(Volume); }
QJSValue ScriptPlotObject::openInterest() const { return column(OpenInterest); }
QJSValue ScriptPlotObject::timestamp() const { return column(Time); }
// With an argument the script gets one number instead of the column: close(3) on 100 bars reads
// index 96.
double ScriptPlotObject::open(int i) const { return valueBack(Open, i); }
double ScriptPlotObject::high(int i) const { return valueBack(High, i); }
double ScriptPlotObject::low(int i) const { return valueBack(Low, i); }
double ScriptPlotObject::close(int i) const { return valueBack(Close, i); }
double ScriptPlotObject::volume(int i) const { return valueBack(Volume, i); }
double ScriptPlotObject::openInterest(int i) const { return valueBack(OpenInterest, i); }
double ScriptPlotObject::timestamp(int i) const { return valueBack(Time, i); }

// Counts from 1, unlike bar(): with 100 bars, 1 gives 99 and 100 gives 0. Nothing is clamped, so 0
// gives 100, one past the last bar.
int ScriptPlotObject::toArrayIndex(int x) const
{
    return count() - x;
}

// The subtraction is its own inverse: with 100 bars, array index 97 gives 3, and 3 gives 97 again.
int ScriptPlotObject::toBarIndex(int x) const
{
    return count() - x;
}

double ScriptPlotObject::barVisibleFirst() const
{
    const int c = count();
    if (!m_study)
        return c - 1;
    const double lower = m_study->axisScaleDiv(QwtPlot::xBottom).lowerBound();
    // With 100 bars and a lower bound of 79.6, 99 - 79.6 = 19.4 gives 19 bars back. A bound
    // outside the bars falls back to the oldest bar, 99.
    return lower >= 0 && lower < c ? std::trunc(c - 1 - lower) : c - 1;
}

double ScriptPlotObject::barVisibleLast() const
{
    const int c = count();
    if (!m_study)
        return 0;
    const double upper = m_study->axisScaleDiv(QwtPlot::xBottom).upperBound();
    // An upper bound of 95.5 on 100 bars gives 3; one outside the bars falls back to the newest
    // bar, 0.
    return upper >= 0 && upper < c ? std::trunc(c - 1 - upper) : 0;
}

double ScriptPlotObject::barsVisible() const
{
    return barVisibleLast() - barVisibleFirst();
}

QPointF ScriptPlotObject::newPoint(double x, double y) const
{
    return QPointF(x, y);
}

QLineF ScriptPlotObject::newLine(double x1, double y1, double x2, double y2) const
{
    return QLineF(x1, y1, x2, y2);
}

QRectF ScriptPlotObject::newRect(double x, double y, double width, double height) const
{
    return QRectF(x, y, width, height);
}

QSizeF ScriptPlotObject::newSize(double w, double h) const
{
    return QSizeF(w, h);
}

QPen ScriptPlotObject::newPen(int width, int style, QString color) const
{
    return QPen(QBrush(QColor(color), Qt::SolidPattern), width, Qt::PenStyle(style), Qt::SquareCap, Qt::BevelJoin);
}

QBrush ScriptPlotObject::newBrush(QString color, int style) const
{
    return QBrush(QColor(color), Qt::BrushStyle(style));
}

QFont ScriptPlotObject::newFont(QString family, int pointSize, int weight, bool italic) const
{
    return QFont(family, pointSize, weight, italic);
}

QFont ScriptPlotObject::newFont(QString family, int pointSize, int weight) const
{
    return newFont(family, pointSize, weight, false);
}

QFont ScriptPlotObject::newFont(QString family, int pointSize) const
{
    return newFont(family, pointSize, -1, false);
}

QFont ScriptPlotObject::newFont(QString family) const
{
    // Qt reads -1 as its default size and normal weight.
    return newFont(family, -1, -1, false);
}

// With 100 bars, 1 and 1.9 both give 99, and -2 gives 102, to the right of the last bar. The count
// is the one at the time of the call, so a drawing's position is not worked out again here when
// bars are added.
double ScriptPlotObject::toPane(double x) const
{
    return count() - std::trunc(x);
}

QPointF ScriptPlotObject::toPane(const QPointF &p) const
{
    return QPointF(toPane(p.x()), p.y());
}

DrawingFactory *ScriptPlotObject::factory()
{
    if (!m_study)
        return nullptr;
    DrawingFactory *f = DrawingFactory::of(m_study);
    return f ? f : new DrawingFactory(m_study);
}

// Takes ownership of item, which nothing else may own. m_study is not tested because callers
// arrive only with a factory, and factory() gives none without a study. A null item leaves the
// drawing already under the id in place.
void ScriptPlotObject::place(const QString &id, QwtPlotItem *item)
{
    if (!item)
        return;
    // insert() alone would replace the map entry but leave the old item registered with the study.
    removeDrawing(id);
    // Shared with the pane's chart: an overlay study's drawings show on the price pane.
    const QSharedPointer<QwtPlotItem> shared(item);
    m_drawings.insert(id, shared);
    m_study->addIndicatorPlotItem(shared);
}

void ScriptPlotObject::addHLine(double y1, QPen newPen, QString id)
{
    if (DrawingFactory *f = factory())
        place(id, f->createHLineMarker(y1, newPen, QString()));
}

void ScriptPlotObject::addVLine(double x1, QPen newPen, QString id)
{
    if (DrawingFactory *f = factory())
        place(id, f->createVLineMarker(toPane(x1), newPen, QString(), 0));
}

void ScriptPlotObject::addLine(QLineF newLine, QPen newPen, QString id)
{
    if (DrawingFactory *f = factory())
        place(id, f->createTrend(toPane(newLine.p1()), toPane(newLine.p2()), newPen));
}

void ScriptPlotObject::addRect(QRectF newRect, QPen newPen, QBrush newBrush, QString id)
{
    // The corners are converted one by one because pane positions run against script x: with 100
    // bars, x = 10 and width 5 give corners at 90 and 85.
    if (DrawingFactory *f = factory())
        place(id, f->createRectangle(QRectF(toPane(newRect.topLeft()), toPane(newRect.bottomRight())), newPen, newBrush));
}

void ScriptPlotObject::addEllipse(QRectF newRect, QPen newPen, QBrush newBrush, QString id)
{
    if (DrawingFactory *f = factory())
        place(id, f->createEllipse(QRectF(toPane(newRect.topLeft()), toPane(newRect.bottomRight())), newPen, newBrush));
}

void ScriptPlotObject::addSymbol(QPointF p1, QSizeF newSize, int style, QBrush newBrush, QPen newPen, QString id)
{
    if (DrawingFactory *f = factory()) {
        auto *symbol = new QwtSymbol(QwtSymbol::Style(style), newBrush, newPen, newSize.toSize());
        place(id, f->createSymbolMarker(toPane(p1), symbol, 0));
    }
}

void ScriptPlotObject::addText(QPointF p1, QString text, QFont newFont, QPen newPen, QBrush newBrush, QString id)
{
    if (DrawingFactory *f = factory())
        place(id, f->createTextMarker(toPane(p1), text, newFont, newPen, newBrush, 0));
}

void ScriptPlotObject::addLabel(QPointF p1, QString text, QFont newFont, QPen newPen, QBrush newBrush, QString id)
{
    if (DrawingFactory *f = factory())
        place(id, f->createTextLabel(toPane(p1), text, newFont, newPen, newBrush, false));
}
