/*
 * Checks how mouse and keyboard input on a chart pane turns into selected points, from single
 * state machines up to the finished selection. The machines are first fed hand-made events and
 * their commands compared as text. The larger tests set a tool by its code, play a script of input
 * on the pane, and then read the points from the host's ChartSelection and count its selectionMade
 * signal. Others cover the picker's tracker text, slope and time lookups, and two previews grabbed
 * from the canvas while the input is still unfinished.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "DrawingFixture.h"
#include "chart/CandlePlot.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/ChartSelection.h"
#include "chart/interaction/Magnet.h"
#include "chart/interaction/PickerChannelMachine.h"
#include "chart/interaction/PickerLineMachine.h"
#include "chart/interaction/PickerPolygonMachine.h"
#include "chart/interaction/PickerTriangleMachine.h"
#include "chart/interaction/PlotPicker.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>

using namespace drawingtest;

namespace {

// Shows the protected tracker text.
class TrackerPicker : public PlotPicker
{
public:
    explicit TrackerPicker(QWidget *canvas) : PlotPicker(QwtPlot::xBottom, QwtPlot::yRight, canvas) {}
    QString text(const QPointF &pos) const { return trackerTextF(pos).text(); }
};

// The commands a machine gives for a series of events, joined into a string.
QString run(QwtPickerMachine &machine, const QList<QEvent *> &events)
{
    // A fresh pattern set means Qwt's defaults: left button and Return as first selection, right
    // button and Space as second. The key and button sequences in machines() depend on that.
    QwtEventPattern patterns;
    QStringList out;
    for (QEvent *e : events) {
        const auto commands = machine.transition(patterns, e);
        QStringList names;
        // The names follow the numeric order of QwtPickerMachine::Command, since the command is
        // used as the index. Commands from one event are joined with a plus, events are separated
        // by spaces, and a dash marks an event without commands.
        for (auto c : commands)
            names << QStringList{"Begin", "Append", "Move", "Remove", "End"}.value(int(c));
        out << (names.isEmpty() ? QStringLiteral("-") : names.join(QLatin1Char('+')));
        // Takes ownership of the events, so callers pass new ones and must not reuse them. The
        // machine's state, however, lasts from one run to the next.
        delete e;
    }
    return out.join(QLatin1Char(' '));
}

QEvent *pressEvent(Qt::MouseButton b = Qt::LeftButton)
{
    return new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), b, b, Qt::NoModifier);
}
QEvent *releaseEvent(Qt::MouseButton b = Qt::LeftButton)
{
    // After a release Qt no longer lists the button among those held down, hence NoButton beside
    // the button that changed.
    return new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), b, Qt::NoButton, Qt::NoModifier);
}
QEvent *moveEvent()
{
    return new QMouseEvent(QEvent::MouseMove, QPointF(6, 6), QPointF(6, 6), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
}
QEvent *doubleClickEvent()
{
    return new QMouseEvent(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
}
QEvent *keyEvent(int key)
{
    return new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier);
}

} // namespace

class tst_Pickers : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartHost> host;
    CandlePlot *pane = nullptr;

    // Looked up on each call, so it belongs to the pane of the current test.
    PlotPicker *picker() const { return ChartPaneToolSet::of(pane)->picker(); }

private slots:
    void init()
    {
        pane = walkPane(host);
    }
    void cleanup() { host.reset(); }

    void machines()
    {
        PickerLineMachine line;
        // The first press appends twice: one point stays where the press was and the second
        // follows the cursor. A further press while the line is open does nothing, and the release
        // ends it.
        QCOMPARE(run(line, {pressEvent(), moveEvent(), pressEvent(), releaseEvent(), moveEvent()}),
                 QString("Begin+Append+Append Move - End -"));
        // By keyboard, Return starts the line and Space, the second selection key, closes it.
        QCOMPARE(run(line, {keyEvent(Qt::Key_Return), keyEvent(Qt::Key_Return), keyEvent(Qt::Key_Space)}),
                 QString("Begin+Append+Append Append End"));
        PickerTriangleMachine triangle;
        // Releases are silent except the one after the third press, which ends the input. The
        // appends add up to 2 + 1 + 1 = 4, one more than the clicks.
        QCOMPARE(run(triangle, {pressEvent(), releaseEvent(), pressEvent(), releaseEvent(), pressEvent(), releaseEvent()}),
                 QString("Begin+Append+Append - Append - Append End"));
        // Back at state 0 the machine can start again; the keyboard run below reuses the same
        // object and relies on it.
        QCOMPARE(triangle.state(), 0);
        // A key has no release, so ending takes a fourth Return, which adds no point.
        QCOMPARE(run(triangle, {keyEvent(Qt::Key_Return), keyEvent(Qt::Key_Return), keyEvent(Qt::Key_Return),
                                keyEvent(Qt::Key_Return)}),
                 QString("Begin+Append+Append Append Append End"));
        PickerChannelMachine channel;
        // The first release ends the base line and appends the point that then follows the cursor;
        // the next press appends once more and its release ends. That makes 2 + 1 + 1 = 4 points.
        QCOMPARE(run(channel, {pressEvent(), moveEvent(), releaseEvent(), pressEvent(), releaseEvent()}),
                 QString("Begin+Append+Append Move Append Append End"));
        QCOMPARE(run(channel, {keyEvent(Qt::Key_Return), keyEvent(Qt::Key_Return), keyEvent(Qt::Key_Return),
                               keyEvent(Qt::Key_Return)}),
                 QString("Begin+Append+Append Append Append End"));
        QCOMPARE(channel.state(), 0);
        PickerPolygonMachine polygon;
        // A double click arrives after an ordinary press that already appended a point, so the
        // machine removes one before it ends. The final release finds it idle.
        QCOMPARE(run(polygon, {pressEvent(), pressEvent(), doubleClickEvent(), releaseEvent()}),
                 QString("Begin+Append+Append Append Remove+End -"));
        // The right button ends the polygon without adding or removing a point.
        QCOMPARE(run(polygon, {pressEvent(), moveEvent(), pressEvent(Qt::RightButton)}),
                 QString("Begin+Append+Append Move End"));
    }

    void toolCodes_data()
    {
        // A row gives the tool code, the input script, the expected number of points, and the
        // first and last of them. A count of zero means that no selection may be announced.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("count");
        QTest::addColumn<QPointF>("first");
        QTest::addColumn<QPointF>("last");
        const QString drag = "p 120,1.05 m 130,1.08 m 140,1.1 r 140,1.1";
        QTest::newRow("line 101") << 101 << drag << 2 << QPointF(120, 1.05) << QPointF(140, 1.1);
        // A press and release on one spot gives a line without length, which is dropped. The
        // rectangle row below expects the same.
        QTest::newRow("line click only") << 101 << "c 120,1.05" << 0 << QPointF() << QPointF();
        QTest::newRow("fibonacci 104") << 104 << drag << 2 << QPointF(120, 1.05) << QPointF(140, 1.1);
        QTest::newRow("horizontal line 1") << 1 << "c 150,1.1" << 1 << QPointF(150, 1.1) << QPointF(150, 1.1);
        QTest::newRow("vertical line 2") << 2 << "c 150,1.1" << 1 << QPointF(150, 1.1) << QPointF(150, 1.1);
        // A single point tool takes the position of the release, not of the press.
        QTest::newRow("point 3") << 3 << "p 150,1.1 m 155,1.12 r 155,1.12" << 1 << QPointF(155, 1.12)
                                 << QPointF(155, 1.12);
        QTest::newRow("text 102") << 102 << "c 160,1.15" << 1 << QPointF(160, 1.15) << QPointF(160, 1.15);
        // Dragged from the upper left to the lower right, but the stored corners are sorted:
        // lowest bar and price first, highest last.
        QTest::newRow("rectangle 4") << 4 << "p 120,1.15 m 130,1.1 m 140,1.05 r 140,1.05" << 2 << QPointF(120, 1.05)
                                     << QPointF(140, 1.15);
        QTest::newRow("rectangle click only") << 4 << "c 120,1.15" << 0 << QPointF() << QPointF();
        QTest::newRow("ellipse 5") << 5 << "p 120,1.15 m 140,1.05 r 140,1.05" << 2 << QPointF(120, 1.05)
                                   << QPointF(140, 1.15);
        // Three points, as the extra one from the double click's own press is removed again.
        QTest::newRow("polygon, double click") << 6 << "c 110,1.1 c 120,1.15 d 130,1.1" << 3 << QPointF(110, 1.1)
                                               << QPointF(130, 1.1);
        QTest::newRow("polygon, right click") << 6 << "c 110,1.1 c 120,1.15 h 130,1.05 R 130,1.05" << 3
                                              << QPointF(110, 1.1) << QPointF(130, 1.05);
        QTest::newRow("channel 103") << 103 << "p 110,1.05 m 130,1.1 r 130,1.1 h 130,1.15 c 130,1.15" << 4
                                     << QPointF(110, 1.05) << QPointF(130, 1.15);
        // Click patterns hold one point more than the clicks, because the first press appends two:
        // 3 clicks give 4 points here, 5 give 6 for code 106, and 7 give 8 for code 109.
        QTest::newRow("triangle 105") << 105 << "c 110,1.05 c 120,1.15 c 130,1.05" << 4 << QPointF(110, 1.05)
                                      << QPointF(130, 1.05);
        QTest::newRow("triangle by keyboard") << 105 << "k 110,1.05 k 120,1.15 k 130,1.05 k 130,1.05" << 4
                                              << QPointF(110, 1.05) << QPointF(130, 1.05);
        QTest::newRow("xabcd 106") << 106 << "c 110,1.05 c 120,1.15 c 130,1.08 c 140,1.12 c 150,1.06" << 6
                                   << QPointF(110, 1.05) << QPointF(150, 1.06);
        // One click short, so the input is still open and nothing is announced.
        QTest::newRow("xabcd, four clicks") << 106 << "c 110,1.05 c 120,1.15 c 130,1.08 c 140,1.12" << 0
                                            << QPointF() << QPointF();
        QTest::newRow("abcd 107") << 107 << "c 110,1.05 c 120,1.15 c 130,1.08 c 140,1.12" << 5 << QPointF(110, 1.05)
                                  << QPointF(140, 1.12);
        QTest::newRow("impulse 108") << 108 << "c 110,1.05 c 115,1.1 c 120,1.08 c 125,1.15 c 130,1.12 c 135,1.18"
                                     << 7 << QPointF(110, 1.05) << QPointF(135, 1.18);
        QTest::newRow("three drives 109")
            << 109 << "c 110,1.05 c 115,1.1 c 120,1.08 c 125,1.15 c 130,1.12 c 135,1.18 c 140,1.16" << 8
            << QPointF(110, 1.05) << QPointF(140, 1.16);
        QTest::newRow("no tool 0") << 0 << drag << 0 << QPointF() << QPointF();
    }
    void toolCodes()
    {
        QFETCH(int, code);
        QFETCH(QString, script);
        QFETCH(int, count);
        QFETCH(QPointF, first);
        QFETCH(QPointF, last);
        // With the magnet on, points would move to nearby bars and no longer match the script.
        MagnetGuard magnet(false);
        host->setTool(Vantorel::DrawingTool, code);
        QSignalSpy made(host->selection(), &ChartSelection::selectionMade);
        play(pane, script);
        QCOMPARE(made.count(), count > 0 ? 1 : 0);
        if (count == 0)
            return;
        const QVector<QPointF> points = host->selection()->points();
        QCOMPARE(points.size(), count);
        QCOMPARE(host->selection()->plot(), static_cast<QwtPlot *>(pane));
        // Events land on whole pixels, so a point cannot come back exactly as scripted. The
        // comparison is made in canvas pixels and allows a total of two across both directions.
        auto near = [&](const QPointF &a, const QPointF &b) {
            return (canvasPointF(pane, a.x(), a.y()) - canvasPointF(pane, b.x(), b.y())).manhattanLength() <= 2;
        };
        QVERIFY2(near(points.first(), first), qPrintable(QString("%1,%2").arg(points.first().x()).arg(points.first().y())));
        QVERIFY2(near(points.last(), last), qPrintable(QString("%1,%2").arg(points.last().x()).arg(points.last().y())));
        QVERIFY(!picker()->isActive());
    }

    void magnetSnapsEveryPoint()
    {
        MagnetGuard magnet(true);
        host->setTool(Vantorel::DrawingTool, 105);
        // The clicks miss their bars in both directions: 110.3 and 120.4 snap down to 110 and 120,
        // 129.6 snaps up to 130.
        play(pane, "c 110.3,1.05 c 120.4,1.15 c 129.6,1.05");
        const QVector<QPointF> points = host->selection()->points();
        QCOMPARE(points.size(), 4);
        QCOMPARE(points[0].x(), 110.0);
        QCOMPARE(points[1].x(), 120.0);
        QCOMPARE(points[2].x(), 130.0);
    }

    void codesAndModes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("mode");
        // The two arrays are read in parallel, so an entry added to one needs its partner at the
        // same index in the other, and the loop bound has to grow too. Index 9, for example, pairs
        // code 103 with mode 5.
        const int codes[] = {0, 1, 2, 3, 4, 5, 6, 101, 102, 103, 104, 105, 106, 107, 108, 109};
        const int modes[] = {0, 7, 8, 1, 2, 3, 4, 6, 9, 5, 10, 11, 12, 13, 14, 15};
        for (int i = 0; i < 16; ++i)
            QTest::newRow(qPrintable(QString::number(codes[i]))) << codes[i] << modes[i];
    }
    void codesAndModes()
    {
        QFETCH(int, code);
        QFETCH(int, mode);
        // Starts from another mode first, so a code that was ignored would leave mode 5 behind and
        // fail in the rows that expect something else.
        pane->setRubberBand(103);
        pane->setRubberBand(code);
        QCOMPARE(picker()->mode(), mode);
        // Codes outside the table leave the mode.
        pane->setRubberBand(7);
        pane->setRubberBand(100);
        QCOMPARE(picker()->mode(), mode);
        // Mode 0 is the one without a state machine, which is why code 0 collects no points.
        QCOMPARE(picker()->stateMachine() == nullptr, mode == 0);
    }

    void disablingEndsTheInput()
    {
        host->setTool(Vantorel::DrawingTool, 101);
        QSignalSpy made(host->selection(), &ChartSelection::selectionMade);
        play(pane, "p 120,1.05 m 130,1.08");
        QVERIFY(picker()->isActive());
        picker()->setDisabled(true);
        QVERIFY(!picker()->isActive());
        // The release that would have completed the line comes while the picker is disabled, so
        // the abandoned drag must not turn into a selection.
        play(pane, "r 130,1.08");
        picker()->setDisabled(false);
        QCOMPARE(made.count(), 0);
    }

    void modeChangeAbandonsTheInput()
    {
        host->setTool(Vantorel::DrawingTool, 105);
        QSignalSpy made(host->selection(), &ChartSelection::selectionMade);
        play(pane, "c 110,1.05 c 120,1.15");
        // Two of the three triangle clicks are done. If they survived the change of mode, the next
        // click would complete a selection; as a line, a single click gives none.
        pane->setRubberBand(101);
        play(pane, "c 130,1.05");
        QCOMPARE(made.count(), 0);
    }

    void selectionWithoutPickerIsNotAnnounced()
    {
        ChartSelection selection;
        QSignalSpy made(&selection, &ChartSelection::selectionMade);
        // The points are stored even though no picker is set; only the signal is held back and the
        // plot stays null.
        selection.saveSelection(QVector<QPointF>{{1, 2}, {3, 4}, {5, 6}});
        QCOMPARE(made.count(), 0);
        QCOMPARE(selection.plot(), nullptr);
        QCOMPARE(selection.pointsMap().keys(), QStringList({"p1", "p2", "p3"}));
        QCOMPARE(selection.pointsMap().value("p2").toPointF(), QPointF(3, 4));
    }

    void trackerTexts()
    {
        // A child of the canvas but on the stack, so it is destroyed when the test returns, before
        // cleanup() deletes the canvas.
        TrackerPicker tracker(pane->canvas());
        // Disabled, it does not react to canvas events; only its text function is used.
        tracker.setEnabled(false);
        tracker.setDisplayDigits(5);
        tracker.setMode(PlotPicker::HorizontalLineMode);
        pane->canvas()->setLocale(QLocale(QLocale::German));
        // The price is cut to the five display digits and written in the canvas's locale, not the
        // default one.
        QCOMPARE(tracker.text(QPointF(150, 1.105234)), QString("1,10523"));
        pane->canvas()->setLocale(QLocale::c());
        QCOMPARE(tracker.text(QPointF(150, 1.105234)), QString("1.10523"));
        tracker.setMode(PlotPicker::VerticalLineMode);
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(qint64(pane->samples()->timestamp[150]));
        // Bar 150.2 belongs to bar 150, whose timestamp is in milliseconds.
        QCOMPARE(tracker.text(QPointF(150.2, 1.1)), QLocale::c().toString(t, QLocale::ShortFormat));
        tracker.setMode(PlotPicker::RectangleMode);
        QCOMPARE(tracker.text(QPointF(150, 1.1)), QString());
        // Without bars there is no time to show.
        pane->setCandles(QSharedPointer<TACandles>());
        // Back to the mode that shows a time: rectangle mode is empty anyway and would prove
        // nothing about missing bars.
        tracker.setMode(PlotPicker::VerticalLineMode);
        QCOMPARE(tracker.text(QPointF(150, 1.1)), QString());
    }

    void slopes_data()
    {
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<QPointF>("q");
        QTest::addColumn<double>("pointSize");
        QTest::addColumn<double>("slope"); // NaN: none
        const double none = std::nan("");
        // The slope is in points per minute, from q to p: (1.1050 - 1.1000) / 0.0001 = 50 points
        // over 30 one-minute bars, about 1.67.
        QTest::newRow("up over 30 minutes") << QPointF(30, 1.1050) << QPointF(0, 1.1000) << 0.0001 << 50.0 / 30;
        QTest::newRow("down") << QPointF(30, 1.0950) << QPointF(0, 1.1000) << 0.0001 << -50.0 / 30;
        // Both positions round to bar 10, so no time passes and there is no slope. A point size of
        // zero in the next row would likewise mean dividing by zero.
        QTest::newRow("same bar") << QPointF(10.2, 1.2) << QPointF(9.8, 1.1) << 0.0001 << none;
        QTest::newRow("no point size") << QPointF(30, 1.1050) << QPointF(0, 1.1000) << 0.0 << none;
    }
    void slopes()
    {
        QFETCH(QPointF, p);
        QFETCH(QPointF, q);
        QFETCH(double, pointSize);
        QFETCH(double, slope);
        host->setBars(ChartHost::fromPrices(QVector<double>(60, 1.1), QVector<double>(60, 1.101),
                                            QVector<double>(60, 1.099), QVector<double>(60, 1.1)));
        picker()->setPointSize(pointSize);
        const double s = picker()->slope(p, q);
        // NaN never equals itself, so the rows without a slope need their own check.
        if (std::isnan(slope))
            QVERIFY(std::isnan(s));
        else
            QVERIFY2(std::abs(s - slope) < 1e-9, qPrintable(QString::number(s)));
    }

    void noBarsNoTime()
    {
        pane->setCandles(QSharedPointer<TACandles>());
        QVERIFY(!picker()->timeAt(10).isValid());
        QVERIFY(std::isnan(picker()->slope(QPointF(30, 1.2), QPointF(0, 1.1))));
        // A candle object without bars must behave like no candle object at all: an invalid time,
        // with no read past the end of the data.
        pane->setCandles(QSharedPointer<TACandles>::create());
        QVERIFY(!picker()->timeAt(10).isValid());
    }

    void fibonacciPreview()
    {
        const QColor band(255, 0, 255);
        picker()->setRubberBandPen(QPen(band));
        host->setTool(Vantorel::DrawingTool, 104);
        // The button stays down, since the preview is only there to be grabbed while the drag is
        // active. The release follows after the checks.
        play(pane, "p 120,1.05 m 140,1.15");
        const QImage img = pane->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPointF a = canvasPointF(pane, 120, 1.05), b = canvasPointF(pane, 140, 1.15);
        for (double ratio : {0.0, 0.236, 0.382, 0.5, 0.618, 0.786, 1.0}) {
            // Levels are measured back from the end of the drag: ratio 0 lies at 1.15, ratio 1 at
            // the start price 1.05, and 0.5 at 1.10.
            const int y = qRound(b.y() - ratio * (b.y() - a.y()));
            QVERIFY2(hasColorNear(img, QPoint(int((a.x() + b.x()) / 2), y), band, 1), qPrintable(QString::number(ratio)));
        }
        play(pane, "r 140,1.15");
    }

    void channelPreview()
    {
        const QColor band(255, 0, 255);
        picker()->setRubberBandPen(QPen(band));
        host->setTool(Vantorel::DrawingTool, 103);
        play(pane, "p 110,1.05 m 130,1.1 r 130,1.1 h 120,1.15");
        const QImage img = pane->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The base line and its parallel through the offset point, 10 bars on.
        QVERIFY(hasColorNear(img, canvasPoint(pane, 120, 1.075), band, 1));
        // The base line rises 0.05 over 20 bars and so is at 1.075 for bar 120. The cursor at 1.15
        // is 0.075 above it, which puts the parallel at 1.1 + 0.075 = 1.175 for bar 130.
        QVERIFY(hasColorNear(img, canvasPoint(pane, 130, 1.175), band, 1));
        // Completes the channel, so the test does not end with an open input.
        play(pane, "c 120,1.15");
    }
};

VANTOREL_TEST_CLASS(tst_Pickers)
#include "tst_Pickers.moc"
