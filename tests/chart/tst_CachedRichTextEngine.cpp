/*
 * Compares a caching text engine with Qwt's own, by size and by picture, and counts its layouts to
 * show that repeated paints lay nothing out. The chart's items draw through the engine installed
 * into QwtText for the whole run; other tests use local engines that start empty and whose
 * counters nothing else raises. Chart tests take a pane from walkPane(), switch automatic replots
 * off and paint by hand with replot() and a grab of the canvas. The last tests fill an engine
 * beyond its limits and then ask again for the last and the first text to see which was kept.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "DrawingFixture.h"
#include "chart/CachedRichTextEngine.h"
#include "chart/CandlePlot.h"
#include "chart/PlotDisplayName.h"
#include "chart/PlotMarker.h"
#include "chart/PlotTextLabel.h"
#include "chart/RichTextRewrite.h"
#include "chart/drawings/DrawingFactory.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <qwt_plot_canvas.h>
#include <qwt_text.h>
#include <qwt_text_engine.h>

using namespace drawingtest;

namespace {

// Draws the text onto a white page of fixed size, so that two engines can be compared pixel by
// pixel. The pen is neither black nor white: an engine that took no notice of the painter's pen
// would give another picture.
QImage drawn(const QwtTextEngine &engine, const QString &html, int flags, const QRectF &rect)
{
    QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(20, 40, 200));
    engine.draw(&painter, rect, flags, html);
    return image;
}

// The same picture, but for the rounding of the edges of letters: a text drawn once onto a
// transparent picture and then onto the page mixes its colours in another order.
bool alike(const QImage &a, const QImage &b)
{
    // Pictures of different size count as different, which also keeps the loops below inside both.
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // Each colour channel may differ by up to 8, so 200 matches 208 but not 209, and a
            // single pixel beyond that is enough to fail. Alpha is left out, as the pages are
            // filled with opaque white first.
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8 || std::abs(qBlue(p) - qBlue(q)) > 8)
                return false;
        }
    return true;
}

} // namespace

// A rich text is laid out when it changes, not at every paint, and looks as Qwt's own engine
// draws it.
class tst_CachedRichTextEngine : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartHost> host;

private slots:
    // QwtText keeps its engines for the whole process, so one installation before the first test
    // serves every item made later.
    void initTestCase() { CachedRichTextEngine::install(); }
    // Qt Test calls this after each data row, so a row builds its own chart and takes over no
    // items from the one before.
    void cleanup() { host.reset(); }

    void installedInQwtsPlace()
    {
        QVERIFY(CachedRichTextEngine::installed());
        QCOMPARE(QwtText::textEngine(QwtText::RichText),
                 static_cast<const QwtTextEngine *>(CachedRichTextEngine::installed()));
        // Once only: the engine stays the same.
        CachedRichTextEngine *engine = CachedRichTextEngine::installed();
        // The pointer taken before the second call must still be the installed one. QwtText
        // deletes an engine it replaces, so a second installation would leave older pointers
        // dangling.
        CachedRichTextEngine::install();
        QCOMPARE(CachedRichTextEngine::installed(), engine);
    }

    void sizesAndPicturesAsQwtsEngine_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("flags");
        const struct {
            const char *name;
            QString html;
        } texts[] = {
            {"bold", QStringLiteral("<b>Buy</b> at the <i>open</i>")},
            {"two by two table", QStringLiteral("<table border=\"1\"><tr><td>Open</td><td>1.10</td></tr>"
                                                "<tr><td>Close</td><td>1.20</td></tr></table>")},
            {"list", QStringLiteral("<ul><li>one</li><li>two<ol><li>three</li></ol></li></ul>")},
            {"paragraphs and colour", QStringLiteral("<p align=\"right\">a</p><p><font color=\"red\">bb</font> cc dd ee"
                                                     " ff gg hh ii jj kk ll mm nn oo pp</p>")},
        };
        const struct {
            const char *name;
            int flags;
        } alignments[] = {{"centred", Qt::AlignCenter},
                          {"top left", Qt::AlignLeft | Qt::AlignTop},
                          {"bottom right, wrapped", Qt::AlignRight | Qt::AlignBottom | Qt::TextWordWrap}};
        // Four texts by three alignments make twelve rows, each named after both.
        for (const auto &t : texts)
            for (const auto &a : alignments)
                QTest::addRow("%s, %s", t.name, a.name) << t.html << a.flags;
    }
    void sizesAndPicturesAsQwtsEngine()
    {
        QFETCH(QString, html);
        QFETCH(int, flags);
        const QwtRichTextEngine qwt;
        const CachedRichTextEngine cached;
        QFont font;
        font.setPointSize(11);
        // Sizes must agree exactly, while pictures need only be alike: no blending of colours
        // enters into a size.
        QCOMPARE(cached.textSize(font, flags, html), qwt.textSize(font, flags, html));
        QCOMPARE(cached.heightForWidth(font, flags, html, 90), qwt.heightForWidth(font, flags, html, 90));
        // The rectangle is 30 wider and 20 higher than the text. Without this slack the alignments
        // would put the text in the same place; with it a centred text starts 15 to the right of
        // and 10 below the corner at (7, 9).
        const QRectF rect(QPointF(7, 9), cached.textSize(font, flags, html) + QSizeF(30, 20));
        const QImage expected = drawn(qwt, html, flags, rect);
        QVERIFY2(alike(drawn(cached, html, flags, rect), expected), "another picture than Qwt's");
        // Drawn from what was laid out and drawn before: the same again.
        QVERIFY2(alike(drawn(cached, html, flags, rect), expected), "another picture than Qwt's, drawn again");
    }

    // A repaint of the chart lays no text out again; a new text is laid out once.
    void repaintLaysNothingOut_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("text label") << 0;
        QTest::newRow("text marker") << 1;
        QTest::newRow("horizontal line's label") << 2;
        QTest::newRow("pane name") << 3;
    }
    // The kinds differ in how their item is made and how its text is changed. The switch hides
    // both behind setText, so the counting after it is the same for all four.
    void repaintLaysNothingOut()
    {
        QFETCH(int, kind);
        CandlePlot *pane = walkPane(host);
        DrawingFactory *factory = ChartHost::drawingFactory(pane);
        // Only the explicit replots below are meant to paint; an automatic one after a change of
        // text would lay it out at a moment the test does not count.
        pane->setAutoReplot(false);
        const QString first = QStringLiteral("<table border=2><tr><td><b>Entry</b><td>1.15</tr><tr><td>Stop<td>1.05</table>");
        const QString second = QStringLiteral("<ul><li><i>Target</i> 1.30</ul>");
        const QPen pen(Qt::black);
        std::function<void(const QString &)> setText;
        switch (kind) {
        case 0: {
            // static_cast checks nothing at run time: it relies on the factory making a
            // PlotTextLabel here, and a PlotMarker in the next two cases.
            auto *item = static_cast<PlotTextLabel *>(
                factory->createTextLabel(QPointF(150, 1.1), first, QFont(), pen, QBrush(Qt::yellow), false));
            setText = [item](const QString &text) { item->setSourceText(text); };
            break;
        }
        case 1: {
            auto *marker = static_cast<PlotMarker *>(
                factory->createTextMarker(QPointF(150, 1.1), first, QFont(), pen, QBrush(Qt::yellow), 0));
            setText = [marker](const QString &text) { marker->setLabelText(text); };
            break;
        }
        case 2: {
            auto *marker = static_cast<PlotMarker *>(factory->createHLineMarker(1.1, pen, first));
            setText = [marker](const QString &text) { marker->setLabelText(text); };
            break;
        }
        default: {
            auto *name = new PlotDisplayName(pane);
            name->setDisplayName(first, false);
            name->setVisible(true);
            setText = [name](const QString &text) { name->setDisplayName(text, false); };
            break;
        }
        }
        CachedRichTextEngine *engine = CachedRichTextEngine::installed();
        // Clearing makes the next paint start with nothing kept, whatever an earlier row or the
        // making of the item has already laid out.
        engine->clear();
        pane->replot();
        const QImage firstPicture = pane->canvas()->grab().toImage();
        // Read after the grab, because the grab paints the canvas as well. From here on the number
        // must stand still until the text changes.
        const quint64 laidOut = engine->layouts();
        QVERIFY(laidOut > 0);
        for (int i = 0; i < 3; ++i) {
            pane->replot();
            // Repaints must equal the first picture to the pixel, without the tolerance of
            // alike().
            QCOMPARE(pane->canvas()->grab().toImage(), firstPicture);
        }
        QCOMPARE(engine->layouts(), laidOut);

        setText(second);
        pane->replot();
        const QImage secondPicture = pane->canvas()->grab().toImage();
        // The new text must really show: going on painting the old one would cost no layout
        // either.
        QVERIFY(secondPicture != firstPicture);
        const quint64 laidOutAgain = engine->layouts();
        // Only a rise is asked for, not by how much. The repaint after it must add nothing.
        QVERIFY(laidOutAgain > laidOut);
        pane->replot();
        QCOMPARE(pane->canvas()->grab().toImage(), secondPicture);
        QCOMPARE(engine->layouts(), laidOutAgain);
    }

    // A text drawing holding a table shows its cells: each quarter of a two by two table has
    // the ink of its cell's words on the chart's picture, at the first paint and a repaint,
    // alone and below a longer text.
    void textDrawingShowsItsTable_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("flags");
        const QString table = QStringLiteral("<table border=1 cellpadding=2><tr><td>OPEN</td><td>1.10</td></tr>"
                                             "<tr><td>CLOSE</td><td>1.20</td></tr></table>");
        QTest::newRow("table") << table << int(Qt::AlignCenter);
        // HTML lets cells and rows end without closing tags, so this must give the same four cells
        // as the table above.
        QTest::newRow("table, unclosed") << QStringLiteral("<table border=1 cellpadding=2><tr><td>OPEN<td>1.10<tr><td>CLOSE<td>1.20</table>")
                                         << int(Qt::AlignCenter);
        QTest::newRow("table, top left") << table << int(Qt::AlignLeft | Qt::AlignTop);
        QTest::newRow("table, wrapped") << table << int(Qt::AlignCenter | Qt::TextWordWrap);
    }
    void textDrawingShowsItsTable()
    {
        QFETCH(QString, html);
        QFETCH(int, flags);
        CandlePlot *pane = walkPane(host);
        DrawingFactory *factory = ChartHost::drawingFactory(pane);
        pane->setAutoReplot(false);
        QFont font;
        font.setPixelSize(14);
        // The label is placed at (20, 20) with true as the last argument, and the check below
        // looks for it at that pixel of the canvas.
        auto *item = static_cast<PlotTextLabel *>(
            factory->createTextLabel(QPointF(20, 20), html, font, QPen(QColor(255, 0, 0)), QBrush(Qt::white), true));
        // The flags belong to the text and not to the item, so they are set on a copy which is
        // then given back.
        QwtText text = item->text();
        text.setRenderFlags(flags);
        item->setText(text);
        CachedRichTextEngine::installed()->clear();
        // The first round paints just after the clearing, the second from what the first has left
        // behind.
        for (int paint = 0; paint < 2; ++paint) {
            pane->replot();
            const QImage picture = pane->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QSize size = item->text().textSize(font).toSize();
            // Guards the split into quarters: a tiny or empty text would leave them no room for
            // letters.
            QVERIFY(size.width() > 20 && size.height() > 20);
            const QRect drawn(QPoint(20, 20), size);
            // Red ink in each quarter: the words of each cell.
            for (int quarter = 0; quarter < 4; ++quarter) {
                // For a text of 100 by 40, quarter 3 is the lower right one: x = 20 + 100 / 2 =
                // 70, y = 20 + 40 / 2 = 40, 50 wide and 20 high.
                const QRect part(drawn.x() + (quarter % 2) * drawn.width() / 2, drawn.y() + (quarter / 2) * drawn.height() / 2,
                                 drawn.width() / 2, drawn.height() / 2);
                int inked = 0;
                // bottom() and right() of a QRect are the last row and column still inside it,
                // hence <= in both loops.
                for (int y = part.top(); y <= part.bottom(); ++y)
                    for (int x = part.left(); x <= part.right(); ++x) {
                        const QColor c(picture.pixel(x, y));
                        // The pen is pure red, so much red with little green and blue picks the
                        // letters. White, grey and black fail the test, and so do the palest edge
                        // pixels.
                        inked += c.red() > 150 && c.green() < 110 && c.blue() < 110 ? 1 : 0;
                    }
                // The message names the paint and the quarter, so a failure tells whether the
                // first drawing or the repeat lost a cell, and which one.
                QVERIFY2(inked >= 8, qPrintable(QStringLiteral("paint %1, quarter %2: %3 red pixels in %4x%5")
                                                    .arg(paint).arg(quarter).arg(inked).arg(part.width()).arg(part.height())));
            }
        }
    }

    // A text larger than a picture kept whole is kept as the part in sight: it looks as Qwt's
    // engine draws it, wherever it lies on the device, and a repaint lays nothing out.
    void largeTextDrawsThePartInSight_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::newRow("top left on the page") << QPointF(0, 0);
        // Only a part from the middle of the text can fall on the page here, and the fractions put
        // its origin between pixels.
        QTest::newRow("above and left of the page") << QPointF(-700.5, -900.25);
        QTest::newRow("below the page's top") << QPointF(30, 100);
    }
    void largeTextDrawsThePartInSight()
    {
        QFETCH(QPointF, at);
        // The repeated piece closes one row and opens the next, which gives 120 rows of two cells
        // and a last row with a single cell.
        const QString html = QStringLiteral("<table border=1><tr><td>")
                             + QStringLiteral("row of words in a cell</td><td>1.2345</td></tr><tr><td>").repeated(120)
                             + QStringLiteral("end</td></tr></table>");
        const QwtRichTextEngine qwt;
        const CachedRichTextEngine cached;
        QFont font;
        font.setPixelSize(40);
        const QSizeF size = cached.textSize(font, Qt::AlignCenter, html);
        // The test is about texts over this limit. Should the limit be raised above the size of
        // this one, the line fails instead of letting the test pass on a smaller case.
        QVERIFY(size.width() * size.height() > CachedRichTextEngine::maxPicturePixels);
        // Unlike drawn(), this sets the painter's font: draw() is given none, and the size was
        // measured with letters of 40 pixels.
        const auto drawnWith = [&](const QwtTextEngine &engine) {
            QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(QColor(20, 40, 200));
            engine.draw(&painter, QRectF(at, size), Qt::AlignCenter, html);
            return image;
        };
        const QImage expected = drawnWith(qwt);
        QVERIFY(expected != QImage(expected.size(), expected.format()));
        QVERIFY2(alike(drawnWith(cached), expected), "another picture than Qwt's");
        // Read after the first drawing, so only the second one is held to lay nothing out.
        const quint64 layouts = cached.layouts();
        QVERIFY2(alike(drawnWith(cached), expected), "another picture than Qwt's, drawn again");
        QCOMPARE(cached.layouts(), layouts);
    }

    // What is kept is bounded: the texts used longest ago are laid out again when asked for.
    void keepsTheLatestWithinItsBounds_data()
    {
        QTest::addColumn<int>("texts");
        QTest::addColumn<bool>("firstKept");
        QTest::newRow("one") << 1 << true;
        QTest::newRow("two") << 2 << true;
        // The limit itself still fits: with maxEntries texts the first is there, with one more it
        // has gone.
        QTest::newRow("as many as kept") << CachedRichTextEngine::maxEntries << true;
        QTest::newRow("one more than kept") << CachedRichTextEngine::maxEntries + 1 << false;
    }
    void keepsTheLatestWithinItsBounds()
    {
        QFETCH(int, texts);
        QFETCH(bool, firstKept);
        const CachedRichTextEngine engine;
        const QFont font;
        // Each number makes another text and so costs one layout. The engine is const and still
        // counts and keeps, because measuring and drawing are const in Qwt's interface.
        for (int i = 0; i < texts; ++i)
            engine.textSize(font, Qt::AlignLeft, QStringLiteral("<b>%1</b>").arg(i));
        QCOMPARE(engine.layouts(), quint64(texts));
        // The last text is the one used most recently, so asking for it again costs nothing in any
        // row.
        engine.textSize(font, Qt::AlignLeft, QStringLiteral("<b>%1</b>").arg(texts - 1));
        QCOMPARE(engine.layouts(), quint64(texts));
        // Text 0 is the one used longest ago. In the last row it has made way for the newest, so
        // it costs one layout more.
        engine.textSize(font, Qt::AlignLeft, QStringLiteral("<b>0</b>"));
        QCOMPARE(engine.layouts(), quint64(texts + (firstKept ? 0 : 1)));
    }

    void documentsKeptAreBoundedByTheirCharacters()
    {
        const CachedRichTextEngine engine;
        // Makes each text about as long as maxLength: a limit of 1000 would give 200 words of five
        // characters.
        const QString word = QStringLiteral("word ").repeated(RichTextRewrite::maxLength / 5);
        // The 16 covers what surrounds the words: 7 characters of tags, a space and the number.
        // Texts with short numbers are smaller than reckoned here, so a few more may fit; the loop
        // draws two beyond this count, and the first has to go.
        const int fit = int(CachedRichTextEngine::maxDocumentCharacters / (word.size() + 16));
        QVERIFY(fit >= 2);
        for (int i = 0; i <= fit + 1; ++i)
            drawn(engine, QStringLiteral("<p>%1 %2</p>").arg(i).arg(word), Qt::AlignLeft, QRectF(0, 0, 300, 200));
        const quint64 laidOut = engine.layouts();
        // The last is kept, the first was let go.
        drawn(engine, QStringLiteral("<p>%1 %2</p>").arg(fit + 1).arg(word), Qt::AlignLeft, QRectF(0, 0, 300, 200));
        QCOMPARE(engine.layouts(), laidOut);
        drawn(engine, QStringLiteral("<p>%1 %2</p>").arg(0).arg(word), Qt::AlignLeft, QRectF(0, 0, 300, 200));
        QCOMPARE(engine.layouts(), laidOut + 1);
    }
};

VANTOREL_TEST_CLASS(tst_CachedRichTextEngine)
#include "tst_CachedRichTextEngine.moc"
