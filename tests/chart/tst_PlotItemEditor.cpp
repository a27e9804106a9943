/*
 * Drives the selection, move and eraser tools of a price pane with simulated mouse events and menu
 * actions, then checks the items, the editor's selection and the number of signals. Before each
 * test init() builds a new chart, takes the editor from the pane's tool set and sets the selection
 * tool; tests that drag or erase by mouse switch tools after that. Places are given as bar and
 * price and turned into canvas pixels just before a click. Signal spies are made after the setup
 * they must not count, so the expected counts cover only the action under test.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "DrawingFixture.h"
#include "chart/CandlePlot.h"
#include "chart/PlotMarker.h"
#include "chart/PlotShapeItem.h"
#include "chart/PlotTextLabel.h"
#include "chart/TimeScaleDraw.h"
#include "chart/TradePlotMarker.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/DrawingFactory.h"
#include "chart/drawings/DrawingType.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/Magnet.h"
#include "chart/interaction/PlotItemEditor.h"

#include <QAction>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <qwt_scale_draw.h>

using namespace drawingtest;
using drawingobjects::AbstractDrawing;

class tst_PlotItemEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartHost> host;
    // Not owned here. Both pointers are set again in init() and must not be used once cleanup()
    // has reset the host.
    CandlePlot *pane = nullptr;
    PlotItemEditor *editor = nullptr;

    // The two points become the drawing's p1 and p2. Tests click halfway between them: for (120,
    // 1.05) and (140, 1.15) that is bar 130 at 1.10.
    AbstractDrawing *segment(const QPointF &a, const QPointF &b)
    {
        return drawAs<AbstractDrawing>(*host, pane, 0, {a, b}, QPen(), QBrush(), 0);
    }
    // The result is rounded to whole pixels, so a price read back after a drag is compared with a
    // tolerance.
    QPoint at(double x, double y) const { return canvasPoint(pane, x, y); }

private slots:
    void init()
    {
        // The host pointer is filled by this call, so it has to come before the two lines that use
        // the pane and the host.
        pane = walkPane(host);
        editor = ChartPaneToolSet::of(pane)->plotItemEditor();
        host->setTool(Vantorel::SelectionTool, 0);
    }
    void cleanup() { host.reset(); }

    void clicksSelect()
    {
        AbstractDrawing *a = segment({120, 1.05}, {140, 1.15});
        AbstractDrawing *b = segment({150, 1.05}, {170, 1.15});
        auto *label = DrawingFactory::of(pane)->createTextLabel(QPointF(185, 1.18), "Label", QFont(), QPen(Qt::black),
                                                                 QBrush(Qt::yellow));
        pane->addDrawing(label);
        QSignalSpy changed(editor, &PlotItemEditor::selectionChanged);
        QWidget *canvas = pane->canvas();

        // The middle of the first segment. The selection goes from nothing to one item, which is
        // one signal.
        click(canvas, at(130, 1.10));
        QCOMPARE(changed.count(), 1);
        QVERIFY(a->isSelected());
        QCOMPARE(editor->selectedItems(), QList<QwtPlotItem *>{a});

        // Empty canvas: nothing changes.
        click(canvas, at(110, 1.19));
        QCOMPARE(changed.count(), 1);
        QVERIFY(a->isSelected());

        // Shift toggles the clicked item and leaves the rest alone: the first click adds b after
        // a, the second takes b out again. Each one changes the selection, so the count goes from
        // 1 to 2 to 3.
        click(canvas, at(160, 1.10), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(editor->selectedItems(), (QList<QwtPlotItem *>{a, b}));
        click(canvas, at(160, 1.10), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(editor->selectedItems(), QList<QwtPlotItem *>{a});

        // An already selected drawing stays selected, with no signal.
        click(canvas, at(130, 1.10));
        QCOMPARE(changed.count(), 3);

        // A text label clears the selection, once.
        const QPoint labelCorner = dynamic_cast<PlotTextLabel *>(label)->position().toPoint();
        // The label's position is its corner in canvas pixels, so three pixels right and down
        // lands inside the label and not on its edge.
        click(canvas, labelCorner + QPoint(3, 3));
        QCOMPARE(changed.count(), 4);
        QVERIFY(!editor->hasSelection());
        // The selection is already empty, so a second click on the label has nothing to clear and
        // the count stays at 4.
        click(canvas, labelCorner + QPoint(3, 3));
        QCOMPARE(changed.count(), 4);
    }

    void hidingDeselects()
    {
        AbstractDrawing *a = segment({120, 1.05}, {140, 1.15});
        editor->selectPlotItem(a);
        QVERIFY(editor->selectedItems().contains(a));
        QSignalSpy changed(editor, &PlotItemEditor::selectionChanged);
        // Hiding a selected item takes it out of the selection as a side effect, with one signal.
        a->setVisible(false);
        QVERIFY(!editor->hasSelection());
        QCOMPARE(changed.count(), 1);
        // A hidden item refuses selection, so nothing changes and no signal is added.
        a->setSelected(true);
        QVERIFY(!a->isSelected());
        QCOMPARE(changed.count(), 1);
    }

    void detachedWhileSelected()
    {
        AbstractDrawing *a = segment({120, 1.05}, {140, 1.15});
        editor->selectPlotItem(a);
        QSignalSpy changed(editor, &PlotItemEditor::selectionChanged);
        // From here on only the editor is asked, so the test does not depend on whether the
        // drawing outlives its removal.
        pane->removeDrawing(a);
        QVERIFY(!editor->hasSelection());
        QCOMPARE(changed.count(), 1);
    }

    void moveDragsTheMovableOne()
    {
        // With the magnet on, a dropped item could be pulled away from the cursor, and the exact
        // positions expected below would not hold.
        MagnetGuard magnet(false);
        AbstractDrawing *lower = segment({120, 1.05}, {140, 1.15});
        AbstractDrawing *upper = segment({120, 1.05}, {140, 1.15});
        // Both segments cover the same pixels and this one is on top, so it would take the press
        // if the Movable attribute were not looked at. With the attribute off, the press has to go
        // through to the segment below.
        upper->setZ(lower->z() + 1);
        upper->setDrawingAttribute(AbstractDrawing::Movable, false);
        host->setTool(Vantorel::MoveTool, 0);
        // A little past ten bars: a move lands on the bar its new position lies in.
        drag(pane->canvas(), at(130, 1.10), at(140.3, 1.10));
        QCOMPARE(upper->p1(), QPointF(120, 1.05));
        // Ten bars on, whole bars after the move.
        QCOMPARE(lower->p1().x(), 130.0);
        // Both ends move by the same amount: about 10.3 bars takes 120 to 130.3 and 140 to 150.3,
        // which land on bars 130 and 150. The length of 20 bars is kept.
        QCOMPARE(lower->p2().x(), 150.0);
        // The drag stays on one pixel row, so the price must not change beyond floating-point
        // rounding.
        QVERIFY(std::abs(lower->p1().y() - 1.05) < 1e-9);
        QVERIFY(lower->isSelected());
        QVERIFY(lower->isVisible());
    }

    void dragPaintsOnTheOverlay()
    {
        MagnetGuard magnet(false);
        segment({120, 1.05}, {140, 1.15});
        // Counts how often the plot paints its items, which shows whether a mouse move repaints
        // the whole canvas.
        auto *probe = new PaintProbe;
        probe->attach(pane);
        host->setTool(Vantorel::MoveTool, 0);
        renderCanvas(pane);
        QWidget *canvas = pane->canvas();
        press(canvas, at(130, 1.10));
        QApplication::processEvents();
        // The starting count is taken after the press because the press itself may repaint the
        // canvas. Only the moves must cost no paint.
        const int afterPress = probe->paints;
        for (int i = 1; i <= 20; ++i) {
            moveTo(canvas, at(130 + i, 1.10), Qt::LeftButton);
            // Events are processed after each move, so a repaint asked for by one move is carried
            // out and counted before the next one comes.
            QApplication::processEvents();
        }
        QCOMPARE(probe->paints, afterPress);
        release(canvas, at(150, 1.10));
        QApplication::processEvents();
        // The drop does have to repaint, since the moved drawing now belongs in the canvas at its
        // new place.
        QVERIFY(probe->paints > afterPress);
    }

    void dragLeavesNoTrail()
    {
        MagnetGuard magnet(false);
        const QColor red(230, 0, 0);
        host->addDrawing(pane, {{"drawingTool", 2}, {"pen", QPen(red, 3)},
                                {"points", QVariantMap{{"p1", QPointF(150, 1.1)}}}});
        host->setTool(Vantorel::MoveTool, 0);
        renderCanvas(pane);
        // Takes the picture from the screen and not from a fresh render of the plot, so pixels
        // left behind by an earlier drag step would be seen. Waiting paint events are handled
        // first.
        auto screen = [&] {
            QApplication::processEvents();
            return QGuiApplication::primaryScreen()->grabWindow(host->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        // Looks at bar 110 while the mouse works at bar 170, so the sampled pixels are on the line
        // but far from the cursor. The point is mapped to the host because the grabbed picture
        // covers the host's window.
        auto onScreen = [&](double price) { return pane->canvas()->mapTo(host.get(), at(110, price)); };
        QWidget *canvas = pane->canvas();
        press(canvas, at(170, 1.1));
        // The steps are 0.02 apart, so price - 0.02 is where the line was one step earlier: at
        // 1.14 the place at 1.12 must be clear, and so must the start at 1.1.
        for (double price : {1.12, 1.14, 1.16}) {
            moveTo(canvas, at(170, price), Qt::LeftButton);
            const QImage img = screen();
            QVERIFY2(hasColorNear(img, onScreen(price), red, 2), qPrintable(QString::number(price)));
            QVERIFY2(!hasColorNear(img, onScreen(price - 0.02), red, 2), qPrintable(QString::number(price)));
            QVERIFY(!hasColorNear(img, onScreen(1.1), red, 2));
        }
        release(canvas, at(170, 1.16));
        const QImage img = screen();
        QVERIFY(hasColorNear(img, onScreen(1.16), red, 2));
    }

    void horizontalLineMarkerFollowsThePrice()
    {
        MagnetGuard magnet(false);
        QwtPlotMarker *marker = DrawingFactory::of(pane)->createHLineMarker(1.1, QPen(Qt::blue, 1));
        pane->addDrawing(marker);
        host->setTool(Vantorel::MoveTool, 0);
        // Anywhere along the line, within its tolerance.
        drag(pane->canvas(), at(190, 1.1) + QPoint(0, 1), at(190, 1.15));
        // A horizontal line moves in price only. The drag also starts and ends at bar 190, and
        // none of that may reach x.
        QCOMPARE(marker->xValue(), 0.0);
        QVERIFY(std::abs(marker->yValue() - 1.15) < 0.001);
        // The label has to be written again for the new price, in the same format as the right
        // axis uses.
        QCOMPARE(marker->label().text(), pane->axisScaleDraw(QwtPlot::yRight)->label(marker->yValue()).text());
        QVERIFY(dynamic_cast<PlotMarker *>(marker)->isSelected());
    }

    void textLabelCornerJumpsToTheMouse()
    {
        auto *label = dynamic_cast<PlotTextLabel *>(DrawingFactory::of(pane)->createTextLabel(
            QPointF(300, 200), "A longer label", QFont(), QPen(Qt::black), QBrush(Qt::yellow), true));
        pane->addDrawing(label);
        host->setTool(Vantorel::MoveTool, 0);
        // The press is 30 pixels right and 5 down from the corner. If that offset were kept, the
        // label would end at (370, 245), but the corner itself goes to the drop point.
        drag(pane->canvas(), QPoint(330, 205), QPoint(400, 250));
        QCOMPARE(label->position(), QPointF(400, 250));
    }

    void erasingThroughTheMenu()
    {
        AbstractDrawing *a = segment({120, 1.05}, {140, 1.15});
        editor->selectPlotItem(a);
        QAction action;
        // The slot takes no arguments, so the canvas point travels in the data of the action that
        // triggers it.
        action.setData(at(130, 1.10));
        connect(&action, &QAction::triggered, editor, qOverload<>(&PlotItemEditor::eraseItem));
        QSignalSpy changed(editor, &PlotItemEditor::selectionChanged);
        action.trigger();
        QVERIFY(!editor->hasSelection());
        QVERIFY(pane->drawings().isEmpty());
        QCOMPARE(changed.count(), 1);
        // A point without an item, and the null point, do nothing.
        segment({120, 1.05}, {140, 1.15});
        // A new segment stands in the pane by now, so a wrongly handled point would have something
        // to erase.
        action.setData(QPoint());
        action.trigger();
        action.setData(at(190, 1.01));
        action.trigger();
        QCOMPARE(pane->drawings().size(), 1);
    }

    void eraserHitsShapesInPixels()
    {
        TimeScaleDraw *tsd = pane->timeScaleDraw();
        QPainterPath path;
        path.addRect(QRectF(QPointF(110, 1.02), QPointF(120, 1.04)));
        // The path is in bars and prices, while the item also needs the times of its first and
        // last bar, here read from the same scale for bars 110 and 120.
        auto *shape = new PlotShapeItem(tsd, path, tsd->timeAt(110), tsd->timeAt(120));
        shape->setYAxis(QwtPlot::yRight);
        shape->attach(pane);
        pane->addDrawing(shape);
        host->setTool(Vantorel::EraserTool, 0);
        // Far above it in pixels, though within six price units.
        click(pane->canvas(), at(115, 1.15));
        QVERIFY(pane->drawings().contains(shape));
        // Two pixels above the top edge at 1.04 is close enough to hit. The click before was only
        // 0.11 away in price, so a distance measured in plot units would have erased the shape
        // there.
        click(pane->canvas(), at(115, 1.04) + QPoint(0, -2));
        QVERIFY(pane->drawings().isEmpty());
    }

    void raiseKeepsTheDrawingRegistered()
    {
        AbstractDrawing *a = segment({120, 1.05}, {140, 1.15});
        AbstractDrawing *b = segment({150, 1.05}, {170, 1.15});
        editor->selectPlotItem(a);
        const double z = a->z();
        QAction forward;
        forward.setData(at(130, 1.10));
        connect(&forward, &QAction::triggered, editor, &PlotItemEditor::bringForward);
        forward.trigger();
        // Qwt takes an attached item out of the plot and puts it back to change its z. The drawing
        // list and the selection must both survive that, and the list order follows the new
        // stacking.
        QCOMPARE(a->z(), z + 10);
        QCOMPARE(pane->drawings(), (QList<QwtPlotItem *>{b, a}));
        QVERIFY(a->isSelected());
        QCOMPARE(editor->selectedItems(), QList<QwtPlotItem *>{a});

        QAction backward;
        backward.setData(at(130, 1.10));
        connect(&backward, &QAction::triggered, editor, &PlotItemEditor::sendBackward);
        backward.trigger();
        // Two steps back, because the first only undoes the raise: z + 10, then z, then z - 10,
        // which puts a below b.
        backward.trigger();
        QCOMPARE(a->z(), z - 10);
        QCOMPARE(pane->drawings(), (QList<QwtPlotItem *>{a, b}));

        // Raised and lowered, it is still saved and read back.
        QTemporaryDir dir;
        QSettings out(dir.filePath("chart.ini"), QSettings::IniFormat);
        ChartHost::writeDrawings(pane, out);
        // Puts the values into the file before a second QSettings object opens it.
        out.sync();
        ChartHost other;
        other.setBars(ChartHost::randomWalk(200));
        QSettings in(dir.filePath("chart.ini"), QSettings::IniFormat);
        QCOMPARE(ChartHost::readDrawings(other.pricePane(), in), 2);
    }

    void penAndBrushOfTheSelection()
    {
        AbstractDrawing *a = segment({120, 1.05}, {140, 1.15});
        QwtPlotMarker *line = DrawingFactory::of(pane)->createHLineMarker(1.1, QPen(Qt::blue));
        pane->addDrawing(line);
        QwtPlotMarker *text = DrawingFactory::of(pane)->createTextMarker(QPointF(150, 1.15), "T", QFont(), QPen(Qt::black),
                                                                         QBrush(Qt::white));
        pane->addDrawing(text);
        editor->selectPlotItem(a);
        editor->selectPlotItem(line, Qt::ShiftModifier);
        editor->selectPlotItem(text, Qt::ShiftModifier);
        // One pen reaches three kinds of item in different ways: the drawing takes it whole, the
        // line marker takes it as its line pen, and the text marker uses only its colour for the
        // text.
        editor->setSelectedItemsPen(QPen(Qt::green, 3));
        QCOMPARE(a->pen(), QPen(Qt::green, 3));
        QCOMPARE(line->linePen(), QPen(Qt::green, 3));
        QCOMPARE(text->label().color(), QColor(Qt::green));
        editor->setSelectedItemsBrush(QBrush(Qt::red));
        QCOMPARE(a->brush(), QBrush(Qt::red));
        // For the text marker the brush goes behind the text.
        QCOMPARE(text->label().backgroundBrush(), QBrush(Qt::red));
    }

    void tradeMarkerReportsOnlyRealMoves()
    {
        MagnetGuard magnet(false);
        auto *marker = new TradePlotMarker(pane->timeScaleDraw());
        marker->setLineStyle(QwtPlotMarker::HLine);
        marker->setLinePen(QPen(Qt::red, 2));
        marker->setAttribute(PlotMarker::Movable);
        marker->setAttribute(PlotMarker::Selectable);
        marker->setYAxis(QwtPlot::yRight);
        marker->setYValue(1.1);
        // Attached to the plot without addDrawing(), so the move tool must find items that are not
        // in the pane's drawing list.
        marker->attach(pane);
        QSignalSpy changed(marker, &TradePlotMarker::valueChanged);
        host->setTool(Vantorel::MoveTool, 0);
        // A press and release at one place is no move, so it must not report a new value.
        click(pane->canvas(), at(150, 1.1));
        QCOMPARE(changed.count(), 0);
        drag(pane->canvas(), at(150, 1.1), at(150, 1.12));
        QCOMPARE(changed.count(), 1);
        // The second signal argument is the new price. It comes from a pixel row, hence the
        // tolerance.
        QVERIFY(std::abs(changed.at(0).at(1).toDouble() - 1.12) < 0.001);
    }

    void requestEditAttributes()
    {
        QSignalSpy edit(editor, &PlotItemEditor::editAttributes);
        // A null item is accepted and ignored, with no signal sent.
        editor->requestEditAttributes(nullptr);
        QCOMPARE(edit.count(), 0);
        AbstractDrawing *a = segment({120, 1.05}, {140, 1.15});
        editor->requestEditAttributes(a);
        QCOMPARE(edit.count(), 1);
    }
};

VANTOREL_TEST_CLASS(tst_PlotItemEditor)
#include "tst_PlotItemEditor.moc"
