#pragma once

#include "chart/ColorScheme.h"
#include "marketdata/TACandles.h"

#include <QColor>
#include <QFrame>
#include <QSharedPointer>
#include <QVector>

class DataTipRowWidget;
class QTAChartChart;
class QVBoxLayout;

namespace haverlund {
class Draggable;
}

// The small panel over a chart that lists the date, the time and the values of every pane at
// the bar under the crosshair; the user can drag it anywhere over the chart.
class DataTipWidget : public QFrame
{
    Q_OBJECT

public:
    explicit DataTipWidget(QTAChartChart *chart);
    ~DataTipWidget() override;

    void setCandles(QSharedPointer<TACandles> candles) { m_candles = candles; }
    void setChart(QTAChartChart *chart) { m_chart = chart; }
    void setVisibilityMode(int mode) { m_visibilityMode = mode; }
    int visibilityMode() const { return m_visibilityMode; }
    void setColorScheme(const ColorScheme &scheme);
    QColor textColor() const { return m_textColor; }

    int barIndex() const { return m_barIndex; }
    bool hasBar() const { return m_hasBar; }
    DataTipRowWidget *dateRow() const { return m_dateRow; }
    DataTipRowWidget *timeRow() const { return m_timeRow; }
    QVector<DataTipRowWidget *> valueRows() const { return m_valueRows; }
    haverlund::Draggable *draggable() const { return m_draggable; }
    // The bar the rows were last built for.
    int shownBar() const { return m_shownBar; }

public slots:
    void setPointerInside(bool inside);
    void setBarIndex(int index);
    void onSamplesChanged();
    void setTextColor(QColor color);
    void updateRows();

private:
    QSharedPointer<TACandles> m_candles;
    QTAChartChart *m_chart;
    QString m_naText;
    int m_visibilityMode = 0;
    int m_barIndex = 0;
    DataTipRowWidget *m_dateRow;
    DataTipRowWidget *m_timeRow;
    QVector<DataTipRowWidget *> m_valueRows;
    haverlund::Draggable *m_draggable;
    QVBoxLayout *m_rowLayout;
    QColor m_textColor;
    bool m_hasBar = false;
    int m_shownBar = -1;
    // The series changed since the rows were built: the same index may now be another bar
    // (older history put in front) or the same bar with new prices.
    bool m_rowsStale = false;
};
