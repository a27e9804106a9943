#pragma once

#include "chart/ColorScheme.h"
#include "marketdata/TACandles.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QSharedPointer>
#include <QVector>

class DataTipRowWidget;
class QHBoxLayout;
class QTAChartChart;
class QVBoxLayout;

namespace haverlund {
class Draggable;
}

// The small panel over a chart that lists the date, the time and the values of every pane at
// the bar under the crosshair; the user can drag it anywhere over the chart. It stays whole
// inside the chart's panes: moved in from an edge, and its rows run on in a further column
// where they would be taller than the panes.
class DataTipWidget : public QFrame
{
    Q_OBJECT

public:
    explicit DataTipWidget(QTAChartChart *chart);
    ~DataTipWidget() override;

    void setCandles(QSharedPointer<TACandles> candles) { m_candles = candles; }
    void setChart(QTAChartChart *chart);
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
    // Where the tip stays, in the chart's coordinates: the area of its panes.
    QRect chartArea() const;
    // The rows' columns, left to right (one unless the rows are taller than the panes).
    int columnCount() const { return 1 + m_moreColumns.size(); }

public slots:
    void setPointerInside(bool inside);
    void setBarIndex(int index);
    void onSamplesChanged();
    void setTextColor(QColor color);
    void updateRows();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void watchPaneArea();
    // Puts the rows into as many columns as the panes' height needs.
    void layOutColumns();
    // Moves the tip in from any edge of the chart's area it crosses.
    void keepInside();

    QSharedPointer<TACandles> m_candles;
    QTAChartChart *m_chart;
    // The chart's splitter: the tip stays over it.
    QPointer<QWidget> m_paneArea;
    QString m_naText;
    int m_visibilityMode = 0;
    int m_barIndex = 0;
    DataTipRowWidget *m_dateRow;
    DataTipRowWidget *m_timeRow;
    QVector<DataTipRowWidget *> m_valueRows;
    haverlund::Draggable *m_draggable;
    QVBoxLayout *m_rowLayout;
    QHBoxLayout *m_columnLayout;
    QVector<QVBoxLayout *> m_moreColumns;
    // The height the columns were laid out for.
    int m_columnHeight = -1;
    QColor m_textColor;
    bool m_hasBar = false;
    int m_shownBar = -1;
    // The series changed since the rows were built: the same index may now be another bar
    // (older history put in front) or the same bar with new prices.
    bool m_rowsStale = false;
};
