#pragma once

#include "ChartHost.h"
#include "chart/CandlePlot.h"
#include "chart/interaction/Magnet.h"

#include <QApplication>
#include <QBrush>
#include <QLocale>
#include <QPen>
#include <QCursor>
#include <QImage>
#include <QStringList>
#include <QTest>
#include <qwt_plot_canvas.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace drawingtest {

// Sets the process-wide magnet and restores it however the test ends.
struct MagnetGuard {
    bool was = magnetEnabled();
    explicit MagnetGuard(bool on) { setMagnetEnabled(on); }
    ~MagnetGuard() { setMagnetEnabled(was); }
};

// Sets the default locale and restores it however the test ends.
struct LocaleGuard {
    QLocale was;
    explicit LocaleGuard(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(was); }
};

// Counts how often the pane paints its items.
class PaintProbe : public QwtPlotItem
{
public:
    mutable int paints = 0;
    void draw(QPainter *, const QwtScaleMap &, const QwtScaleMap &, const QRectF &) const override { ++paints; }
};

// An item of a drawing type made and registered as the chart window does, its points given in
// plot coordinates; "drawingOptions" only when `options` is valid.
inline QwtPlotItem *drawOn(ChartHost &host, QTAChartPlot *pane, int type, const QVector<QPointF> &points,
                           const QPen &pen, const QBrush &brush = QBrush(), const QVariant &options = QVariant())
{
    QVariantMap pts;
    for (int i = 0; i < points.size(); ++i)
        pts.insert(QStringLiteral("p%1").arg(i + 1), points[i]);
    QVariantMap o{{"drawingTool", type}, {"points", pts}, {"pen", pen}, {"brush", brush}};
    if (options.isValid())
        o.insert(QStringLiteral("drawingOptions"), options);
    return host.addDrawing(pane, o);
}

template <typename T>
T *drawAs(ChartHost &host, QTAChartPlot *pane, int type, const QVector<QPointF> &points, const QPen &pen,
          const QBrush &brush = QBrush(), const QVariant &options = QVariant())
{
    return dynamic_cast<T *>(drawOn(host, pane, type, points, pen, brush, options));
}

// Collects the warnings Qt and the chart code write while it lives; restores the previous
// handler even when a test fails.
class WarningCatcher
{
public:
    WarningCatcher() { previous() = qInstallMessageHandler(&handler); active() = this; }
    ~WarningCatcher()
    {
        qInstallMessageHandler(previous());
        active() = nullptr;
    }
    QStringList warnings;

private:
    static QtMessageHandler &previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static WarningCatcher *&active()
    {
        static WarningCatcher *c = nullptr;
        return c;
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // The offscreen platform's own notice when a window is shown is no fault of the chart.
        if (active() && type != QtDebugMsg && type != QtInfoMsg && !message.contains(QLatin1String("propagateSizeHints")))
            active()->warnings.append(message);
        if (previous())
            previous()(type, context, message);
    }
};

// A fixed view: bars [x0, x1] on the time axis, prices [y0, y1], auto-scale and scrolling to the
// newest bar off. Set until the layout settles (new axis labels can resize the canvas, which
// rescales the time axis).
inline void fixView(QTAChartPlot *pane, double x0, double x1, double y0, double y1)
{
    pane->setAutoScale(false);
    pane->setEnsureLastVisible(false);
    for (int i = 0; i < 5; ++i) {
        pane->setAxisScale(QwtPlot::xBottom, x0, x1);
        pane->setAxisScale(QwtPlot::yRight, y0, y1);
        pane->replot();
        QApplication::processEvents();
        const QwtScaleDiv x = pane->axisScaleDiv(QwtPlot::xBottom), y = pane->axisScaleDiv(QwtPlot::yRight);
        if (x.lowerBound() == x0 && x.upperBound() == x1 && y.lowerBound() == y0 && y.upperBound() == y1)
            return;
    }
}

// A new host with 200 random-walk bars whose price pane shows bars x0 to x1 and prices 1.0 to 1.2:
// the pane most drawing tests work on.
inline CandlePlot *walkPane(std::unique_ptr<ChartHost> &host, double x0 = 100, double x1 = 200)
{
    host.reset(new ChartHost);
    host->setBars(ChartHost::randomWalk(200));
    CandlePlot *pane = host->pricePane();
    fixView(pane, x0, x1, 1.0, 1.2);
    return pane;
}

// Canvas pixel of a plot point.
inline QPoint canvasPoint(const QTAChartPlot *pane, double x, double y)
{
    const QwtScaleMap xm = pane->canvasMap(QwtPlot::xBottom);
    const QwtScaleMap ym = pane->canvasMap(QwtPlot::yRight);
    return QPoint(qRound(xm.transform(x)), qRound(ym.transform(y)));
}

inline QPointF canvasPointF(const QTAChartPlot *pane, double x, double y)
{
    return QPointF(pane->transform(QwtPlot::xBottom, x), pane->transform(QwtPlot::yRight, y));
}

inline QPointF plotPoint(const QTAChartPlot *pane, const QPointF &canvasPixel)
{
    return QPointF(pane->canvasMap(QwtPlot::xBottom).invTransform(canvasPixel.x()),
                   pane->canvasMap(QwtPlot::yRight).invTransform(canvasPixel.y()));
}

// The canvas as an image (no widget decoration), for pixel checks at canvas coordinates.
inline QImage renderCanvas(QTAChartPlot *pane)
{
    pane->replot();
    QApplication::processEvents();
    return pane->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether a pixel of the colour lies within `radius` pixels of `at`.
inline bool hasColorNear(const QImage &image, const QPoint &at, const QColor &color, int radius = 1)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (image.rect().contains(p) && QColor(image.pixel(p)).rgb() == color.rgb())
                return true;
        }
    return false;
}

inline int countColor(const QImage &image, const QRect &area, const QColor &color)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (QColor(image.pixel(x, y)).rgb() == color.rgb())
                ++n;
    return n;
}

// The most pixels of a colour in one of the three columns round x.
inline int columnPixels(const QImage &image, int x, const QColor &color)
{
    int best = 0;
    for (int dx = -1; dx <= 1; ++dx)
        best = std::max(best, countColor(image, QRect(x + dx, 0, 1, image.height()), color));
    return best;
}

// Mouse presses, releases and double clicks sent straight to a widget, as a user's would arrive.
inline void mouse(QWidget *canvas, QEvent::Type type, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons(Qt::NoButton) : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, canvas->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(canvas, &event);
}

inline void press(QWidget *w, const QPoint &p, Qt::MouseButton b = Qt::LeftButton,
                  Qt::KeyboardModifiers m = Qt::NoModifier)
{
    mouse(w, QEvent::MouseButtonPress, p, b, m);
}
inline void release(QWidget *w, const QPoint &p, Qt::MouseButton b = Qt::LeftButton,
                    Qt::KeyboardModifiers m = Qt::NoModifier)
{
    mouse(w, QEvent::MouseButtonRelease, p, b, m);
}
// A move; `held` is the button held down during it (NoButton for a plain hover).
inline void moveTo(QWidget *w, const QPoint &p, Qt::MouseButton held = Qt::NoButton)
{
    QMouseEvent event(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::MouseButtons(held), Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}
inline void click(QWidget *w, const QPoint &p, Qt::MouseButton b = Qt::LeftButton,
                  Qt::KeyboardModifiers m = Qt::NoModifier)
{
    press(w, p, b, m);
    release(w, p, b, m);
}
// Press, a few moves with the button held, release.
inline void drag(QWidget *w, const QPoint &from, const QPoint &to, Qt::MouseButton b = Qt::LeftButton)
{
    press(w, from, b);
    for (int i = 1; i <= 4; ++i)
        moveTo(w, from + (to - from) * i / 4, b);
    release(w, to, b);
}
inline void key(QWidget *w, int k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString &text = QString())
{
    QKeyEvent event(QEvent::KeyPress, k, m, text);
    QApplication::sendEvent(w, &event);
    QKeyEvent up(QEvent::KeyRelease, k, m, text);
    QApplication::sendEvent(w, &up);
}
// A wheel turn; true when something took the event (it stays accepted).
inline bool wheel(QWidget *w, const QPoint &p, int delta, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QWheelEvent event(QPointF(p), QPointF(w->mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton, m,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
    return event.isAccepted();
}

inline void doubleClick(QWidget *w, const QPoint &p)
{
    press(w, p);
    release(w, p);
    mouse(w, QEvent::MouseButtonDblClick, p);
    release(w, p);
}

// Plays input on a pane's canvas, positions in plot coordinates (x = bar, y = price):
// "p x,y" press, "r x,y" release, "m x,y" move with the left button held, "h x,y" hover,
// "c x,y" click, "d x,y" double click, "R x,y" right click, "M x,y" middle-button press,
// "N x,y" middle-button release, "k x,y" Return with the cursor there, "s" Space.
inline void play(QTAChartPlot *pane, const QString &script)
{
    QWidget *canvas = pane->canvas();
    const QStringList steps = script.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < steps.size(); ++i) {
        const QString step = steps.at(i);
        const QChar kind = step.at(0);
        QPoint at;
        if (kind != QLatin1Char('s')) {
            const QStringList xy = steps.at(++i).split(QLatin1Char(','));
            at = canvasPoint(pane, xy.value(0).toDouble(), xy.value(1).toDouble());
        }
        switch (kind.toLatin1()) {
        case 'p': press(canvas, at); break;
        case 'r': release(canvas, at); break;
        case 'm': moveTo(canvas, at, Qt::LeftButton); break;
        case 'h': moveTo(canvas, at); break;
        case 'c': moveTo(canvas, at); click(canvas, at); break;
        case 'd': moveTo(canvas, at); doubleClick(canvas, at); break;
        case 'R': moveTo(canvas, at); click(canvas, at, Qt::RightButton); break;
        case 'M': press(canvas, at, Qt::MiddleButton); break;
        case 'N': release(canvas, at, Qt::MiddleButton); break;
        case 'k':
            QCursor::setPos(canvas->mapToGlobal(at));
            moveTo(canvas, at);
            key(canvas, Qt::Key_Return);
            break;
        case 's': key(canvas, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")); break;
        default: break;
        }
    }
    QApplication::processEvents();
}

} // namespace drawingtest
