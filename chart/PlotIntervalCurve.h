#pragma once

#include <QVector>
#include <qwt_plot_intervalcurve.h>
#include <qwt_series_data.h>

// An interval curve over the bar index that draws only the samples in view.
class PlotIntervalCurve : public QwtPlotIntervalCurve
{
public:
    explicit PlotIntervalCurve(const QString &title = QString());

    void drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                    int from, int to) const override;
};

// Intervals between two lines without copying them: sample j has position j + first + shift,
// lower end lower[j + first] and upper end upper[j + first].
class BandData : public QwtSeriesData<QwtIntervalSample>
{
public:
    BandData(const QVector<double> &lower, const QVector<double> &upper, int first, int count, int shift);
    // The lower end the mean of two lines, (lowerA[j] + lowerB[j]) * 0.5, worked out where it
    // is read.
    BandData(const QVector<double> &lowerA, const QVector<double> &lowerB, const QVector<double> &upper, int first,
             int count, int shift);

    size_t size() const override;
    QwtIntervalSample sample(size_t i) const override;
    QRectF boundingRect() const override;

private:
    double lowerAt(int j) const { return m_lowerB.isEmpty() ? m_lower[j] : (m_lower[j] + m_lowerB[j]) * 0.5; }

    QVector<double> m_lower;
    QVector<double> m_lowerB; // empty: the lower end is m_lower alone
    QVector<double> m_upper;
    int m_first;
    int m_count;
    int m_shift;
};
