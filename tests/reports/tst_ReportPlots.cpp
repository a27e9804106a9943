// The seven analysis plots on a small statement (data/small-statement.xml): their samples,
// groupings, units and titles.

#include "common/TestMain.h"
#include "ReportTestUtil.h"

#include "reports/AccountActivityModel.h"
#include "reports/AccountActivityPlot.h"
#include "reports/BalanceChangePlot.h"
#include "reports/BarChartDateScaleDraw.h"
#include "reports/BarChartScaleDraw.h"
#include "reports/ClosedTradeModel.h"
#include "reports/CumulativeProfitPlot.h"
#include "reports/DurationProfitPlot.h"
#include "reports/ReportItemDelegate.h"
#include "reports/ReportSeries.h"
#include "reports/SymbolPopularityPlot.h"
#include "reports/TradesClosedPlot.h"
#include "reports/WinnersLosersPlot.h"

#include <qwt_date.h>
#include <qwt_plot_barchart.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_multi_barchart.h>

#include <QTest>
#include <cmath>

namespace {

using Points = QVector<QPointF>;

// Local time is used because the expected keys are local midnights or local trade times; in UTC
// the keys would shift by the machine's offset. The result is milliseconds since the epoch held as
// a double, the unit of a Qwt date axis.
double at(int day, int hour = 0)
{
    return double(QDateTime(QDate(2025, 3, day), QTime(hour, 0), Qt::LocalTime).toMSecsSinceEpoch());
}

// Key of the week that holds the given March day. Letting Qwt do the rounding keeps a fixed first
// weekday out of the expected values; starting from noon keeps the date clear of a day boundary.
double week(int day)
{
    return double(QwtDate::floor(QDateTime(QDate(2025, 3, day), QTime(12, 0), Qt::LocalTime), QwtDate::Week)
                      .toMSecsSinceEpoch());
}

// Works for curves and bar charts alike, since both store QPointF samples and offer dataSize() and
// sample().
template <typename Series>
Points points(const Series *series)
{
    Points out;
    for (size_t i = 0; i < series->dataSize(); ++i)
        out.append(series->sample(int(i)));
    return out;
}

// Looks at the first curve only. The plot must own at least one, because first() needs a non-empty
// list.
Points curvePoints(ReportPlot &plot)
{
    return points(plot.curves().first());
}

Points barPoints(QwtPlotBarChart *bars)
{
    return points(bars);
}

// Keeps just the bar heights of each group, in their stored order, and drops the group's position
// on the axis.
QVector<QVector<double>> setValues(QwtPlotMultiBarChart *chart)
{
    QVector<QVector<double>> out;
    for (size_t i = 0; i < chart->dataSize(); ++i)
        out.append(chart->sample(int(i)).set);
    return out;
}

bool close(const Points &actual, const Points &expected)
{
    if (actual.size() != expected.size())
        return false;
    for (int i = 0; i < actual.size(); ++i)
        if (std::fabs(actual[i].x() - expected[i].x()) > 1e-6 || std::fabs(actual[i].y() - expected[i].y()) > 1e-6)
            return false;
    return true;
}

// Fixed notation prints millisecond keys in full, where the default format would shorten them to
// an exponent and hide which day differs.
QString describe(const Points &p)
{
    QStringList parts;
    for (const QPointF &q : p)
        parts.append(QStringLiteral("(%1, %2)").arg(q.x(), 0, 'f', 4).arg(q.y(), 0, 'f', 6));
    return parts.join(QLatin1Char(' '));
}

// A macro rather than a function, so that QVERIFY2 reports the line of the calling test and
// returns from that test. The arguments appear twice in the expansion and must have no side
// effects; a braced list needs its own parentheses because of its commas.
#define COMPARE_POINTS(actual, expected)                                                                   \
    QVERIFY2(close(actual, expected),                                                                     \
             qPrintable(QStringLiteral("got %1, expected %2").arg(describe(actual), describe(expected))))

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". Most tests share one loaded statement; those that need other data build their own
// report.
class tst_ReportPlots : public QObject
{
    Q_OBJECT

private:
    // Loaded once and then shared, so a test that loads another statement into it would change the
    // results of the tests that follow.
    QFCReport m_report;

private slots:
    // Runs before all tests; when the load fails here, Qt Test skips the rest instead of reporting
    // a failure for every plot.
    void initTestCase()
    {
        QVERIFY(reporttest::load(m_report, QStringLiteral("small-statement.xml")));
    }

    // Grouping codes: 0 is by trade, 4 by day, 5 by week and 6 by month. The x value is a row
    // number when grouping by trade and a time key otherwise. Row 3 is no detail row, hence the
    // gap between 2 and 4.
    void accountActivity_data()
    {
        QTest::addColumn<int>("grouping");
        QTest::addColumn<Points>("expected");
        // Detail rows only, at their row numbers.
        QTest::newRow("trade") << 0
                               << Points{{0, 10000}, {1, 10100}, {2, 10050}, {4, 10075.5}, {5, 10073.5}};
        // The last balance of each day, the first period showing the opening balance.
        QTest::newRow("day") << 4 << Points{{at(3), 10000}, {at(5), 10050}, {at(11), 10073.5}};
        // Days 3 and 5 fall in one week. As the first period it shows the opening 10000, not the
        // 10050 reached by its end.
        QTest::newRow("week") << 5 << Points{{week(3), 10000}, {week(11), 10073.5}};
    }

    // The grouping is set before calculate(), which builds the samples that are then read back.
    void accountActivity()
    {
        QFETCH(int, grouping);
        QFETCH(Points, expected);
        AccountActivityPlot plot(&m_report);
        QVERIFY(plot.groupingEnabled());
        QVERIFY(!plot.valueTypeEnabled());
        plot.setGrouping(grouping);
        plot.calculate();
        COMPARE_POINTS(curvePoints(plot), expected);
        // Dots mark the periods; the rows stand bare.
        QCOMPARE(plot.curves().first()->symbol() != nullptr, grouping != 0);
    }

    // Running sum of the results: 100, then 100 - 50 = 50, then 50 + 25.5 = 75.5. Counting the
    // commission of 2 would add a point at 73.5.
    void cumulativeProfit_data()
    {
        QTest::addColumn<int>("grouping");
        QTest::addColumn<Points>("expected");
        // Trade results only (type 3): the commission of row 5 does not count.
        QTest::newRow("trade") << 0 << Points{{1, 100}, {2, 50}, {4, 75.5}};
        QTest::newRow("day") << 4 << Points{{at(3), 100}, {at(5), 50}, {at(11), 75.5}};
    }

    void cumulativeProfit()
    {
        QFETCH(int, grouping);
        QFETCH(Points, expected);
        CumulativeProfitPlot plot(&m_report);
        plot.setGrouping(grouping);
        plot.calculate();
        COMPARE_POINTS(curvePoints(plot), expected);
    }

    // Unlike the two balance curves, this plot places single trades at their time and not at their
    // row number.
    void balanceChange_data()
    {
        QTest::addColumn<int>("grouping");
        QTest::addColumn<Points>("expected");
        QTest::newRow("trade") << 0 << Points{{at(3, 12), 100}, {at(5, 10), -50}, {at(11, 15), 25.5}};
        // The week of day 3 nets 100 - 50 = 50. The second week stays at 25.5, so the commission
        // is not part of the change.
        QTest::newRow("week") << 5 << Points{{week(3), 50}, {week(11), 25.5}};
    }

    void balanceChange()
    {
        QFETCH(int, grouping);
        QFETCH(Points, expected);
        BalanceChangePlot plot(&m_report);
        plot.setGrouping(grouping);
        plot.calculate();
        COMPARE_POINTS(barPoints(plot.barChart()), expected);
        // The values must appear as bars alone, with no curve left on the plot.
        QVERIFY(plot.curves().isEmpty());
    }

    // Each group satisfies total = sales + purchases, for example 3 = 1 + 2, and the totals add up
    // to the six closed trades of the statement.
    void symbolPopularity()
    {
        SymbolPopularityPlot plot(&m_report);
        QVERIFY(!plot.groupingEnabled());
        plot.calculate();
        // Total, sales (a quantity of 0 counts as a sale), purchases; symbols in text order.
        QCOMPARE(setValues(plot.multiBarChart()),
                 (QVector<QVector<double>>{{1, 0, 1}, {3, 1, 2}, {1, 1, 0}, {1, 1, 0}}));
        // Bars stand at 0, 1, 2 and so on; the scale draw turns such an index into the symbol's
        // name.
        const QwtScaleDraw *scale = plot.axisScaleDraw(QwtPlot::xBottom);
        QCOMPARE(scale->label(0).text(), QStringLiteral("AUD/USD"));
        QCOMPARE(scale->label(3).text(), QStringLiteral("USD/JPY"));
        QCOMPARE(plot.title().text(), QStringLiteral("Symbol Popularity<br><b><small>2025-03-01 00:00:00 - 2025-03-31 23:59:59"));
        // One tick per bar: none between two that would repeat a name.
        QCOMPARE(plot.axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick),
                 (QList<double>{0, 1, 2, 3}));
    }

    // With only two bars a wide axis has room for ticks between them, and a label rounds to the
    // nearest bar, so a tick at 0.5 would show a name twice.
    void twoSymbolsTwoLabels()
    {
        QFCReport report;
        // Column descriptions and rows are handed straight to the model, in place of a statement
        // file. The plot reads the symbol, the quantity and the grouping type.
        const QList<StringCell> head = {StringCell{{"name", "symbol"}}, StringCell{{"name", "quantity"}, {"type", "INTEGER"}},
                                        StringCell{{"name", "grouping_type"}, {"type", "INTEGER"}}};
        QList<VariantCell> rows;
        // EUR/USD comes twice on purpose: three trades must still give two bars.
        for (const char *symbol : {"EUR/USD", "USD/JPY", "EUR/USD"})
            rows.append(VariantCell{{"symbol", QString::fromLatin1(symbol)}, {"quantity", 1000}, {"grouping_type", 2}});
        report.closedTradeModel()->downloadFinished(QStringLiteral("closed_trades"), rows, head);
        SymbolPopularityPlot plot(&report);
        // A fixed size makes the tick layout independent of the default widget size.
        plot.resize(600, 400);
        plot.calculate();
        const QList<double> ticks = plot.axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick);
        QCOMPARE(ticks, (QList<double>{0, 1}));
        QStringList labels;
        for (double t : ticks)
            labels.append(plot.axisScaleDraw(QwtPlot::xBottom)->label(t).text());
        QCOMPARE(labels, (QStringList{"EUR/USD", "USD/JPY"}));
    }

    // x is the holding time in hours, y the result in the chosen unit. Points keep the order of
    // the trades and are not sorted by duration.
    void durationProfit_data()
    {
        QTest::addColumn<int>("valueType");
        QTest::addColumn<Points>("expected");
        QTest::addColumn<QString>("unit");
        QTest::newRow("money") << 0 << Points{{2, 100}, {24, -50}, {0.5, 25.5}, {8, -0.4}, {1, -0.6}, {1, 0}}
                               << QString(QChar(0x00A4));
        // Of the balance before the trade; trades without an activity row are left out.
        QTest::newRow("percent") << 1 << Points{{2, 1.0}, {24, -50.0 / 10100 * 100}, {0.5, 25.5 / 10050 * 100}}
                                 << "%";
        // 5 decimals: 10,000 per unit; 3: 100; 6: 1; 4: 10,000; 2: 100. A sale counts the other way.
        QTest::newRow("pips") << 2 << Points{{2, 10}, {24, -10}, {0.5, 5}, {8, -0.01}, {1, -1}, {1, 0}} << "Pips";
        // A code without a name still yields one point per trade at its duration, but with a
        // profit of 0 and an empty unit in the axis title.
        QTest::newRow("unknown unit") << 3 << Points{{2, 0}, {24, 0}, {0.5, 0}, {8, 0}, {1, 0}, {1, 0}} << QString();
    }

    void durationProfit()
    {
        QFETCH(int, valueType);
        QFETCH(Points, expected);
        QFETCH(QString, unit);
        DurationProfitPlot plot(&m_report);
        QVERIFY(plot.valueTypeEnabled());
        QVERIFY(!plot.groupingEnabled());
        plot.setValueType(valueType);
        plot.calculate();
        COMPARE_POINTS(curvePoints(plot), expected);
        QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Profit (%1)").arg(unit));
        QCOMPARE(plot.axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Duration (Hours)"));
    }

    // Grouping by single trade makes no sense for a count, so a request for 0 ends up as 4. The
    // bars add up to 1 + 1 + 2 + 2 = 6 trades.
    void tradesClosedGroupsByDayAtLeast()
    {
        TradesClosedPlot plot(&m_report);
        plot.setGrouping(0);
        plot.calculate();
        QCOMPARE(plot.grouping(), 4);
        COMPARE_POINTS(barPoints(plot.barChart()), (Points{{at(3), 1}, {at(5), 1}, {at(11), 2}, {at(12), 2}}));
        QVERIFY(plot.title().text().startsWith(QLatin1String("Trades Closed (Day)")));
    }

    // Each pair holds winners, then losers. Summed over the days there are three of each: 100,
    // 25.5 and 0 against -50, -0.4 and -0.6.
    void winnersAndLosers()
    {
        WinnersLosersPlot plot(&m_report);
        plot.setGrouping(0);
        plot.calculate();
        QCOMPARE(plot.grouping(), 4);
        // A result of -0.4 is a loss, 0 is not; a day of losses only still has its winners bar.
        QCOMPARE(setValues(plot.multiBarChart()), (QVector<QVector<double>>{{1, 0}, {0, 1}, {1, 1}, {1, 1}}));
        const QwtScaleDraw *scale = plot.axisScaleDraw(QwtPlot::xBottom);
        // Index 1 is the second period, 5 March. The expected text is built with the scale draw's
        // own format, so a change of date format does not break the test.
        QCOMPARE(scale->label(1).text(),
                 QwtDate::toString(QDateTime(QDate(2025, 3, 5), QTime(0, 0)),
                                   static_cast<const BarChartDateScaleDraw *>(scale)->labelFormat(),
                                   QwtDate::FirstThursday));
        // Only indexes 0 to 3 have a period; one past the end gives an empty label.
        QVERIFY(scale->label(4).text().isEmpty());
        QCOMPARE(plot.axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick), (QList<double>{0, 1, 2, 3}));
    }

    // The period is that of the statement, 1 to 31 March, not the span of its trades. A grouping
    // without a name leaves the parentheses empty.
    void theTitleNamesThePeriod_data()
    {
        QTest::addColumn<int>("grouping");
        QTest::addColumn<QString>("title");
        QTest::newRow("week") << 5 << "Account Activity (Week)<br><b><small>2025-03-01 00:00:00 - 2025-03-31 23:59:59";
        QTest::newRow("no name") << 2 << "Account Activity ()<br><b><small>2025-03-01 00:00:00 - 2025-03-31 23:59:59";
    }

    void theTitleNamesThePeriod()
    {
        QFETCH(int, grouping);
        QFETCH(QString, title);
        AccountActivityPlot plot(&m_report);
        plot.setGrouping(grouping);
        plot.calculate();
        QCOMPARE(plot.title().text(), title);
    }

    // The title still appears when there is nothing to draw, with "Unknown" for both ends of the
    // period. The first plot keeps its default grouping, which is why the title says Week.
    void withoutDataTheChartsStayEmpty()
    {
        QFCReport empty;
        QVERIFY(reporttest::load(empty, QStringLiteral("closed-only.xml")));
        AccountActivityPlot activity(&empty);
        activity.calculate();
        QCOMPARE(activity.curves().first()->dataSize(), size_t(0));
        QCOMPARE(activity.title().text(), QStringLiteral("Account Activity (Week)<br><b><small>Unknown - Unknown"));
        // No "grouping_type" column: no detail rows.
        WinnersLosersPlot winners(&empty);
        winners.calculate();
        QCOMPARE(winners.multiBarChart()->dataSize(), size_t(0));
        // Before any report: an empty chart under its title, like the other charts.
        QFCReport none;
        SymbolPopularityPlot symbols(&none);
        symbols.calculate();
        QCOMPARE(symbols.multiBarChart()->dataSize(), size_t(0));
        QCOMPARE(symbols.title().text(), QStringLiteral("Symbol Popularity<br><b><small>Unknown - Unknown"));
    }

    // A second statement without closed trades: the charts of closed trades show none, under
    // the new period, instead of the bars of the statement before.
    void aStatementWithoutClosedTradesClearsTheirCharts()
    {
        // A report of its own, since it is loaded twice. It is declared before the plots that
        // point to it and so outlives them.
        QFCReport report;
        QVERIFY(reporttest::load(report, QStringLiteral("small-statement.xml")));
        SymbolPopularityPlot symbols(&report);
        TradesClosedPlot closed(&report);
        WinnersLosersPlot winners(&report);
        const QList<ReportPlot *> plots{&symbols, &closed, &winners};
        closed.setGrouping(4);
        winners.setGrouping(4);
        for (ReportPlot *plot : plots)
            plot->calculate();
        // Four symbols, and four days with closed trades, so every chart starts out filled and the
        // later zeros prove that it was cleared.
        QCOMPARE(symbols.multiBarChart()->dataSize(), size_t(4));
        QCOMPARE(closed.barChart()->dataSize(), size_t(4));
        QCOMPARE(winners.multiBarChart()->dataSize(), size_t(4));

        QVERIFY(reporttest::load(report, QStringLiteral("quiet-month.xml")));
        // Checks the model first, so that a failure here can be told apart from a plot that kept
        // its old bars.
        QCOMPARE(report.closedTradeModel()->rowCount(), 0);
        for (ReportPlot *plot : plots)
            plot->calculate();
        QCOMPARE(symbols.multiBarChart()->dataSize(), size_t(0));
        QCOMPARE(closed.barChart()->dataSize(), size_t(0));
        QCOMPARE(winners.multiBarChart()->dataSize(), size_t(0));
        for (ReportPlot *plot : plots)
            QVERIFY2(plot->title().text().endsWith(QLatin1String("2025-04-01 00:00:00 - 2025-04-30 23:59:59")),
                     qPrintable(plot->title().text()));
    }

    void aSinglePeriodKeepsAReadableAxis()
    {
        // The whole statement lies in March: one point, shown with a month on either side.
        AccountActivityPlot plot(&m_report);
        plot.setGrouping(6);
        plot.calculate();
        QCOMPARE(plot.curves().first()->dataSize(), size_t(1));
        // Grouping by month puts the single point at the start of 1 March.
        const double key = at(1);
        // A fixed 31 days, 2,678,400,000 ms, rather than a calendar month: the lower bound falls
        // on 29 January, not 1 February.
        const double month = 31 * 86400000.0;
        QCOMPARE(plot.axisScaleDiv(QwtPlot::xBottom).lowerBound(), key - month);
        QCOMPARE(plot.axisScaleDiv(QwtPlot::xBottom).upperBound(), key + month);
        // More than one point: the axis follows the data again.
        plot.setGrouping(4);
        // The same plot object is calculated again on purpose, because the fixed bounds of the
        // first run are the state that must be undone.
        plot.calculate();
        QVERIFY(plot.axisAutoScale(QwtPlot::xBottom));
    }

    // Six significant digits, the usual default for a double, would turn 49999.36 into 49999.4 and
    // 0.00001 into 1e-05. Text and whole numbers pass through without added decimals.
    void numbersShowEveryDecimal_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("balance") << QVariant(49999.36) << "49999.36";
        QTest::newRow("small") << QVariant(0.00001) << "0.00001";
        QTest::newRow("rate") << QVariant(1.24761) << "1.24761";
        QTest::newRow("whole") << QVariant(50000.0) << "50000";
        QTest::newRow("int") << QVariant(42) << "42";
        QTest::newRow("text") << QVariant(QStringLiteral("EUR/USD")) << "EUR/USD";
    }

    void numbersShowEveryDecimal()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        ReportItemDelegate delegate;
        QCOMPARE(delegate.displayText(value, QLocale::c()), text);
    }

    // Pins the defaults, grouping by week and results in money, and the numeric codes behind the
    // names. Codes without a meaning give an empty name.
    void freshPlotsAndNames()
    {
        AccountActivityPlot plot(&m_report);
        QCOMPARE(plot.grouping(), 5);
        QCOMPARE(plot.valueType(), 0);
        QCOMPARE(plot.palette().size(), 12);
        QCOMPARE(ReportPlot::groupingName(0), QStringLiteral("Trade"));
        QCOMPARE(ReportPlot::groupingName(6), QStringLiteral("Month"));
        for (int g : {1, 2, 3, 7})
            QVERIFY(ReportPlot::groupingName(g).isEmpty());
        QCOMPARE(ReportPlot::valueTypeName(0), QString(QChar(0x00A4)));
        QCOMPARE(ReportPlot::valueTypeName(2), QStringLiteral("Pips"));
        QVERIFY(ReportPlot::valueTypeName(3).isEmpty());
    }

    // A value takes the name of the nearest bar, with halves rounding up: 1.5 becomes 2, "c", and
    // -0.5 becomes 0, "a". 2.5 becomes 3 and -0.6 becomes -1, both outside the three names, so the
    // label is empty.
    void barNames_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("1.6") << 1.6 << "c";
        QTest::newRow("-0.4") << -0.4 << "a";
        QTest::newRow("-0.5") << -0.5 << "a";
        QTest::newRow("-0.6") << -0.6 << "";
        QTest::newRow("2.5") << 2.5 << "";
        QTest::newRow("1.5") << 1.5 << "c";
    }

    void barNames()
    {
        QFETCH(double, value);
        QFETCH(QString, label);
        BarChartScaleDraw scale({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        QCOMPARE(scale.label(value).text(), label);
        QVERIFY(!scale.hasComponent(QwtScaleDraw::Ticks));
    }

    // An odd precision of 3 or 5 carries one digit beyond the pip and shares the factor of 2 or 4.
    // Other precisions, negative ones included, fall back to 1, which leaves a price difference
    // unscaled.
    void pipFactors_data()
    {
        QTest::addColumn<int>("precision");
        QTest::addColumn<double>("factor");
        for (const auto &c : std::initializer_list<std::pair<int, double>>{
                 {0, 1}, {1, 1}, {2, 100}, {3, 100}, {4, 10000}, {5, 10000}, {6, 1}, {-1, 1}})
            QTest::newRow(qPrintable(QString::number(c.first))) << c.first << c.second;
    }

    void pipFactors()
    {
        QFETCH(int, precision);
        QFETCH(double, factor);
        QCOMPARE(ReportSeries::pipFactor(precision), factor);
    }
};

// The moc output has to be included here, after the class, because a Q_OBJECT class defined in a
// .cpp file has no header for moc to process.
VANTOREL_TEST_CLASS(tst_ReportPlots)
#include "tst_ReportPlots.moc"
