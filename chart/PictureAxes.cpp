#include "chart/PictureAxes.h"

#include "chart/QTAChartPlot.h"
#include "chart/TimeScaleDraw.h"
#include "chart/ValueScaleEngine.h"

#include <QPainter>
#include <QPaintDevice>
#include <qwt_plot_layout.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>

PictureAxes::PictureAxes(QTAChartPlot *pane, const QPainter *painter, const QRectF &target)
    : m_pane(pane), m_autoReplot(pane->autoReplot())
{
    pane->setAutoReplot(false);
    // The picture's layout as QwtPlotRenderer makes it: in the pane's units (the device may
    // have another resolution), inside the pane's contents margins, without scroll bars.
    QRectF layoutRect = target;
    const QPaintDevice *device = painter ? painter->device() : nullptr;
    if (device && pane->logicalDpiX() > 0 && pane->logicalDpiY() > 0) {
        const double sx = double(device->logicalDpiX()) / pane->logicalDpiX();
        const double sy = double(device->logicalDpiY()) / pane->logicalDpiY();
        if (sx > 0 && sy > 0)
            layoutRect = QRectF(target.x() / sx, target.y() / sy, target.width() / sx, target.height() / sy);
    }
    const QMargins margins = pane->contentsMargins();
    layoutRect.adjust(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    pane->plotLayout()->activate(pane, layoutRect, QwtPlotLayout::IgnoreScrollbars);
    m_canvas = pane->plotLayout()->canvasRect();
    // Time labels run right of their ticks, into the price axis: none runs off the picture.
    if (auto *time = dynamic_cast<TimeScaleDraw *>(pane->axisScaleDraw(QwtPlot::xBottom))) {
        m_labelEnd = time->labelEnd();
        time->setLabelEnd(layoutRect.right());
    }

    // The chart keeps its panes' time scales in step through these signals: a picture's scale
    // is no news for the other panes.
    for (int axisId = 0; axisId < QwtPlot::axisCnt; ++axisId)
        m_blocked[axisId] = pane->axisWidget(axisId)->blockSignals(true);
    for (int axisId : {int(QwtPlot::xBottom), int(QwtPlot::xTop)})
        fit(axisId, int(m_canvas.width()));
    for (int axisId : {int(QwtPlot::yLeft), int(QwtPlot::yRight)})
        fit(axisId, int(m_canvas.height()));
}

PictureAxes::~PictureAxes()
{
    for (int i = m_saved.size() - 1; i >= 0; --i) {
        const Saved &s = m_saved.at(i);
        if (auto *engine = dynamic_cast<ValueScaleEngine *>(m_pane->axisScaleEngine(s.axisId))) {
            engine->setLabelRoom(s.roomLength, s.labelHeight, s.labelSpacing);
            engine->setChoice(s.choice);
        }
        m_pane->setAxisMaxMajor(s.axisId, s.maxMajor);
        if (!s.autoScale)
            m_pane->setAxisScaleDiv(s.axisId, s.div);
    }
    if (!m_saved.isEmpty())
        m_pane->updateAxes();
    if (auto *time = dynamic_cast<TimeScaleDraw *>(m_pane->axisScaleDraw(QwtPlot::xBottom)))
        time->setLabelEnd(m_labelEnd);
    for (int axisId = 0; axisId < QwtPlot::axisCnt; ++axisId)
        m_pane->axisWidget(axisId)->blockSignals(m_blocked[axisId]);
    m_pane->setAutoReplot(m_autoReplot);
}

void PictureAxes::fit(int axisId, int length)
{
    if (!m_pane->autoMaxMajor(axisId) || length <= 0)
        return;
    int n = m_pane->fittingMaxMajor(axisId, length);
    auto *engine = dynamic_cast<ValueScaleEngine *>(m_pane->axisScaleEngine(axisId));
    const bool vertical = axisId == QwtPlot::yLeft || axisId == QwtPlot::yRight;
    const bool roomChanges = engine && vertical && engine->roomLength() != length;
    // The screen's ticks already suit a canvas of this size.
    if (n <= 0 || (n == m_pane->axisMaxMajor(axisId) && !roomChanges))
        return;
    const Saved saved{axisId, m_pane->axisScaleDiv(axisId), m_pane->axisMaxMajor(axisId), m_pane->axisAutoScale(axisId),
                      engine ? engine->roomLength() : 0.0, engine ? engine->labelHeight() : 0.0,
                      engine ? engine->labelSpacing() : 0.0, engine ? engine->choice() : ValueScaleEngine::Choice()};
    m_saved.append(saved);
    // A short pane on the picture still gets two labels.
    if (engine && vertical)
        engine->setLabelRoom(length, m_pane->labelHeight(axisId), m_pane->labelSpacing(axisId));
    // Labels at the new ticks may be wider than those measured (a date where there was a time).
    for (int round = 0; round < 3; ++round) {
        apply(saved, n);
        const int fitting = m_pane->fittingMaxMajor(axisId, length);
        if (fitting <= 0 || fitting >= n)
            break;
        n = fitting;
    }
}

void PictureAxes::apply(const Saved &saved, int maxMajor)
{
    m_pane->setAxisMaxMajor(saved.axisId, maxMajor);
    // A scale the pane works out from its items follows the new tick count by itself; one that
    // was set keeps its range and gets new ticks within it.
    if (!saved.autoScale) {
        const QwtScaleDiv div = m_pane->axisScaleEngine(saved.axisId)
                                    ->divideScale(saved.div.lowerBound(), saved.div.upperBound(), maxMajor,
                                                  m_pane->axisMaxMinor(saved.axisId), 0.0);
        m_pane->setAxisScaleDiv(saved.axisId, div);
    }
    m_pane->updateAxes();
}
