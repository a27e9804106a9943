/*
 * Exercises the factory that turns option maps, saved maps or direct arguments into items attached
 * to a pane. Each slot starts with a new pane and its factory, creates an item, casts it to the
 * concrete type and compares its properties with the input. The later slots go further and check
 * what reaches the screen: they grab the canvas before and after an item is added and examine the
 * pixels that changed. They switch automatic replotting off first, so the two grabs differ by the
 * new item.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "DrawingFixture.h"
#include "chart/CandlePlot.h"
#include "chart/PlotMarker.h"
#include "chart/PlotTextLabel.h"
#include "chart/ReindexPlotItem.h"
#include "chart/RichTextRewrite.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/DrawingFactory.h"
#include "chart/drawings/DrawingType.h"

#include <QTest>
#include <qwt_plot_canvas.h>
#include <qwt_plot_textlabel.h>
#include <qwt_scale_draw.h>
#include <qwt_text.h>
#include <qwt_symbol.h>

using namespace drawingtest;
using drawingobjects::AbstractDrawing;

class tst_DrawingFactory : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartHost> host;
    // Both pointers depend on the host: init() sets them for each test and each data row, and
    // cleanup() ends their use.
    CandlePlot *pane = nullptr;
    DrawingFactory *factory = nullptr;

private slots:
    void init()
    {
        pane = walkPane(host);
        factory = ChartHost::drawingFactory(pane);
    }
    void cleanup() { host.reset(); }

    void ofFindsThePanesFactory() { QCOMPARE(DrawingFactory::of(pane), factory); }

    void trendOptions_data()
    {
        QTest::addColumn<QVariant>("options");
        QTest::addColumn<int>("expected");
        // An invalid QVariant marks the row in which the option is left out of the map; the row
        // with 0 passes an explicit zero. The two must not be confused, since leaving it out keeps
        // ExtendRight while zero clears it.
        QTest::newRow("constructor default") << QVariant() << int(AbstractDrawing::ExtendRight);
        QTest::newRow("plain segment") << QVariant(0) << 0;
        QTest::newRow("both ways") << QVariant(0xa) << 0xa;
    }
    void trendOptions()
    {
        QFETCH(QVariant, options);
        QFETCH(int, expected);
        QVariantMap o{{"drawingTool", 0},
                      {"points", QVariantMap{{"p1", QPointF(10, 1.10)}, {"p2", QPointF(20, 1.20)}}}};
        if (options.isValid())
            o.insert("drawingOptions", options);
        auto *d = dynamic_cast<AbstractDrawing *>(factory->createDrawing(o));
        QVERIFY(d);
        QCOMPARE(d->drawingType(), 0);
        QCOMPARE(d->drawingOptions(), expected);
        QCOMPARE(d->p1(), QPointF(10, 1.10));
        QCOMPARE(d->p2(), QPointF(20, 1.20));
        // The item arrives attached to the pane and bound to the right-hand price axis, although
        // it is not yet among the pane's drawings.
        QCOMPARE(d->yAxis(), int(QwtPlot::yRight));
        QCOMPARE(d->plot(), static_cast<QwtPlot *>(pane));
        QVERIFY(!pane->drawings().contains(d)); // registering is the caller's part
    }

    void unknownToolGivesNull()
    {
        // A refused tool number must leave nothing behind on the plot, so the item count is
        // compared as well as the null result.
        const int before = pane->itemList().size();
        QVERIFY(!factory->createDrawing({{"drawingTool", 99}}));
        QVERIFY(!factory->createDrawing({{"drawingTool", -1}}));
        QCOMPARE(pane->itemList().size(), before);
    }

    void missingToolIsATrendLine()
    {
        // An empty map falls back to type 0, and the missing points leave p1 at the origin.
        auto *d = dynamic_cast<AbstractDrawing *>(factory->createDrawing({}));
        QVERIFY(d);
        QCOMPARE(d->drawingType(), 0);
        QCOMPARE(d->p1(), QPointF());
    }

    void textMarkerIgnoresOptions()
    {
        QFont font;
        font.setPointSize(14);
        // The options entry has no effect here, and the marker ends up movable and selectable. The
        // pen supplies the text colour and the brush the label's background.
        QwtPlotItem *item = factory->createDrawing({{"drawingTool", 6},
                                                    {"drawingOptions", 0xa},
                                                    {"text", "Note"},
                                                    {"font", font},
                                                    {"pen", QPen(Qt::red)},
                                                    {"brush", QBrush(Qt::yellow)},
                                                    {"points", QVariantMap{{"p1", QPointF(120, 1.1)}}}});
        auto *marker = dynamic_cast<PlotMarker *>(item);
        QVERIFY(marker);
        QCOMPARE(marker->drawingType(), 6);
        QCOMPARE(marker->label().text(), QString("Note"));
        QCOMPARE(marker->label().font().pointSize(), 14);
        QCOMPARE(marker->label().color(), QColor(Qt::red));
        QCOMPARE(marker->label().backgroundBrush(), QBrush(Qt::yellow));
        QCOMPARE(marker->value(), QPointF(120, 1.1));
        QVERIFY(marker->attributes() & PlotMarker::Movable);
        QVERIFY(marker->attributes() & PlotMarker::Selectable);
        // The marker also takes the timestamp of its bar: x is 120, so it holds the time of sample
        // 120.
        QCOMPARE(marker->time(), pane->samples()->timestamp[120]);
    }

    void symbolMarker()
    {
        // No pen is given; style and size alone decide the symbol's shape.
        QwtPlotItem *item = factory->createDrawing({{"drawingTool", 8},
                                                    {"style", int(QwtSymbol::Diamond)},
                                                    {"size", QSize(12, 12)},
                                                    {"brush", QBrush(Qt::green)},
                                                    {"points", QVariantMap{{"p1", QPointF(130, 1.05)}}}});
        auto *marker = dynamic_cast<PlotMarker *>(item);
        QVERIFY(marker);
        QCOMPARE(marker->drawingType(), 8);
        QVERIFY(marker->symbol());
        QCOMPARE(marker->symbol()->style(), QwtSymbol::Diamond);
        QCOMPARE(marker->symbol()->size(), QSize(12, 12));
    }

    void fromMapNeverMakesPlotItems_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("text marker") << 6;
        QTest::newRow("floating text") << 7;
        QTest::newRow("symbol marker") << 8;
        QTest::newRow("unknown") << 31;
    }
    void fromMapNeverMakesPlotItems()
    {
        // Types 6 and 8 are valid for createDrawing() but give null here, as does a number that
        // names no drawing, so callers must handle null when they restore from a map.
        QFETCH(int, type);
        QVERIFY(!factory->createFromMap({{"drawingType", type}}));
    }

    void fromMapWithoutTypeIsATrendLine()
    {
        // With no type in the map the result is type 0, and the pen is still applied.
        QwtPlotItem *item = factory->createFromMap({{"pen", QPen(Qt::darkRed)}});
        auto *d = dynamic_cast<AbstractDrawing *>(item);
        QVERIFY(d);
        QCOMPARE(d->drawingType(), 0);
        QCOMPARE(d->pen(), QPen(Qt::darkRed));
        QCOMPARE(d->plot(), static_cast<QwtPlot *>(pane));
    }

    void lineMarkerLabels()
    {
        // Without a text the label is whatever the axis prints for that position, so marker and
        // axis agree in format.
        auto *v = factory->createVLineMarker(150, QPen(Qt::black));
        QCOMPARE(v->label().text(), pane->axisScaleDraw(QwtPlot::xBottom)->label(150).text());
        QVERIFY(!v->label().text().isEmpty());
        // Black pen: white text on a black box.
        QCOMPARE(v->label().color(), QColor(Qt::white));
        QCOMPARE(v->label().backgroundBrush().color(), QColor(Qt::black));
        // A yellow pen is light, so the text on its box turns black.
        auto *h = factory->createHLineMarker(1.12345, QPen(Qt::yellow));
        QCOMPARE(h->label().text(), pane->axisScaleDraw(QwtPlot::yRight)->label(1.12345).text());
        QCOMPARE(h->label().color(), QColor(Qt::black));
        QCOMPARE(h->lineStyle(), QwtPlotMarker::HLine);
        QCOMPARE(h->yValue(), 1.12345);
        // A timestamp takes precedence over the x argument: 0 is passed, but the marker lands on
        // bar 170. The given text likewise replaces the axis label.
        auto *t = factory->createVLineMarker(0, QPen(Qt::black), "Open", pane->samples()->timestamp[170]);
        QCOMPARE(t->xValue(), 170.0);
        QCOMPARE(t->label().text(), QString("Open"));
    }

    void textLabelStaysAtItsPixel()
    {
        auto *label = dynamic_cast<PlotTextLabel *>(
            factory->createTextLabel(QPointF(150, 1.1), "Hi", QFont(), QPen(Qt::black), QBrush()));
        QVERIFY(label);
        // The chart point is converted to a canvas pixel once, at creation. Rescaling the axis
        // afterwards moves the bars beneath it but not the label.
        const QPointF at = label->position();
        QCOMPARE(at, canvasPointF(pane, 150, 1.1));
        pane->setAxisScale(QwtPlot::xBottom, 50, 150);
        pane->replot();
        QCOMPARE(label->position(), at);
        // With the last argument true the point is already in pixels and is stored without
        // conversion.
        auto *pixels = dynamic_cast<PlotTextLabel *>(
            factory->createTextLabel(QPointF(40, 30), "Px", QFont(), QPen(Qt::black), QBrush(), true));
        QCOMPARE(pixels->position(), QPointF(40, 30));
    }

    // A text item lays out its text when it paints, long after whoever gave it returned: it
    // holds the text as the rich-text rewrite wrote it, within its caps, and paints at once.
    // A text marker and a text label keep the text as given, to edit and save.
    void textPaintsAsTheRewriteWroteIt_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        // The shapes range from an ordinary tag to nesting 100000 levels deep, huge padding and
        // spans, and rows that have no table around them. The last character, x, sits at the
        // deepest level of the nested ones.
        const struct {
            const char *name;
            QString text;
        } shapes[] = {
            {"bold", QStringLiteral("<b>Buy</b>")},
            {"tables 4 deep", QStringLiteral("<table><tr><td>").repeated(4) + QLatin1Char('x')},
            {"tables 100 deep", QStringLiteral("<table><tr><td>").repeated(100) + QLatin1Char('x')},
            {"tables 10000 deep", QStringLiteral("<table><tr><td>").repeated(10000) + QLatin1Char('x')},
            {"div 100000 deep", QStringLiteral("<div>").repeated(100000) + QLatin1Char('x')},
            {"cell padding", QStringLiteral("<table cellpadding=1e8><tr><td>x</table>")},
            {"rows without a table", QStringLiteral("<tbody><tr><td>Breakout")},
            {"row without a table", QStringLiteral("Note<tbody><tr>x")},
            {"cell spanning the grid", QStringLiteral("<table><tr><td colspan=999 rowspan=999>x</table>")},
        };
        const char *kinds[] = {"text marker", "text label", "horizontal line", "vertical line"};
        // Four kinds times nine shapes give 36 rows. The kind number is also the switch value in
        // the test, so the order of the names must match its cases.
        for (int kind = 0; kind < 4; ++kind)
            for (const auto &shape : shapes)
                QTest::addRow("%s, %s", kinds[kind], shape.name) << kind << shape.text;
    }
    void textPaintsAsTheRewriteWroteIt()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        // With automatic replotting off, the first grab shows the pane without the item, and
        // adding the item does not repaint it until the test asks.
        pane->setAutoReplot(false);
        pane->replot();
        const QImage before = pane->canvas()->grab().toImage();
        QwtText label;
        const QPen pen(Qt::black);
        const QBrush brush(Qt::yellow);
        switch (kind) {
        case 0: {
            auto *marker = static_cast<PlotMarker *>(
                factory->createTextMarker(QPointF(150, 1.1), text, QFont(), pen, brush, 0));
            label = marker->label();
            // The marker holds two texts: the label carries the rewritten one for painting,
            // labelText() the one that was given.
            QCOMPARE(marker->labelText(), text);
            break;
        }
        case 1: {
            auto *item = static_cast<PlotTextLabel *>(
                factory->createTextLabel(QPointF(150, 1.1), text, QFont(), pen, brush, false));
            label = item->text();
            QCOMPARE(item->sourceText(), text);
            break;
        }
        // For the line markers only the painted label is read; there is no check of a retained
        // source text.
        case 2:
            label = factory->createHLineMarker(1.1, pen, text)->label();
            break;
        default:
            label = factory->createVLineMarker(150, pen, text, 0)->label();
            break;
        }
        // Guards the row itself: a text not recognised as rich text would make the comparisons
        // below meaningless.
        QVERIFY(RichTextRewrite::looksLikeRichText(text));
        // As the rewrite wrote it, and what its caps cut said after it.
        QCOMPARE(label.text(), RichTextRewrite::withNotice(text));
        QVERIFY(label.text().startsWith(RichTextRewrite::rewrite(text)));
        // The copy keeps the label's font, colours and flags and replaces just the text and
        // format. Equality of QwtText includes the text engine, so this also shows that the label
        // is set as rich text instead of relying on detection.
        QwtText as = label;
        as.setText(RichTextRewrite::withNotice(text), QwtText::RichText);
        QCOMPARE(label, as);
        // The picture: the item paints, a box of the text's own size.
        pane->replot();
        const QImage after = pane->canvas()->grab().toImage();
        QCOMPARE(after.size(), before.size());
        // Each differing pixel adds one. More than 20 are required, so a stray pixel does not pass
        // for a painted label.
        int changed = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                changed += after.pixel(x, y) != before.pixel(x, y);
        QVERIFY(changed > 20);
        // If the tags were shown literally, the rewritten text would be as wide as the plain one;
        // being narrower shows they were interpreted.
        const QFont font;
        QwtText plain = label;
        plain.setText(text, QwtText::PlainText);
        QwtText rewritten = label;
        rewritten.setText(RichTextRewrite::rewrite(text), QwtText::RichText);
        QVERIFY(rewritten.textSize(font).width() < plain.textSize(font).width());
    }

    // A text drawing's table shows its rows and cells: the four words of a two-by-two table
    // are drawn, one in each quarter of the text's box, in the drawing's colour.
    void textTableIsDrawn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("background");
        const struct {
            const char *name;
            QString text;
        } tables[] = {
            {"on one line", QStringLiteral("<table border=1><tr><td>WWWW</td><td>MMMM</td></tr>"
                                           "<tr><td>HHHH</td><td>NNNN</td></tr></table>")},
            {"one tag a line", QStringLiteral("<table border=\"1\">\n  <tr>\n    <td>WWWW</td>\n    <td>MMMM</td>\n  </tr>\n"
                                              "  <tr>\n    <td>HHHH</td>\n    <td>NNNN</td>\n  </tr>\n</table>")},
            {"without closing tags", QStringLiteral("<table><tr><td>WWWW<td>MMMM<tr><td>HHHH<td>NNNN</table>")},
            {"with a heading", QStringLiteral("Levels<table cellpadding=4><tr><th>WWWW<th>MMMM<tr><td>HHHH<td>NNNN</table>")},
        };
        // Four tables in four variants give 16 rows. The variants without a background matter
        // because the text's box must then be found from the letters alone.
        for (const auto &t : tables) {
            QTest::addRow("text label, %s", t.name) << 1 << t.text << true;
            QTest::addRow("text marker, %s", t.name) << 0 << t.text << true;
            QTest::addRow("text label without background, %s", t.name) << 1 << t.text << false;
            QTest::addRow("text marker without background, %s", t.name) << 0 << t.text << false;
        }
    }
    void textTableIsDrawn()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, background);
        // The rewrite keeps the table's rows and cells with their words.
        const QString written = RichTextRewrite::rewrite(text);
        // Row tags are counted with their closing bracket, cell tags without it, so cells may
        // carry attributes. Two rows and four cells must remain even where the input left out
        // closing tags.
        QCOMPARE(written.count(QStringLiteral("<tr>")), 2);
        QCOMPARE(written.count(QStringLiteral("<td")) + written.count(QStringLiteral("<th")), 4);
        for (const char *word : {"WWWW", "MMMM", "HHHH", "NNNN"})
            QVERIFY(written.contains(QLatin1String(word)));

        pane->setAutoReplot(false);
        pane->replot();
        const QImage before = pane->canvas()->grab().toImage();
        QFont font;
        // A large font gives each word enough solid pixels for the counts below.
        font.setPointSize(18);
        const QPen pen(QColor(0, 0, 255));
        const QBrush brush = background ? QBrush(QColor(255, 255, 200)) : QBrush();
        if (kind == 0)
            QVERIFY(factory->createTextMarker(QPointF(150, 1.1), text, font, pen, brush, 0));
        else
            QVERIFY(factory->createTextLabel(QPointF(150, 1.1), text, font, pen, brush, false));
        pane->replot();
        const QImage after = pane->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The drawing's box, by its background, and the text pixels in it.
        QRect box;
        QVector<QPoint> ink;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x) {
                const QColor c = after.pixelColor(x, y);
                // Pixels equal to the first grab belong to the chart, so blue parts of the chart
                // itself are not mistaken for letters.
                if (after.pixel(x, y) == before.pixel(x, y))
                    continue;
                if (background && c == brush.color())
                    box |= QRect(x, y, 1, 1);
                else if (c.blue() > 150 && c.red() < 120 && c.green() < 120)
                    ink.append(QPoint(x, y));
            }
        // Without a background no pixel can mark the box, so it becomes the bounds of all the
        // letter pixels, and the filter that follows drops none.
        if (!background)
            for (const QPoint &p : qAsConst(ink))
                box |= QRect(p, QSize(1, 1));
        QVERIFY(!box.isEmpty());
        // With a background this narrows the area from the whole box to the letters inside it, so
        // padding does not shift the centre used for the quarters.
        QRect inkBox;
        for (const QPoint &p : qAsConst(ink))
            if (box.contains(p))
                inkBox |= QRect(p, QSize(1, 1));
        QVERIFY2(inkBox.height() > 20 && inkBox.width() > 40,
                 qPrintable(QStringLiteral("ink %1x%2 in a box of %3x%4")
                                .arg(inkBox.width()).arg(inkBox.height()).arg(box.width()).arg(box.height())));
        // A word in each quarter of the cells' part of the box.
        const QPoint centre = inkBox.center();
        // The index is 1 for the right half plus 2 for the lower half, since y grows downwards. A
        // pixel of NNNN lies right and below, giving 1 + 2 = 3, while WWWW falls in 0.
        int quarters[4] = {0, 0, 0, 0};
        for (const QPoint &p : qAsConst(ink))
            if (inkBox.contains(p))
                ++quarters[(p.x() > centre.x() ? 1 : 0) + (p.y() > centre.y() ? 2 : 0)];
        for (int q = 0; q < 4; ++q)
            QVERIFY2(quarters[q] > 20, qPrintable(QStringLiteral("quarter %1 holds %2 pixels").arg(q).arg(quarters[q])));
    }

    // Plain text stays plain text, as it stands.
    void plainTextStaysPlain()
    {
        // The text contains an entity, a tag and a trailing line break, each of which would change
        // if it were treated as rich text. Putting a plain line first keeps the tag away from the
        // start.
        const QString text = QStringLiteral("1 < 2 &amp; <b>\n");
        auto *marker = static_cast<PlotMarker *>(
            factory->createTextMarker(QPointF(150, 1.1), QStringLiteral("line\n") + text, QFont(), QPen(), QBrush(), 0));
        QwtText plain = marker->label();
        // As above, comparing whole QwtText values covers the format too: the label must be
        // explicitly plain, not merely hold the same characters.
        plain.setText(QStringLiteral("line\n") + text, QwtText::PlainText);
        QCOMPARE(marker->label(), plain);
        QCOMPARE(marker->labelText(), QStringLiteral("line\n") + text);
    }

    void reindexLeavesOtherCurvesAlone()
    {
        // A bare QwtPlotCurve is attached to the same pane, so being on the chart is not enough
        // for reindexing to alter an item; its samples must come back unchanged.
        auto *curve = new QwtPlotCurve;
        curve->setSamples(QVector<QPointF>{{1, 1}, {2, 2}});
        curve->attach(pane);
        reindexPlotItem(curve);
        QCOMPARE(curve->sample(1), QPointF(2, 2));
    }
};

VANTOREL_TEST_CLASS(tst_DrawingFactory)
#include "tst_DrawingFactory.moc"
