#pragma once

#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QVariantMap>
#include <QVector>

class QwtPlot;
class QwtPlotPicker;

// The last selection of any drawing picker of one chart, in plot coordinates with the magnet
// applied, and the pane it was made on. One per chart window, connected to every pane's picker.
class ChartSelection : public QObject
{
    Q_OBJECT
public:
    explicit ChartSelection(QObject *parent = nullptr);
    ~ChartSelection() override;

    void connectPicker(QwtPlotPicker *picker);
    QVector<QPointF> points() const { return m_points; }
    // "p1", "p2", ... in picking order.
    QVariantMap pointsMap() const;
    // The pane of the last selection; null once it is gone.
    QwtPlot *plot() const;

public slots:
    void saveSelection(const QPointF &pos);
    void saveSelection(const QRectF &rect);
    void saveSelection(const QVector<QPointF> &points);

signals:
    void selectionMade();

private:
    void store(const QVector<QPointF> &points);

    QVector<QPointF> m_points;
    QPointer<QwtPlot> m_plot;
};
