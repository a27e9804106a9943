/*
 * Puts drawings on charts, saves them and reads them back, holding to one rule: a file that is
 * read and saved again has the same keys. Whole charts go through ChartFile::writeToWorkspace and
 * ChartStudyReader::readChartFile, drawings alone through ChartDrawingsFile, and some records are
 * set key by key with QSettings to give the reader layouts of its own. The ChartFixture of each
 * test answers the charts' requests for bars when the test tells it to, so a file can be read
 * before the bars are there or after.
 */
#include "common/TestMain.h"

#include "ChartFileKeys.h"
#include "ChartFixture.h"
#include "ProbeStudy.h"
#include "chart/CandlePlot.h"
#include "chart/PlotMarker.h"
#include "chart/PlotShapeItem.h"
#include "chart/PlotTextLabel.h"
#include "chart/TimeScaleDraw.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/DrawingFactory.h"
#include "chart/drawings/DrawingType.h"
#include "chartwindow/ChartDrawingsFile.h"
#include "chartwindow/ChartFile.h"
#include "chartwindow/ChartStudyFactory.h"
#include "chartwindow/ChartStudyReader.h"
#include "chartwindow/ChartStudyRecord.h"

#include <QPainterPath>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <qwt_symbol.h>

using drawingobjects::AbstractDrawing;

namespace {

// Each call of a creator makes a new study, so a file may name "Probe" several times and get a
// pane for each. The flag true makes "ProbeO" an overlay. A name not registered here, such as
// "Missing" below, gives no study, which the tests of failed and kept studies rely on.
ChartStudyFactory probeFactory()
{
    ChartStudyFactory factory;
    factory.setBuiltIn(QStringLiteral("Probe"), [] { return new ProbeStudy(QStringLiteral("Probe")); });
    factory.setBuiltIn(QStringLiteral("ProbeO"), [] { return new ProbeStudy(QStringLiteral("ProbeO"), true); });
    return factory;
}

// Every drawing tool, the three plot-item tools and a shape on a pane, the symbol alternating.
void drawEverything(QTAChartPlot *pane, const QStringList &symbols, double price)
{
    DrawingFactory *factory = DrawingFactory::of(pane);
    QVariantMap points;
    // Eight points, p1 to p8, shared by every tool; x runs over the bars 100, 106 and so on to
    // 142. The term (i * 7) % 5 gives 0, 2, 4, 1, 3, 0, 2, 4, so neighbouring points differ in
    // price and a swapped pair shows.
    for (int i = 0; i < 8; ++i)
        points.insert(QStringLiteral("p%1").arg(i + 1), QPointF(100 + 6 * i, price + 0.001 * ((i * 7) % 5)));
    // Running up to DrawingTypeCount takes in a tool added to the enum without a change here. A
    // failed check returns from this helper alone: the calling test goes on, already marked as
    // failed.
    for (int type = 0; type < drawingobjects::DrawingTypeCount; ++type) {
        QVariantMap options{{QStringLiteral("drawingTool"), type},
                            {QStringLiteral("pen"), QPen(QColor(10 * type, 100, 200), 1 + type % 3)},
                            {QStringLiteral("brush"), QBrush(QColor(200, 50, 10 * type))},
                            {QStringLiteral("points"), points},
                            {QStringLiteral("text"), QStringLiteral("note %1").arg(type)},
                            {QStringLiteral("style"), int(QwtSymbol::Diamond)},
                            {QStringLiteral("size"), QSize(9, 9)}};
        QwtPlotItem *item = factory->createDrawing(options);
        QVERIFY2(item, qPrintable(QStringLiteral("type %1").arg(type)));
        // With two symbols the even types take the first and the odd ones the second; with a list
        // of one, all take it. The list must not be empty, as its size is the divisor. rtti()
        // picks the cast, and an item of another kind, such as the text label, is left without a
        // symbol.
        const QString symbol = symbols.at(type % symbols.size());
        if (item->rtti() == AbstractDrawing::Rtti)
            static_cast<AbstractDrawing *>(item)->setChartSymbol(symbol);
        else if (item->rtti() == PlotMarker::Rtti)
            static_cast<PlotMarker *>(item)->setChartSymbol(symbol);
        pane->addDrawing(item);
    }
    // The path's x are bar numbers, and its ends, bars 110 and 140, are the two times handed to
    // the shape. A move, a line and a cubic curve bring in each element type QPainterPath has.
    QPainterPath path;
    path.moveTo(110, price);
    path.lineTo(120, price + 0.002);
    path.cubicTo(125, price + 0.003, 130, price - 0.001, 140, price);
    auto *shape = new PlotShapeItem(pane->timeScaleDraw(), path, pane->timeScaleDraw()->timeAt(110),
                                    pane->timeScaleDraw()->timeAt(140));
    shape->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    shape->setPen(QPen(Qt::darkGreen, 2));
    shape->setBrush(QBrush(Qt::yellow));
    shape->attach(pane);
    pane->addDrawing(shape);
}

} // namespace

// Drawings in chart files: every kind written, read back and written again identically; study
// panes' drawings by their study's group; shapes; old layouts.
class tst_ChartDrawingsFile : public QObject
{
    Q_OBJECT

private slots:
    // Checks three things in turn: the keys in the file, the chart read from it, and a second file
    // written by that chart. Both charts are shown at the same size and given the same 300 bars,
    // since the whole file is compared, the view included, and not the drawings alone.
    void everyKindRoundTrips()
    {
        ChartFixture f;
        QTemporaryDir dir;
        ChartStudyFactory factory = probeFactory();
        auto chart = f.makeChart();
        chart->resize(900, 700);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300));
        chart->setShowStudiesTabbed(true);
        auto *a = new ProbeStudy(QStringLiteral("Probe"));
        auto *b = new ProbeStudy(QStringLiteral("Probe"));
        chart->addIndicator(a);
        chart->addIndicator(b);
        chart->addOverlayIndicator(new ProbeStudy(QStringLiteral("ProbeO"), true));
        chart->addOverlayIndicator(new ProbeStudy(QStringLiteral("ProbeO"), true));
        QCoreApplication::processEvents();
        const QStringList symbols{QStringLiteral("EUR/USD"), QStringLiteral("GBP/USD")};
        drawEverything(chart->pricePane(), symbols, 1.1);
        // Pane b gets the drawings and pane a none. The panes have the same name, so the file can
        // tell them apart by group number alone: the drawings belong below indicators/001, and a
        // mix-up would put them on the first pane.
        drawEverything(b, symbols, 50);
        const int onPrice = chart->pricePane()->drawings().size();
        QCOMPARE(onPrice, drawingobjects::DrawingTypeCount + 1);
        QVERIFY(ChartFile::writeToWorkspace(chart.get(), dir.path(), QStringLiteral("001")));
        const QString first = dir.filePath(QStringLiteral("001eurusd-m5.chart"));
        const QMap<QString, QString> written = keysOf(first);
        // By kind: 26 drawing records; vertical and horizontal lines, text and symbol markers as
        // markers; one text label; one shape.
        QMap<QString, int> kinds;
        // Counted for the marker records alone. Four markers would also come out if two line
        // markers were written with the same style, so styles 1 and 2 must be found exactly once
        // each.
        QMap<QString, int> lineStyles;
        for (int i = 0; i < onPrice; ++i) {
            const QString group = QStringLiteral("drawings/%1/").arg(ChartStudyRecord::groupName(i));
            kinds[written.value(group + QStringLiteral("rtti"))] += 1;
            if (written.value(group + QStringLiteral("rtti")) == QLatin1String("4"))
                lineStyles[written.value(group + QStringLiteral("lineStyle"))] += 1;
        }
        QCOMPARE(kinds.value(QStringLiteral("5")), 26);
        QCOMPARE(kinds.value(QStringLiteral("4")), 4);
        QCOMPARE(kinds.value(QStringLiteral("15")), 1);
        QCOMPARE(kinds.value(QStringLiteral("14")), 1);
        QCOMPARE(lineStyles.value(QStringLiteral("1")), 1);
        QCOMPARE(lineStyles.value(QStringLiteral("2")), 1);
        QVERIFY(written.contains(QStringLiteral("indicators/001/drawings/030/rtti")));
        QVERIFY(!written.contains(QStringLiteral("indicators/000/drawings/000/rtti")));

        QSettings in(first, QSettings::IniFormat);
        auto copy = f.makeChart();
        copy->resize(900, 700);
        copy->show();
        QVERIFY(QTest::qWaitForWindowExposed(copy.get()));
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300));
        ChartStudyReader::readChartFile(in, copy.get(), factory);
        QCOMPARE(copy->pricePane()->drawings().size(), onPrice);
        QCOMPARE(copy->indicatorPanes().at(1)->drawings().size(), onPrice);
        QVERIFY(copy->indicatorPanes().at(0)->drawings().isEmpty());
        // Only the drawings of the chart's symbol (and of none) show.
        for (QwtPlotItem *item : copy->pricePane()->drawings()) {
            // A drawing of the other symbol is hidden but stays in the pane's list; that is why
            // the count above is the full one and the second file can hold it again.
            if (item->rtti() == AbstractDrawing::Rtti)
                QCOMPARE(item->isVisible(), static_cast<AbstractDrawing *>(item)->chartSymbol() == QLatin1String("EUR/USD"));
        }

        QVERIFY(ChartFile::writeToWorkspace(copy.get(), dir.path(), QStringLiteral("002")));
        const QString difference = firstDifference(keysOf(dir.filePath(QStringLiteral("002eurusd-m5.chart"))), written);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Group 001 names a study the factory does not know, so three named groups give two panes and
    // group 002 lands at pane index 1. Drawings matched by pane index would give that pane "of
    // 001"; matched by group it has "of 002". Group 007 has drawings but no study and must add
    // nothing.
    void failedStudyTakesOnlyItsOwnDrawings()
    {
        ChartFixture f;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.chart"));
        {
            // The inner scope ends the writing QSettings, whose destructor writes the file out,
            // before another one reads it. The tests below use the same pattern.
            QSettings settings(path, QSettings::IniFormat);
            for (const char *group : {"000", "001", "002"}) {
                settings.beginGroup(QStringLiteral("indicators/%1").arg(QLatin1String(group)));
                // Comparing through QByteArray compares the characters; two plain char pointers
                // would be compared by address.
                settings.setValue(QStringLiteral("name"), group == QByteArray("001") ? "Missing" : "Probe");
                settings.setValue(QStringLiteral("type"), QStringLiteral("b"));
                settings.setValue(QStringLiteral("drawings/000/rtti"), 15);
                settings.setValue(QStringLiteral("drawings/000/text"), QStringLiteral("of %1").arg(QLatin1String(group)));
                settings.endGroup();
            }
            // A group beyond every study.
            settings.setValue(QStringLiteral("indicators/007/drawings/000/rtti"), 15);
        }
        auto chart = f.makeChart();
        QSettings in(path, QSettings::IniFormat);
        ChartStudyReader::readChartFile(in, chart.get(), probeFactory());
        QCOMPARE(chart->indicatorPanes().size(), 2);
        // Gives a null string unless the pane has exactly one drawing, so a lost drawing and one
        // too many both fail the comparison with the expected text. The cast holds because the
        // file's records have rtti 15, the text label.
        auto textOf = [](QTAChartPlot *pane) {
            return pane->drawings().size() == 1 ? static_cast<QwtPlotTextLabel *>(pane->drawings().first())->text().text()
                                                : QString();
        };
        QCOMPARE(textOf(chart->indicatorPanes().at(0)), QStringLiteral("of 000"));
        QCOMPARE(textOf(chart->indicatorPanes().at(1)), QStringLiteral("of 002"));
    }

    // The drawings of a study the chart keeps without a pane stay with it, also when the only
    // pane is one made from a group of [overlays]; saved, they are back in its group.
    void keptStudyKeepsItsDrawings()
    {
        // gone.js is a script and the factory has no script folders, so the chart keeps it without
        // a pane. "Probe" stands in [overlays], but its creator makes a study that is no overlay,
        // so it becomes the one pane. That pane is the first on the chart, yet the drawings of
        // indicators/000 are not its own.
        ChartFixture f;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.chart"));
        {
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue(QStringLiteral("indicators/000/name"), QStringLiteral("gone.js"));
            settings.setValue(QStringLiteral("indicators/000/type"), QStringLiteral("js"));
            settings.setValue(QStringLiteral("indicators/000/drawings/000/rtti"), 15);
            settings.setValue(QStringLiteral("indicators/000/drawings/000/text"), QStringLiteral("of gone.js"));
            settings.setValue(QStringLiteral("overlays/000/name"), QStringLiteral("Probe"));
            settings.setValue(QStringLiteral("overlays/000/type"), QStringLiteral("b"));
        }
        auto chart = f.makeChart();
        {
            QSettings in(path, QSettings::IniFormat);
            ChartStudyReader::readChartFile(in, chart.get(), probeFactory());
        }
        QCOMPARE(chart->indicatorPanes().size(), 1);
        QVERIFY(chart->indicatorPanes().first()->drawings().isEmpty());
        QVERIFY(ChartFile::writeToWorkspace(chart.get(), dir.path(), QStringLiteral("001")));
        const QMap<QString, QString> written = keysOf(dir.filePath(QStringLiteral("001eurusd-m5.chart")));
        QCOMPARE(written.value(QStringLiteral("indicators/000/name")), QStringLiteral("gone.js"));
        QCOMPARE(written.value(QStringLiteral("indicators/000/drawings/000/text")), QStringLiteral("of gone.js"));
        QCOMPARE(written.value(QStringLiteral("indicators/001/name")), QStringLiteral("Probe"));
        QVERIFY(!written.contains(QStringLiteral("indicators/001/drawings/000/rtti")));
    }

    // Group names have at least three digits, so number 1000 has four and, sorted as text, stands
    // right after 100 and before 101. The positions checked lie around the steps from one digit to
    // two and from 999 to 1000, and at both ends. Each label's text is its own number, which makes
    // a misplaced one visible.
    void thousandDrawingsKeepTheirOrder()
    {
        ChartFixture f;
        QTemporaryDir dir;
        auto chart = f.makeChart();
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 100));
        QTAChartPlot *price = chart->pricePane();
        DrawingFactory *factory = DrawingFactory::of(price);
        for (int i = 0; i < 1100; ++i) {
            QwtPlotItem *label = factory->createTextLabel(QPointF(i % 50, i / 50), QString::number(i), QFont(),
                                                          QPen(Qt::black), QBrush(), true);
            price->addDrawing(label);
        }
        const QString path = dir.filePath(QStringLiteral("c.chart"));
        {
            QSettings out(path, QSettings::IniFormat);
            ChartDrawingsFile::writeDrawings(out, price);
        }
        auto copy = f.makeChart();
        QSettings in(path, QSettings::IniFormat);
        ChartDrawingsFile::readDrawings(in, copy->pricePane());
        const QList<QwtPlotItem *> read = copy->pricePane()->drawings();
        QCOMPARE(read.size(), 1100);
        for (int i : {0, 9, 10, 999, 1000, 1001, 1099})
            QCOMPARE(static_cast<QwtPlotTextLabel *>(read.at(i))->text().text(), QString::number(i));
    }

    // The file turns a shape round: x1 is the right time and x2 the left, both in seconds, and bar
    // 10 of the path is written as x -10. The reader undoes both, as the checks on leftTime(),
    // rightTime() and the first point show at the end.
    void shapes()
    {
        ChartFixture f;
        QTemporaryDir dir;
        auto chart = f.makeChart();
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 100));
        QTAChartPlot *price = chart->pricePane();
        QPainterPath path;
        path.moveTo(10, 1.1);
        path.cubicTo(12, 1.2, 14, 1.0, 16, 1.1);
        const double left = price->timeScaleDraw()->timeAt(10);
        const double right = price->timeScaleDraw()->timeAt(16);
        auto *shape = new PlotShapeItem(price->timeScaleDraw(), path, left, right);
        shape->attach(price);
        price->addDrawing(shape);
        const QString file = dir.filePath(QStringLiteral("c.chart"));
        {
            QSettings out(file, QSettings::IniFormat);
            ChartDrawingsFile::writeDrawings(out, price);
        }
        QSettings check(file, QSettings::IniFormat);
        QCOMPARE(check.value(QStringLiteral("drawings/000/x1")).toDouble(), right / 1000);
        QCOMPARE(check.value(QStringLiteral("drawings/000/x2")).toDouble(), left / 1000);
        // cubicTo() adds three elements after the move: one of type 2 (CurveToElement) and two of
        // type 3 (CurveToDataElement), numbered 0001 to 0003. Removing 0003 takes away the curve's
        // end point; the two elements left cannot make a curve, so the path read has the move
        // alone.
        QCOMPARE(check.value(QStringLiteral("drawings/000/shape/0001/type")).toInt(), 2);
        QCOMPARE(check.value(QStringLiteral("drawings/000/shape/0002/type")).toInt(), 3);
        QCOMPARE(check.value(QStringLiteral("drawings/000/shape/0000/point")).toPointF(), QPointF(-10, 1.1));
        // Cut the curve short: the incomplete curve is dropped, nothing ends at (0, 0).
        check.remove(QStringLiteral("drawings/000/shape/0003"));
        check.sync();
        auto copy = f.makeChart();
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 100));
        QSettings in(file, QSettings::IniFormat);
        ChartDrawingsFile::readDrawings(in, copy->pricePane());
        QCOMPARE(copy->pricePane()->drawings().size(), 1);
        auto *back = static_cast<PlotShapeItem *>(copy->pricePane()->drawings().first());
        QCOMPARE(back->leftTime(), left);
        QCOMPARE(back->rightTime(), right);
        const QPainterPath read = back->basePath();
        QCOMPARE(read.elementCount(), 1);
        QCOMPARE(QPointF(read.elementAt(0).x, read.elementAt(0).y), QPointF(10, 1.1));
    }

    // In this layout p1 and p2 hold a time in seconds as their x, and the record has no x1 or x2.
    // The times of bars 20 and 40 must come back as the bar numbers 20.0 and 40.0. Record 001 has
    // an rtti that gives no drawing and 002 has no rtti; both are passed over, so one drawing is
    // left.
    void olderRecordLayout()
    {
        ChartFixture f;
        QTemporaryDir dir;
        auto chart = f.makeChart();
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 100));
        const QString file = dir.filePath(QStringLiteral("c.chart"));
        const double t1 = chart->candles()->timestamp.at(20) / 1000.0;
        const double t2 = chart->candles()->timestamp.at(40) / 1000.0;
        {
            QSettings out(file, QSettings::IniFormat);
            out.setValue(QStringLiteral("drawings/000/rtti"), 5);
            out.setValue(QStringLiteral("drawings/000/drawingType"), 0);
            out.setValue(QStringLiteral("drawings/000/p1"), QPointF(t1, 1.1));
            out.setValue(QStringLiteral("drawings/000/p2"), QPointF(t2, 1.2));
            out.setValue(QStringLiteral("drawings/001/rtti"), 99);
            out.setValue(QStringLiteral("drawings/002/text"), QStringLiteral("no rtti"));
        }
        QSettings in(file, QSettings::IniFormat);
        ChartDrawingsFile::readDrawings(in, chart->pricePane());
        QCOMPARE(chart->pricePane()->drawings().size(), 1);
        auto *trend = static_cast<AbstractDrawing *>(chart->pricePane()->drawings().first());
        QCOMPARE(trend->p1().x(), 20.0);
        QCOMPARE(trend->p2().x(), 40.0);
        QCOMPARE(trend->p2().y(), 1.2);
    }

    void markers_data()
    {
        QTest::addColumn<int>("symbolStyle");
        QTest::addColumn<int>("drawingType");
        // The style -1 means that the record gets no symbolStyle key: the reader then makes a text
        // marker, and with the key a symbol marker.
        QTest::newRow("text marker") << -1 << int(PlotMarker::Text);
        QTest::newRow("symbol marker") << int(QwtSymbol::Triangle) << int(PlotMarker::Symbol);
    }

    // x1 gives the bar's time in seconds and the marker returns it in milliseconds, so the value
    // of timestamp.at(30) must survive the division. The chart symbol is not the chart's own one,
    // and the marker still has to be read and keep it.
    void markers()
    {
        QFETCH(int, symbolStyle);
        QFETCH(int, drawingType);
        ChartFixture f;
        QTemporaryDir dir;
        auto chart = f.makeChart();
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 100));
        const QString file = dir.filePath(QStringLiteral("c.chart"));
        {
            QSettings out(file, QSettings::IniFormat);
            out.setValue(QStringLiteral("drawings/000/rtti"), 4);
            out.setValue(QStringLiteral("drawings/000/p1"), QPointF(30, 1.1));
            out.setValue(QStringLiteral("drawings/000/x1"), chart->candles()->timestamp.at(30) / 1000.0);
            out.setValue(QStringLiteral("drawings/000/labelText"), QStringLiteral("hi"));
            out.setValue(QStringLiteral("drawings/000/chartSymbol"), QStringLiteral("GBP/USD"));
            if (symbolStyle != -1)
                out.setValue(QStringLiteral("drawings/000/symbolStyle"), symbolStyle);
        }
        QSettings in(file, QSettings::IniFormat);
        ChartDrawingsFile::readDrawings(in, chart->pricePane());
        auto *marker = dynamic_cast<PlotMarker *>(chart->pricePane()->drawings().value(0));
        QVERIFY(marker);
        QCOMPARE(marker->drawingType(), drawingType);
        QCOMPARE(marker->chartSymbol(), QStringLiteral("GBP/USD"));
        QCOMPARE(marker->time(), chart->candles()->timestamp.at(30));
        if (symbolStyle != -1)
            QCOMPARE(int(marker->symbol()->style()), symbolStyle);
    }

    // The workspace opens before login: the chart file is read while the chart has no bars, and
    // the bars come later. Items whose only anchor is a price keep it through that and through
    // the next save.
    void priceOnlyAnchorsSurviveARestart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("horizontal line") << QStringLiteral("line");
        QTest::newRow("horizontal line marker") << QStringLiteral("marker");
    }

    // Takes one price through a save, a read without bars, the arrival of the bars, two ticks, a
    // second save and a third chart. While there are no bars, no time can be turned into a bar
    // number, and the price must not be lost to that.
    void priceOnlyAnchorsSurviveARestart()
    {
        QFETCH(QString, kind);
        const double price = 1.10375;
        ChartFixture f;
        QTemporaryDir dir;
        ChartStudyFactory factory = probeFactory();
        auto chart = f.makeChart();
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300));
        DrawingFactory *drawings = DrawingFactory::of(chart->pricePane());
        QwtPlotItem *item = kind == QLatin1String("line")
                                ? static_cast<QwtPlotItem *>(drawings->createHLine(QPointF(120, price), QPen(Qt::red, 2)))
                                : static_cast<QwtPlotItem *>(drawings->createHLineMarker(price, QPen(Qt::red, 2)));
        QVERIFY(item);
        chart->pricePane()->addDrawing(item);
        QVERIFY(ChartFile::writeToWorkspace(chart.get(), dir.path(), QStringLiteral("001")));
        const QString first = dir.filePath(QStringLiteral("001eurusd-m5.chart"));
        QCOMPARE(QSettings(first, QSettings::IniFormat).value(QStringLiteral("drawings/000/p1")).toPointF().y(), price);

        // Gives -1.0 when the first drawing is missing or is no horizontal line, a value that
        // cannot equal the price. The marker, too, must come back as an AbstractDrawing of
        // HLineType: the check is the same for both rows.
        auto priceOf = [](QTAChartChart *c) {
            auto *line = dynamic_cast<AbstractDrawing *>(c->pricePane()->drawings().value(0));
            return line && line->drawingType() == drawingobjects::HLineType ? line->p1().y() : -1.0;
        };
        // Read with no bars yet; the bars arrive afterwards.
        auto copy = f.makeChart();
        QCOMPARE(copy->candles()->size(), 0);
        {
            QSettings in(first, QSettings::IniFormat);
            ChartStudyReader::readChartFile(in, copy.get(), factory);
        }
        QCOMPARE(priceOf(copy.get()), price);
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300));
        QCOMPARE(copy->candles()->size(), 300);
        QCOMPARE(priceOf(copy.get()), price);
        // A tick and a new bar re-index it again.
        f.tick(1.1012, ChartFixture::baseTime() + 30000);
        // The first tick, 30 s after the base time, adds no bar. This one comes 301 s after it,
        // past the 300 s of an m5 bar, and starts a new one: 301 bars in place of 300.
        f.tick(1.1013, ChartFixture::baseTime() + 300000 + 1000);
        QCOMPARE(copy->candles()->size(), 301);
        QCOMPARE(priceOf(copy.get()), price);

        QVERIFY(ChartFile::writeToWorkspace(copy.get(), dir.path(), QStringLiteral("002")));
        const QString second = dir.filePath(QStringLiteral("002eurusd-m5.chart"));
        QCOMPARE(QSettings(second, QSettings::IniFormat).value(QStringLiteral("drawings/000/p1")).toPointF().y(), price);
        // And once more through a start with no bars: the second save lost nothing either.
        auto third = f.makeChart();
        {
            QSettings in(second, QSettings::IniFormat);
            ChartStudyReader::readChartFile(in, third.get(), factory);
        }
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300));
        QCOMPARE(priceOf(third.get()), price);
    }

    // Every kind of item read before the bars arrive comes back where it was: the file written
    // afterwards is the file read.
    void everyKindReadBeforeTheBars()
    {
        ChartFixture f;
        QTemporaryDir dir;
        ChartStudyFactory factory = probeFactory();
        auto chart = f.makeChart();
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300));
        drawEverything(chart->pricePane(), {QStringLiteral("EUR/USD")}, 1.1);
        QVERIFY(ChartFile::writeToWorkspace(chart.get(), dir.path(), QStringLiteral("001")));
        const QString first = dir.filePath(QStringLiteral("001eurusd-m5.chart"));

        auto copy = f.makeChart();
        QSettings in(first, QSettings::IniFormat);
        ChartStudyReader::readChartFile(in, copy.get(), factory);
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300));
        QCOMPARE(copy->pricePane()->drawings().size(), chart->pricePane()->drawings().size());
        QVERIFY(ChartFile::writeToWorkspace(copy.get(), dir.path(), QStringLiteral("002")));
        QMap<QString, QString> again = keysOf(dir.filePath(QStringLiteral("002eurusd-m5.chart")));
        QMap<QString, QString> written = keysOf(first);
        // Only the drawings are compared: the view of a chart never shown is not.
        for (QMap<QString, QString> *keys : {&again, &written})
            for (auto it = keys->begin(); it != keys->end();)
                it = it.key().startsWith(QLatin1String("drawings/")) ? std::next(it) : keys->erase(it);
        // Two maps without a single drawings key would be equal as well, so the comparison means
        // something only if drawings were written.
        QVERIFY(!written.isEmpty());
        QCOMPARE(again, written);
    }
};

// The class with Q_OBJECT is declared in this source file, so moc's output has to be included
// here, after the class, for its meta-object and test slots to be built.
VANTOREL_TEST_CLASS(tst_ChartDrawingsFile)
#include "tst_ChartDrawingsFile.moc"
