/*
 * Each drawing mode pairs a state machine, which decides how clicks and drags become points, with
 * a rubber band that previews them. setMode installs the pair, and the base picker then runs the
 * machine and calls back here for the adjusted points, the preview and the tracker text. The
 * stored mode steers both the point adjustment and the tracker, so it must change through setMode
 * together with the machine. The tracker also relies on the digits and point size set from
 * outside.
 */
#include "chart/interaction/PlotPicker.h"

#include "chart/BarTime.h"
#include "chart/QTAChartPlot.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/RubberBands.h"
#include "chart/interaction/PickerChannelMachine.h"
#include "chart/interaction/PickerHexagonMachine.h"
#include "chart/interaction/PickerLineMachine.h"
#include "chart/interaction/PickerPentagonMachine.h"
#include "chart/interaction/PickerPolygonMachine.h"
#include "chart/interaction/PickerSeptagonMachine.h"
#include "chart/interaction/PickerSquareMachine.h"
#include "chart/interaction/PickerTriangleMachine.h"

#include <QLocale>
#include <QWidget>
#include <QPainter>
#include <qwt_plot.h>

#include <cmath>
#include <limits>

PlotPicker::PlotPicker(int xAxis, int yAxis, QWidget *canvas)
    : QwtPlotPicker(xAxis, yAxis, canvas)
{
    init();
}

PlotPicker::PlotPicker(int xAxis, int yAxis, RubberBand rubberBand, DisplayMode trackerMode, QWidget *canvas)
    : QwtPlotPicker(xAxis, yAxis, rubberBand, trackerMode, canvas)
{
    init();
}

PlotPicker::~PlotPicker() = default;

void PlotPicker::init()
{
    // Without a state machine the picker collects no points, which agrees with the initial Idle
    // mode; picking starts after setMode installs one.
    setStateMachine(nullptr);
}

int PlotPicker::modeForToolCode(int code)
{
    // Tool codes and Mode values are separate numberings and must not be mixed: code 1 gives
    // HorizontalLineMode, which is 7, while mode 1 is PointMode.
    switch (code) {
    case 0: return Idle;
    case 1: return HorizontalLineMode;
    case 2: return VerticalLineMode;
    case 3: return PointMode;
    case 4: return RectangleMode;
    case 5: return EllipseMode;
    case 6: return PolygonMode;
    case 101: return LineMode;
    case 102: return TextMode;
    case 103: return ChannelMode;
    case 104: return FibonacciMode;
    case 105: return TriangleMode;
    case 106: return PentagonMode;
    case 107: return SquareMode;
    case 108: return HexagonMode;
    case 109: return SeptagonMode;
    default: return -1;
    }
}

void PlotPicker::setMode(int mode)
{
    m_mode = mode;
    switch (mode) {
    case Idle:
        setStateMachine(nullptr);
        setRubberBand(NoRubberBand);
        break;
    case PointMode:
    case TextMode:
        // The picker owns its state machine and deletes the former one when a new one is set, so
        // each change of mode needs a fresh object.
        setStateMachine(new QwtPickerDragPointMachine);
        setRubberBand(CrossRubberBand);
        break;
    case HorizontalLineMode:
        setStateMachine(new QwtPickerDragPointMachine);
        setRubberBand(HLineRubberBand);
        break;
    case VerticalLineMode:
        setStateMachine(new QwtPickerDragPointMachine);
        setRubberBand(VLineRubberBand);
        break;
    case RectangleMode:
        setStateMachine(new QwtPickerDragRectMachine);
        setRubberBand(RectRubberBand);
        break;
    case EllipseMode:
        setStateMachine(new QwtPickerDragRectMachine);
        setRubberBand(EllipseRubberBand);
        break;
    case PolygonMode:
        setStateMachine(new PickerPolygonMachine);
        setRubberBand(PolygonRubberBand);
        break;
    case ChannelMode:
        setStateMachine(new PickerChannelMachine);
        // The custom bands are not members of Qwt's enum, hence the cast. Their values lie above
        // UserRubberBand, which is how drawRubberBand and rubberBandMask tell them apart.
        setRubberBand(RubberBand(ChannelBand));
        break;
    case LineMode:
        setStateMachine(new PickerLineMachine);
        setRubberBand(PolygonRubberBand);
        break;
    case FibonacciMode:
        setStateMachine(new PickerLineMachine);
        setRubberBand(RubberBand(FibonacciBand));
        break;
    case TriangleMode:
        setStateMachine(new PickerTriangleMachine);
        setRubberBand(PolygonRubberBand);
        break;
    case PentagonMode:
        setStateMachine(new PickerPentagonMachine);
        setRubberBand(PolygonRubberBand);
        break;
    case SquareMode:
        setStateMachine(new PickerSquareMachine);
        setRubberBand(PolygonRubberBand);
        break;
    case HexagonMode:
        setStateMachine(new PickerHexagonMachine);
        setRubberBand(PolygonRubberBand);
        break;
    case SeptagonMode:
        setStateMachine(new PickerSeptagonMachine);
        setRubberBand(PolygonRubberBand);
        break;
    default:
        break;
    }
}

void PlotPicker::setDisplayDigits(int digits)
{
    m_displayDigits = digits;
}

void PlotPicker::setPointSize(double pointSize)
{
    m_pointSize = pointSize;
}

void PlotPicker::setDisabled(bool disabled)
{
    // A selection in progress is ended as rejected before the picker is switched, so its points
    // are dropped and not reported as selected.
    end(false);
    setEnabled(!disabled);
}

void PlotPicker::setTrackerBrush(const QBrush &brush)
{
    if (brush == m_trackerBrush)
        return;
    m_trackerBrush = brush;
    updateDisplay();
}

QDateTime PlotPicker::timeAt(double x) const
{
    const QwtPlot *p = plot();
    if (const auto *pane = qobject_cast<const QTAChartPlot *>(p)) {
        // The chart window hands the pane its bars; before that there is no time to tell.
        const QSharedPointer<TACandles> bars = pane->candles();
        if (candleCount(bars) == 0)
            return QDateTime();
        // On this kind of pane x is a bar position rather than a time, so it is turned into a bar
        // index and the time is read from that bar. A time of zero counts as none.
        const double t = candleTimeAt(bars, drawingobjects::barIndexFromPosition(x));
        if (t == 0)
            return QDateTime();
        return QDateTime::fromMSecsSinceEpoch(qint64(t));
    }
    // Other plots carry milliseconds since the epoch on x. The limit is 100 million days either
    // side of it, and the test comes before the cast because converting a NaN or an oversized
    // double to an integer is undefined.
    if (!std::isfinite(x) || std::abs(x) > 8.64e15)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(x));
}

double PlotPicker::slope(const QPointF &p, const QPointF &q) const
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Written as a negated comparison so that NaN is rejected along with zero and negative sizes.
    if (!(m_pointSize > 0) || !std::isfinite(m_pointSize))
        return nan;
    const QDateTime tp = timeAt(p.x()), tq = timeAt(q.x());
    if (!tp.isValid() || !tq.isValid())
        return nan;
    // Integer division drops the started minute: 119 seconds count as 1 and 59 seconds as 0. With
    // a point size of 0.0001, a rise from 1.2000 at 10:00 to 1.2050 at 10:30 is 50 steps in 30
    // minutes, about 1.6667.
    const qint64 minutes = tq.secsTo(tp) / 60;
    // Less than a minute apart: no slope to show.
    if (minutes == 0)
        return nan;
    return (p.y() / m_pointSize - q.y() / m_pointSize) / double(minutes);
}

QPolygon PlotPicker::adjustedPoints(const QPolygon &points) const
{
    // Just the first two points are compared: (40,60) twice gives an empty polygon, while a
    // polygon whose later corners coincide is kept. Modes not listed here pass their points
    // through unchanged.
    switch (m_mode) {
    case RectangleMode: case EllipseMode: case PolygonMode: case ChannelMode: case LineMode: case FibonacciMode:
    case TriangleMode:
        // A click without a drag draws and selects nothing.
        if (points.size() >= 2 && points.at(1) == points.at(0))
            return QPolygon();
        break;
    default:
        break;
    }
    return points;
}

void PlotPicker::drawRubberBand(QPainter *painter) const
{
    if (rubberBand() < UserRubberBand) {
        QwtPlotPicker::drawRubberBand(painter);
        return;
    }
    // The base class is bypassed for the custom bands, so the checks for an active selection and a
    // visible pen are made here.
    if (!isActive() || rubberBandPen().style() == Qt::NoPen)
        return;
    const QPolygon points = adjustedPoints(pickedPoints());
    const QVector<QPoint> pixels(points.begin(), points.end());
    if (int(rubberBand()) == ChannelBand)
        drawChannelRubberBand(painter, pixels);
    else if (int(rubberBand()) == FibonacciBand)
        drawFibonacciRubberBand(painter, pixels);
}

QRegion PlotPicker::rubberBandMask() const
{
    // The previews reach beyond the picked points (the channel's parallel line): let the
    // overlay find what they paint anywhere on the canvas.
    if (rubberBand() >= UserRubberBand && parentWidget())
        return isActive() ? QRegion(parentWidget()->rect()) : QRegion();
    return QwtPlotPicker::rubberBandMask();
}

bool PlotPicker::firstSelectedPoint(QPointF *point) const
{
    // These are the points after adjustedPoints, so in line mode the result stays empty, and no
    // slope is shown, until the second point leaves the first.
    const QPolygon points = selection();
    if (points.isEmpty())
        return false;
    *point = invTransform(points.first());
    return true;
}

QwtText PlotPicker::trackerText(const QString &text) const
{
    QwtText t(text);
    t.setBackgroundBrush(m_trackerBrush);
    return t;
}

QwtText PlotPicker::trackerTextF(const QPointF &pos) const
{
    const QLocale locale = parentWidget() ? parentWidget()->locale() : QLocale();
    switch (m_mode) {
    case LineMode: {
        QPointF first;
        if (!firstSelectedPoint(&first))
            return QwtText();
        // The order of the two points does not affect the sign: swapping them negates both the
        // price and the time difference, so a rising line is positive even when drawn from right
        // to left.
        const double m = slope(pos, first);
        if (!std::isfinite(m))
            return QwtText();
        return trackerText(QStringLiteral("<big><i>m</i></big> = ") + locale.toString(m, 'f', 4));
    }
    case HorizontalLineMode:
        return trackerText(locale.toString(pos.y(), 'f', m_displayDigits));
    case VerticalLineMode: {
        const QDateTime t = timeAt(pos.x());
        if (!t.isValid())
            return QwtText();
        return trackerText(locale.toString(t, QLocale::ShortFormat));
    }
    default:
        // An empty text leaves the tracker with nothing to show, so the other modes have no label.
        return QwtText();
    }
}
