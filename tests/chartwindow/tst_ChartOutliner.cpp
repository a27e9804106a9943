/*
 * Drives the outliner at two levels: the item model alone, whose rows mirror the panes, overlays
 * and drawings of a chart, and the whole widget, whose proxy filters those rows by the chart's
 * symbol and whose actions work on the current row. Tests change the chart and expect the tree to
 * follow, or trigger the delete action and expect the chart to follow. Top-level rows are panes
 * with the price pane first, and overlays and drawings hang below their pane. Indexes taken from
 * the proxy and from the source model are not interchangeable and have to be mapped.
 */
#include "common/TestMain.h"

#include "ChartFixture.h"
#include "ProbeStudy.h"
#include "chart/CandlePlot.h"
#include "chart/PlotDisplayName.h"
#include "chart/PlotMarker.h"
#include "chart/PlotTextLabel.h"
#include "chartwindow/ChartOutlinerWidget.h"
#include "chartwindow/QtaChartItemModel.h"
#include "chartwindow/QtaChartItemProxyModel.h"
#include "chartwindow/QtaChartTreeNode.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {

// Builds a drawing and puts it on the pane in two steps: attach() makes it an item of the Qwt
// plot, and addDrawing() enters it in the pane's own list of drawings. Type, symbol and title are
// set first, so whatever follows the pane sees a finished marker. An empty title is not set at
// all, which leaves the marker's default. The returned pointer is for lookups and must not be used
// once the drawing has been deleted.
PlotMarker *addMarker(QTAChartPlot *pane, int drawingType, const QString &symbol, const QString &title = QString())
{
    auto *marker = new PlotMarker;
    marker->setDrawingType(drawingType);
    marker->setChartSymbol(symbol);
    if (!title.isEmpty())
        marker->setTitle(title);
    marker->attach(pane);
    pane->addDrawing(marker);
    return marker;
}

// Reads the first column below parent, in row order. An invalid parent gives the top-level rows,
// and since only the abstract interface is used, the same helper serves both the model and the
// proxy.
QStringList childTexts(const QAbstractItemModel *model, const QModelIndex &parent)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(parent); ++row)
        out << model->index(row, 0, parent).data().toString();
    return out;
}

} // namespace

// The outliner: its tree follows the chart, filters by symbol and edits and deletes from it.
class tst_ChartOutliner : public QObject
{
    Q_OBJECT

private slots:
    void followsPanesOverlaysAndDrawings()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        QtaChartItemModel model;
        QSignalSpy changed(&model, &QtaChartItemModel::chartChanged);
        model.setChart(chart.get());
        // One call to setChart gives one chartChanged, and the tree is already filled when it
        // returns.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(childTexts(&model, QModelIndex()), QStringList{QStringLiteral("(plot) EUR/USD, m5")});

        auto *pane = new ProbeStudy(QStringLiteral("A"));
        chart->addIndicator(pane);
        chart->addOverlayIndicator(new ProbeStudy(QStringLiteral("O"), true));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("(plot) A (1)"));
        // A plain QModelIndex is not updated when rows move. It can be kept here because the price
        // pane stays at row 0 while the other pane comes and goes below it.
        const QModelIndex price = model.indexOfPlot(chart->pricePane());
        QCOMPARE(childTexts(&model, price), QStringList{QStringLiteral("(indi) O (1)")});

        PlotMarker *line = addMarker(chart->pricePane(), PlotMarker::VerticalLine, QStringLiteral("EUR/USD"));
        addMarker(chart->pricePane(), PlotMarker::Text, QStringLiteral("EUR/USD"), QStringLiteral("Note"));
        QCOMPARE(childTexts(&model, price),
                 (QStringList{QStringLiteral("(indi) O (1)"), QStringLiteral("(vline)"), QStringLiteral("Note")}));
        // The overlay holds row 0, so the first drawing is row 1 and the "Note" marker row 2.
        QCOMPARE(model.indexOfPlotItem(line).row(), 1);
        QCOMPARE(model.data(model.indexOfPlotItem(line), QtaChartItemModel::TypeRole).toInt(),
                 int(QtaChartTreeNode::PlotItemNode));
        QCOMPARE(model.data(model.indexOfPlotItem(line), QtaChartItemModel::ChartSymbolRole).toString(),
                 QStringLiteral("EUR/USD"));

        // A detached drawing leaves its row.
        chart->pricePane()->removeDrawing(line);
        // Three rows were listed: the overlay, the line and the note. Removing the line leaves
        // two, and removing the overlay next leaves only the note.
        QCOMPARE(model.rowCount(price), 2);
        chart->removeOverlayIndicator(chart->overlayIndicators().first());
        QCOMPARE(childTexts(&model, price), QStringList{QStringLiteral("Note")});
        chart->removeIndicator(pane);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Node"));
    }

    // A name with markup or signs shows in the tree as the chart shows it, as plain text: no
    // tags, no entities.
    void namesShowAsTheChartShowsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("bold") << "<b>Bold</b> study" << "(plot) Bold study (1)";
        QTest::newRow("signs in rich text") << "<i>a</i> & <b>b</b> < c" << "(plot) a & b < c (1)";
        QTest::newRow("plain with signs") << "A & B" << "(plot) A & B (1)";
        // An empty "shown" means that the exact text is not fixed by the table. Such rows are
        // still checked against the caption derived from the study's display name.
        QTest::newRow("an entity") << "A &amp; B" << "";
        QTest::newRow("a script tag") << "<script>x</script>y" << "";
    }
    void namesShowAsTheChartShowsThem()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        ChartFixture f;
        auto chart = f.makeChart();
        QtaChartItemModel model;
        model.setChart(chart.get());
        auto *study = new ProbeStudy(name);
        chart->addIndicator(study);
        // Row 0 is the price pane, so the study just added is row 1.
        const QString text = model.index(1, 0).data().toString();
        if (!shown.isEmpty())
            QCOMPARE(text, shown);
        // Never markup or an entity the chart does not show.
        const QString caption = QtaChartTreeNode::plainText(study->displayName()->text());
        // The expected text goes through the same plainText() that is applied to the display name,
        // so the tree must match the chart's caption apart from the "(plot) " prefix.
        QCOMPARE(text, QStringLiteral("(plot) ") + caption);
        QVERIFY2(!text.contains(QLatin1String("<b>")) && !text.contains(QLatin1String("&lt;")), qPrintable(text));
    }

    void kinds_data()
    {
        QTest::addColumn<int>("drawingType");
        QTest::addColumn<QString>("text");
        QTest::newRow("vline") << int(PlotMarker::VerticalLine) << "(vline)";
        QTest::newRow("hline") << int(PlotMarker::HorizontalLine) << "(hline)";
        QTest::newRow("text") << int(PlotMarker::Text) << "(text)";
        QTest::newRow("symbol") << int(PlotMarker::Symbol) << "(symbol)";
        // A drawing type without a label of its own in the tree falls back to "(marker)".
        QTest::newRow("other") << 3 << "(marker)";
    }

    void kinds()
    {
        QFETCH(int, drawingType);
        QFETCH(QString, text);
        ChartFixture f;
        auto chart = f.makeChart();
        QtaChartItemModel model;
        model.setChart(chart.get());
        // No title is passed, so the row has nothing to show but the kind of drawing.
        PlotMarker *marker = addMarker(chart->pricePane(), drawingType, QString());
        QCOMPARE(model.indexOfPlotItem(marker).data().toString(), text);
        // A label's default title is Qwt's "Label"; without one the kind shows.
        auto *label = new PlotTextLabel;
        label->setTitle(QString());
        label->attach(chart->pricePane());
        chart->pricePane()->addDrawing(label);
        QCOMPARE(model.indexOfPlotItem(label).data().toString(), QStringLiteral("(item)"));
    }

    void filterBySymbol()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        // The second chart is only needed for the last step, where the outliner switches from one
        // chart to the other.
        auto other = f.makeChart(QStringLiteral("USD/JPY"));
        ChartOutlinerWidget outliner;
        outliner.setChart(chart.get());
        addMarker(chart->pricePane(), PlotMarker::Text, QStringLiteral("EUR/USD"), QStringLiteral("euro"));
        addMarker(chart->pricePane(), PlotMarker::Text, QStringLiteral("GBP/USD"), QStringLiteral("pound"));
        addMarker(chart->pricePane(), PlotMarker::Text, QString(), QStringLiteral("any"));
        QAbstractItemModel *proxy = outliner.proxy();
        const QModelIndex price = proxy->index(0, 0);
        // Items of another symbol, and items of no symbol, are not listed while a symbol shows.
        QCOMPARE(childTexts(proxy, price), QStringList{QStringLiteral("euro")});
        chart->setSymbol(QStringLiteral("GBP/USD"));
        // The price pane's index is fetched again instead of reusing the one above, because the
        // filter has changed in between and an old proxy index need not stay valid.
        QCOMPARE(childTexts(proxy, proxy->index(0, 0)), QStringList{QStringLiteral("pound")});
        // Following another chart: the first one's symbol no longer filters.
        outliner.setChart(other.get());
        chart->setSymbol(QStringLiteral("EUR/USD"));
        // Changing the symbol of the chart that was left behind must not reach the filter. If
        // setChart kept the old connection, the pattern would read EUR/USD here.
        QCOMPARE(outliner.proxy()->filterRegExp().pattern(), QStringLiteral("USD/JPY"));
    }

    void deleteRows()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        ChartOutlinerWidget outliner;
        outliner.setChart(chart.get());
        auto *pane = new ProbeStudy(QStringLiteral("A"));
        chart->addIndicator(pane);
        QTreeView *view = outliner.view();
        // The price pane cannot be deleted from the outliner: with its row current, the action
        // leaves both rows in place.
        view->setCurrentIndex(outliner.proxy()->index(0, 0));
        outliner.deleteAction()->trigger();
        QCOMPARE(outliner.proxy()->rowCount(), 2);
        view->setCurrentIndex(outliner.proxy()->index(1, 0));
        // The pane leaves the chart at once, but its deletion may have to wait for the event loop.
        // QPointer turns null when the object dies, and QTRY_VERIFY keeps processing events until
        // it does.
        QPointer<ProbeStudy> gone = pane;
        outliner.deleteAction()->trigger();
        QVERIFY(chart->indicatorPanes().isEmpty());
        QCOMPARE(outliner.proxy()->rowCount(), 1);
        QTRY_VERIFY(!gone);

        // The marker carries the chart's own symbol, since the filter would otherwise hide its row
        // and there would be nothing to select.
        PlotMarker *marker = addMarker(chart->pricePane(), PlotMarker::Text, QStringLiteral("EUR/USD"), QStringLiteral("x"));
        view->setCurrentIndex(outliner.proxy()->index(0, 0, outliner.proxy()->index(0, 0)));
        outliner.deleteAction()->trigger();
        // The pointer is only compared with the list's entries and not dereferenced, so the check
        // holds even if the marker has already been deleted.
        QVERIFY(!chart->pricePane()->drawings().contains(marker));
        QCOMPARE(outliner.proxy()->rowCount(outliner.proxy()->index(0, 0)), 0);
    }

    void itemsBelowAnOverlayMayBeGone()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        auto *overlay = new ProbeStudy(QStringLiteral("O"), true);
        // The drawing is put on the overlay before the overlay joins the chart, so the model finds
        // it while building the overlay's node. That gives three levels: price pane, overlay,
        // drawing.
        PlotMarker *marker = addMarker(overlay, PlotMarker::Text, QString(), QStringLiteral("kept"));
        chart->addOverlayIndicator(overlay);
        ChartOutlinerWidget outliner;
        outliner.setChart(chart.get());
        QtaChartItemModel *model = outliner.model();
        const QModelIndex overlayIndex = model->index(0, 0, model->index(0, 0));
        QCOMPARE(overlayIndex.data().toString(), QStringLiteral("(indi) O (1)"));
        const QModelIndex itemIndex = model->index(0, 0, overlayIndex);
        QCOMPARE(itemIndex.data().toString(), QStringLiteral("kept"));
        // liveItem() gives back the plot item behind a row, and null once that item is gone. Code
        // that acts on a row has to go through this check, because the row can outlive its item.
        QCOMPARE(model->liveItem(itemIndex), static_cast<QwtPlotItem *>(marker));
        // The overlay drops its drawing; the node below it is not followed and stays.
        overlay->removeDrawing(marker);
        QCOMPARE(model->rowCount(overlayIndex), 1);
        QVERIFY(!model->liveItem(itemIndex));
        // Selecting, editing and deleting that row touch nothing.
        outliner.proxy()->setFilterFixedString(QString());
        // The marker has no symbol, so the symbol filter would hide it and mapFromSource would
        // return an invalid index. With the filter cleared first, the stale row can really be
        // selected.
        const QModelIndex proxyIndex = outliner.proxy()->mapFromSource(itemIndex);
        outliner.view()->setCurrentIndex(proxyIndex);
        outliner.editAction()->trigger();
        outliner.deleteAction()->trigger();
        // A stale row answers with an invalid QVariant instead of reading the symbol from an item
        // that no longer exists.
        QVERIFY(!model->data(itemIndex, QtaChartItemModel::ChartSymbolRole).isValid());
    }

    void closingTheChartEmptiesTheTree()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        ChartOutlinerWidget outliner;
        outliner.setChart(chart.get());
        chart->addIndicator(new ProbeStudy);
        QCOMPARE(outliner.model()->rowCount(), 2);
        // The chart is destroyed while the outliner still shows it. The model must drop its rows
        // and its chart pointer by itself, as nobody calls setChart again.
        chart.reset();
        QCOMPARE(outliner.model()->rowCount(), 0);
        QVERIFY(!outliner.model()->chart());
    }

    void windowFrame()
    {
        QWidget main;
        main.setGeometry(100, 100, 900, 700);
        // The parent is declared first so that the outliner is destroyed before it. In the reverse
        // order the parent would try to delete a child that lives on the stack.
        ChartOutlinerWidget outliner(&main);
        QCOMPARE(outliner.windowTitle(), QStringLiteral("Outliner"));
        QCOMPARE(outliner.size(), QSize(240, 330));
        QCOMPARE(outliner.deleteAction()->shortcut(), QKeySequence(QKeySequence::Delete));
    }
};

VANTOREL_TEST_CLASS(tst_ChartOutliner)
#include "tst_ChartOutliner.moc"
