#pragma once

#include <qwt_plot.h>

#include <QPen>
#include <QPointer>
#include <QStringList>
#include <QVector>

class QFCReport;
class QwtPlotCurve;
class QwtPlotGrid;
class QwtSymbol;

// The base of the analysis plots of the trade-analysis window: the report whose models it
// reads, a palette, a white grid on a frameless canvas, one area curve for the curve charts,
// and the grouping and unit the window lets the user choose. calculate() rebuilds the chart
// from the models.
class ReportPlot : public QwtPlot
{
    Q_OBJECT

public:
    explicit ReportPlot(QFCReport *report, QWidget *parent = nullptr);
    ~ReportPlot() override;

    QFCReport *report() const { return m_report; }
    const QStringList &palette() const { return m_palette; }

    int grouping() const { return m_grouping; }
    void setGrouping(int grouping) { m_grouping = grouping; }
    bool groupingEnabled() const { return m_groupingEnabled; }
    void setGroupingEnabled(bool enabled) { m_groupingEnabled = enabled; }
    int valueType() const { return m_valueType; }
    void setValueType(int valueType) { m_valueType = valueType; }
    bool valueTypeEnabled() const { return m_valueTypeEnabled; }
    void setValueTypeEnabled(bool enabled) { m_valueTypeEnabled = enabled; }

    QString groupingName() const { return groupingName(m_grouping); }
    static QString groupingName(int grouping);
    QString valueTypeName() const { return valueTypeName(m_valueType); }
    static QString valueTypeName(int valueType);

    QList<QwtPlotCurve *> curves() const { return m_curves; }
    QwtPlotGrid *grid() const { return m_grid; }

public slots:
    virtual void calculate() = 0;

protected:
    // Switches automatic replots off for a batch of changes and back on at the end.
    class BatchChange
    {
    public:
        explicit BatchChange(QwtPlot *plot) : m_plot(plot), m_was(plot->autoReplot()) { plot->setAutoReplot(false); }
        ~BatchChange() { m_plot->setAutoReplot(m_was); }

    private:
        QwtPlot *m_plot;
        bool m_was;
    };

    void addAreaCurve();
    void addZeroLine(double y, const QPen &pen);
    void setCurveSamples(QVector<double> x, QVector<double> y);
    // The area curve of a chart whose points are rows (grouping 0, plain axis, no dots) or
    // periods (time axis, dots), with its title, replotted.
    void showRowsOrPeriods(const QVector<double> &x, const QVector<double> &y, const QString &title);
    // The title with the report's period ("from" - "till") on a second, smaller bold line.
    void setReportTitle(const QString &title);
    // The dot of the curve charts: an 8 x 8 ellipse in the colour.
    static QwtSymbol *dotSymbol(const QColor &color);
    // The time axis of the charts: the report's dates are local times.
    void setDateAxis();
    // Scales the bottom axis to the data, or, when all of it stands at one x, to `margin`
    // around that x (automatic scaling would stretch one point over decades).
    void fitBottomAxis(const QVector<double> &x, double margin);
    // The bottom axis of a chart of `bars` bars at 0, 1, ...: one tick per bar, so that no tick
    // falls between two bars and repeats a neighbour's label.
    void setBarAxis(int bars);
    // The width of one period of the grouping in milliseconds (a day for none).
    static double periodMs(int grouping);

private:
    QStringList m_palette;
    QPointer<QFCReport> m_report;
    QList<QwtPlotCurve *> m_curves;
    QwtPlotGrid *m_grid = nullptr;
    int m_grouping = 5;
    bool m_groupingEnabled = false;
    int m_valueType = 0;
    bool m_valueTypeEnabled = false;
};
