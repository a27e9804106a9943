/*
 * Checks the chart's properties dialog, which must agree with the chart in both directions, the
 * data tip and data window that show a bar's values, and the export of the chart to PNG, SVG and
 * PDF. Cases that need a chart make their own ChartFixture, so no chart state passes from one to
 * the next. The usual path is to make the chart, answer its request with a page of bars, add
 * studies and wait for them, then drive the widget and read its rows, geometry or files. For
 * export, what is left in the folder after a refusal or failure counts as much as the picture.
 */
#include "common/FileBytes.h"
#include "common/FileSizeLimit.h"
#include "common/ModalAnswer.h"
#include "common/TestMain.h"

#include "ChartFixture.h"
#include "ProbeStudy.h"
#include "chart/CandlePlot.h"
#include "chart/IchimokuStudy.h"
#include "chart/MacdPlot.h"
#include "chart/RichTextRewrite.h"
#include "chart/NumberFormat.h"
#include "chart/RelativeStrengthIndexPlot.h"
#include "chartwindow/ActivityIndicatorView.h"
#include "chartwindow/DataTipRowWidget.h"
#include "chartwindow/DataTipWidget.h"
#include "chartwindow/Draggable.h"
#include "chartwindow/QtaChartDataWindow.h"
#include "chartwindow/QtaChartEditDialog.h"
#include "chartwindow/QtaChartExportImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <qwt_plot_canvas.h>

namespace {

// The tip's rows that cannot be seen in a picture of the chart: outside its panes or showing
// none of their own text colour where their value is drawn.
QStringList unseenTipRows(QTAChartChart *chart)
{
    DataTipWidget *tip = chart->dataTipWidget();
    const QRect area = chart->splitter()->geometry();
    // Pixels are looked up by widget coordinates below, which match the picture at a device pixel
    // ratio of 1. The grab includes child widgets, so the tip appears in it as it is painted over
    // the panes.
    const QImage picture = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QStringList unseen;
    QVector<DataTipRowWidget *> rows{tip->dateRow(), tip->timeRow()};
    rows += tip->valueRows();
    for (DataTipRowWidget *row : qAsConst(rows)) {
        // A study's header row hides its value label and has only a name to look for. isHidden()
        // tells whether the label itself was hidden, regardless of whether its parents are
        // showing.
        QLabel *label = row->valueLabel()->isHidden() ? row->nameLabel() : row->valueLabel();
        const QRect r(label->mapTo(chart, QPoint(0, 0)), label->size());
        const QColor ink = row->palette().color(QPalette::WindowText);
        int inked = 0;
        // Also keeps the pixel lookups within the picture: a label that is even partly outside the
        // panes is not read, keeps a count of 0 and is reported.
        if (area.contains(r)) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor c(picture.pixel(x, y));
                    // The three channel differences are added up, which lets antialiased text
                    // count as ink. For black text a pixel of (29, 29, 29) differs by 87 and
                    // counts, while (30, 30, 30) differs by 90 and does not.
                    inked += std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green())
                                     + std::abs(c.blue() - ink.blue()) < 90
                                 ? 1
                                 : 0;
                }
        }
        if (!row->isVisible() || inked < 3)
            unseen.append(row->nameLabel()->text() + QLatin1Char(' ') + label->text());
    }
    return unseen;
}

// The properties dialog's controls by their object names.
struct Form
{
    explicit Form(QtaChartEditDialog *d) : dialog(d) {}
    // Names are looked up at run time, so renaming a control in the dialog gives a null pointer
    // here and no compile error.
    QCheckBox *check(const char *name) const { return dialog->findChild<QCheckBox *>(QLatin1String(name)); }
    // Must stay above the controls: members are initialised in the order they are declared, and
    // each lookup below reads this pointer.
    QtaChartEditDialog *dialog;
    QCheckBox *showDataTips = check("showDataTips");
    QCheckBox *showGrid = check("showGrid");
    QCheckBox *showLegend = check("showLegend");
    QCheckBox *showWatermark = check("showWatermark");
    QCheckBox *showStudiesTabbed = check("showStudiesTabbed");
    QCheckBox *autoScale = check("autoScale");
    QCheckBox *ensureLastVisible = check("ensureLastVisible");
    QCheckBox *shift = check("shift");
    QSpinBox *marginRight = dialog->findChild<QSpinBox *>(QStringLiteral("marginRight"));
    QPushButton *yAxisFont = dialog->findChild<QPushButton *>(QStringLiteral("yAxisFont"));
    QToolButton *resetValueScaleFont = dialog->findChild<QToolButton *>(QStringLiteral("resetValueScaleFont"));
    QTabWidget *tabWidget = dialog->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
};

} // namespace

// The properties dialog, the data tip and data window, and image export.
class tst_ChartDialogs : public QObject
{
    Q_OBJECT

    // A chart of 100 bars and a study, shown and drawn.
    static bool showDrawn(ChartFixture &f, QTAChartChart *chart)
    {
        chart->resize(640, 420);
        chart->show();
        // Returning false lets the caller stop at its own QVERIFY instead of exporting a chart
        // that never reached the screen.
        if (!QTest::qWaitForWindowExposed(chart))
            return false;
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 100));
        chart->addIndicator(new ProbeStudy);
        // Runs what the bars and the new study have queued, so that the caller does not export a
        // chart still waiting for its first update.
        QCoreApplication::processEvents();
        return true;
    }

private slots:
    void initTestCase()
    {
        // Qt needs this call when a resource is compiled into a static library, where the linker
        // may drop the object that registers it. The macro must not be used inside a namespace.
        Q_INIT_RESOURCE(vantorel);
    }

    void propertiesMirrorTheChart()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        QTAChartPlot *price = chart->pricePane();
        // A spin box clamps to its range, so 150 appears as 99. If filling the control also wrote
        // to the chart, the 99 would replace the 150.
        price->setChartShiftAmount(150);
        // Watches from before the dialog exists, so a grid change signalled during its
        // construction is counted too.
        QSignalSpy gridChanged(chart.get(), &QTAChartChart::showGridChanged);
        // The QPointer turns null when the dialog is deleted, which the end of the test waits for.
        // The controls held by the form are gone from then on.
        QPointer<QtaChartEditDialog> dialog = new QtaChartEditDialog(chart.get());
        const Form form(dialog);
        const Form *ui = &form;
        // Opening writes nothing: the amount above the spin box's range stays.
        QCOMPARE(ui->marginRight->value(), 99);
        QCOMPARE(price->chartShiftAmount(), 150);
        QCOMPARE(gridChanged.count(), 0);
        QVERIFY(ui->showGrid->isChecked());
        QVERIFY(ui->showDataTips->isChecked());

        // Chart to dialog.
        chart->setShowGrid(false);
        // Read straight after the setter with no event loop in between, so the dialog has to be
        // updated within the call itself. The same holds for the checks in the other direction.
        QVERIFY(!ui->showGrid->isChecked());
        price->setAutoScale(false);
        QVERIFY(!ui->autoScale->isChecked());
        chart->setShowStudiesTabbed(true);
        QVERIFY(ui->showStudiesTabbed->isChecked());
        price->setChartShiftAmount(20);
        QCOMPARE(ui->marginRight->value(), 20);

        // Dialog to chart.
        ui->showLegend->setChecked(true);
        QVERIFY(chart->showLegend());
        ui->ensureLastVisible->setChecked(false);
        QVERIFY(!price->ensureLastVisible());
        ui->marginRight->setValue(33);
        QCOMPARE(price->chartShiftAmount(), 33);
        ui->shift->setChecked(true);
        QVERIFY(price->chartShiftEnabled());

        // A second dialog stays in step with the first.
        QPointer<QtaChartEditDialog> second = new QtaChartEditDialog(chart.get());
        ui->showWatermark->setChecked(true);
        QVERIFY(Form(second).showWatermark->isChecked());
        dialog->close();
        // Closing does not delete the dialog on the spot; the deletion waits for the event loop,
        // which this macro keeps running until the pointer is null.
        QTRY_VERIFY(!dialog);
    }

    void dataTipModeInTheDialog()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        // The mode has three values but the check box only two states. Mode 2 shows as checked,
        // unchecking writes 0, and checking again writes 1, so a trip through the box does not
        // bring 2 back.
        chart->setShowDataTips(2);
        auto *dialog = new QtaChartEditDialog(chart.get());
        const Form form(dialog);
        QVERIFY(form.showDataTips->isChecked());
        QSignalSpy mode(chart.get(), &QTAChartChart::showDataTipsChanged);
        form.showDataTips->setChecked(false);
        QCOMPARE(chart->showDataTips(), 0);
        form.showDataTips->setChecked(true);
        QCOMPARE(chart->showDataTips(), 1);
        // One signal for each of the two clicks; the initial change to 2 came before the spy was
        // made.
        QCOMPARE(mode.count(), 2);
        chart->setShowDataTips(0);
        QVERIFY(!form.showDataTips->isChecked());
    }

    void resetAxisFont()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        QFont big;
        // Differs from the 10 points expected after the reset, so a reset that did nothing would
        // be noticed.
        big.setPointSize(16);
        chart->setAxisFont(QwtPlot::yRight, big);
        auto *dialog = new QtaChartEditDialog(chart.get());
        const Form form(dialog);
        // QFont::toString() covers family, size, weight and style, so comparing the button's text
        // compares the whole font and not just its size.
        QCOMPARE(form.yAxisFont->text(), big.toString());
        form.resetValueScaleFont->click();
        QCOMPARE(chart->axisFont(QwtPlot::yRight).pointSize(), 10);
        QCOMPARE(form.yAxisFont->text(), chart->axisFont(QwtPlot::yRight).toString());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Chart Properties"));
    }

    void dataTipRows()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 30));
        auto *pane = new ProbeStudy(QStringLiteral("Probe"));
        chart->addIndicator(pane);
        // The chart updates a new study later, from the event loop. Waiting for the one full
        // update makes sure the curve has values before the tip reads them.
        QTRY_COMPARE(pane->full, 1);
        DataTipWidget *tip = chart->dataTipWidget();
        // Stands in for the crosshair, whose reports give the tip its bar index while the pointer
        // moves.
        tip->setBarIndex(17);
        const QVector<DataTipRowWidget *> rows = tip->valueRows();
        // Open, high, low, close, then the header of the study and its one curve.
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows.at(0)->nameLabel()->text(), QStringLiteral("Open"));
        QVERIFY(rows.at(4)->valueLabel()->isHidden());
        // The header holds the bare name, although ProbeStudy sets a display name with " (1)"
        // added.
        QCOMPARE(rows.at(4)->nameLabel()->text(), QStringLiteral("Probe"));
        QCOMPARE(rows.at(4)->nameLabel()->alignment(), Qt::AlignCenter);
        QVERIFY(rows.at(4)->nameLabel()->font().bold());
        // The probe's curve is a copy of the closes, so its row must show the close of bar 17. It
        // is formatted with no decimals: a close of 1.1 reads 1.
        QCOMPARE(rows.at(5)->valueLabel()->text(),
                 tip->locale().toString(chart->candles()->close.at(17), 'f', 0));
        QCOMPARE(tip->shownBar(), 17);
        // The same bar again rebuilds nothing.
        DataTipRowWidget *first = rows.first();
        tip->setBarIndex(17);
        // Compares the widget's address, because the text would be equal after a rebuild as well.
        QCOMPARE(tip->valueRows().first(), first);
    }

    void dataTipStudyNames_data()
    {
        // For the file link the expected words keep the opening tag as visible text but lose the
        // closing one. The nested tables have no expected words: that row checks the label's
        // markup and that it can be painted.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("rich");
        QTest::addColumn<QString>("shown"); // the words the label shows; empty: not checked
        QTest::newRow("plain") << QStringLiteral("Probe") << false << QStringLiteral("Probe");
        QTest::newRow("rich") << QStringLiteral("<b>Probe</b>") << true << QStringLiteral("Probe");
        QTest::newRow("nested tables") << QStringLiteral("<table><tr><td>").repeated(100) + QStringLiteral("x") << true
                                       << QString();
        QTest::newRow("rows without a table") << QStringLiteral("<tbody><tr><td>Probe") << true << QStringLiteral("Probe");
        // A link to a file is shown as the text it is, not followed and not left out.
        QTest::newRow("file link") << QStringLiteral("<a href=\"file:///home/me/probe.js\">Probe</a>") << true
                                   << QStringLiteral("<a href=\"file:///home/me/probe.js\">Probe");
    }

    // A study's name may be a script's: plain text shows as written, rich text as the rich-text
    // rewrite wrote it, within its caps, and the tip paints at once.
    void dataTipStudyNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, rich);
        QFETCH(QString, shown);
        ChartFixture f;
        auto chart = f.makeChart();
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 30));
        // The name goes in as the study's own name, as its curve's title and into its display
        // name, so markup reaches the places the tip could take a header from.
        auto *pane = new ProbeStudy(name);
        chart->addIndicator(pane);
        QTRY_COMPARE(pane->full, 1);
        DataTipWidget *tip = chart->dataTipWidget();
        tip->setBarIndex(17);
        const QVector<DataTipRowWidget *> rows = tip->valueRows();
        QCOMPARE(rows.size(), 6);
        QLabel *label = rows.at(4)->nameLabel();
        // The <qt> wrapper makes an AutoText label treat the text as rich whatever the rewrite
        // begins with. A plain name gets no wrapper and must arrive unchanged.
        QCOMPARE(label->text(), rich ? QStringLiteral("<qt>") + RichTextRewrite::rewrite(name) + QStringLiteral("</qt>") : name);
        QCOMPARE(int(label->textFormat()), int(Qt::AutoText));
        QCOMPARE(Qt::mightBeRichText(label->text()), rich);
        // A QTextDocument turns the markup into the words a reader sees, so &lt; becomes < before
        // the comparison. Trimming drops the blank lines that tables leave around their text.
        if (!shown.isEmpty()) {
            QTextDocument document;
            if (rich)
                document.setHtml(label->text());
            else
                document.setPlainText(label->text());
            QCOMPARE(document.toPlainText().trimmed(), shown);
            // Binds only rich names whose label mentions href: there the tag must be escaped, and
            // therefore no link.
            QVERIFY(!label->text().contains(QLatin1String("href")) || !rich
                    || label->text().contains(QLatin1String("&lt;a href")));
        }
        // grab() lays out and paints the label within the call, so the hundred nested tables must
        // be coped with here and not at some later paint.
        const QImage picture = label->grab().toImage();
        QVERIFY(!picture.isNull());
    }

    void dataTipFollowsTheSeries()
    {
        // Rows built before a price or a history page changed the series are rebuilt by the next
        // report of the same index: it may be the same bar with a new close, or another bar.
        ChartFixture f;
        auto chart = f.makeChart();
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 30));
        DataTipWidget *tip = chart->dataTipWidget();
        chart->setShowDataTips(1);
        // Index 29 is the last of 30 bars, the one that the next tick changes.
        tip->setBarIndex(29);
        const QString before = tip->valueRows().at(3)->valueLabel()->text();
        // One second past baseTime() still falls in the last bar, so the series stays at 30 bars
        // and index 29 is the same bar with a close of 1.3.
        f.tick(1.3, ChartFixture::baseTime() + 1000);
        QCOMPARE(chart->candles()->size(), 30);
        QCOMPARE(chart->candles()->close.last(), 1.3);
        tip->setBarIndex(29);
        // The precision comes from the chart's own row for the close, so the expected text follows
        // the instrument's decimals and does not fix a number of them here.
        const int precision = chart->dataTipData(29).rows().at(3).precision();
        QCOMPARE(tip->valueRows().at(3)->valueLabel()->text(), formatNumber(tip->locale(), 1.3, precision));
        // Makes sure the old text was a different one; otherwise a tip that was never rebuilt
        // could pass the check above.
        QVERIFY(tip->valueRows().at(3)->valueLabel()->text() != before);
    }

    void dataTipVisibility_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("shownInside");
        QTest::addColumn<bool>("shownAfterLeaving");
        QTest::newRow("never") << 0 << false << false;
        QTest::newRow("while inside") << 1 << true << false;
        QTest::newRow("kept") << 2 << true << true;
    }

    void dataTipVisibility()
    {
        QFETCH(int, mode);
        QFETCH(bool, shownInside);
        QFETCH(bool, shownAfterLeaving);
        ChartFixture f;
        auto chart = f.makeShownChart();
        // isVisible() is true only when the window is visible too, so the tip's state means
        // nothing until the chart is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 30));
        chart->setShowDataTips(mode);
        DataTipWidget *tip = chart->dataTipWidget();
        // Hidden in all three modes at first, even the one that keeps the tip: it appears only
        // once the pointer's place has been reported.
        QVERIFY(!tip->isVisible());
        tip->setPointerInside(true);
        QCOMPARE(tip->isVisible(), shownInside);
        if (shownInside) {
            // Shown before any crosshair report: the last bar, not an empty frame.
            QCOMPARE(tip->shownBar(), 29);
            QVERIFY(!tip->dateRow()->valueLabel()->text().isEmpty());
        }
        // Moves the tip off the last bar before the pointer leaves. Without this, finding 29
        // afterwards would not show that leaving brought it back.
        tip->setBarIndex(5);
        tip->setPointerInside(false);
        QCOMPARE(tip->isVisible(), shownAfterLeaving);
        if (mode == 2) {
            // Outside the chart the tip shows the last bar, and follows new ones.
            QCOMPARE(tip->shownBar(), 29);
            // 300000 ms is five minutes, one bar of this chart, so the tick opens bar 30 after
            // bars 0 to 29.
            f.tick(1.2, ChartFixture::baseTime() + 300000);
            QCOMPARE(tip->shownBar(), 30);
        }
    }

    void dataTipFillsWhenBarsArrive()
    {
        // A chart opened under the pointer shows its tip before the first page arrives.
        ChartFixture f;
        auto chart = f.makeShownChart();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        DataTipWidget *tip = chart->dataTipWidget();
        tip->setPointerInside(true);
        QVERIFY(tip->isVisible());
        // -1 stands for no bar: the frame is visible, but there is nothing to fill it with yet.
        QCOMPARE(tip->shownBar(), -1);
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 30));
        // Nothing has moved the pointer or given an index in between, so the arrival of the bars
        // alone must take the tip from -1 to 29.
        QCOMPARE(tip->shownBar(), 29);
        QVERIFY(!tip->dateRow()->valueLabel()->text().isEmpty());
        QVERIFY(!tip->valueRows().isEmpty());
    }

    void dataTipWithoutBars()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        chart->setShowDataTips(2);
        DataTipWidget *tip = chart->dataTipWidget();
        // With mode 2, leaving the chart asks for the last bar. There is none, so the tip must
        // stay at -1 with empty rows and not read before the start of the series.
        tip->setPointerInside(false);
        QCOMPARE(tip->shownBar(), -1);
        QVERIFY(tip->valueRows().isEmpty());
        QVERIFY(tip->dateRow()->valueLabel()->text().isEmpty());
    }

    // Only a bar with a time fills the tip: an index beyond a few bars has none to extrapolate
    // from and shows nothing; beyond enough bars the time is extrapolated, with no prices.
    void dataTipOnlyForABar_data()
    {
        QTest::addColumn<int>("bars");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<bool>("prices");
        QTest::newRow("no bars") << 0 << 12 << false << false;
        // Two bars have the indices 0 and 1, so 5 and -3 miss on either side. With thirty bars the
        // last index is 29 and 40 lies eleven bars ahead, dated but without prices.
        QTest::newRow("beyond two bars") << 2 << 5 << false << false;
        QTest::newRow("before two bars") << 2 << -3 << false << false;
        QTest::newRow("the last of two bars") << 2 << 1 << true << true;
        QTest::newRow("beyond thirty bars") << 30 << 40 << true << false;
    }

    void dataTipOnlyForABar()
    {
        QFETCH(int, bars);
        QFETCH(int, index);
        QFETCH(bool, dated);
        QFETCH(bool, prices);
        ChartFixture f;
        auto chart = f.makeChart();
        // With no bars the chart's request is left unanswered, which is the state of a chart still
        // waiting for its first page.
        if (bars > 0)
            f.answer(ChartFixture::bars(ChartFixture::baseTime(), bars));
        QCOMPARE(chart->candles()->size(), bars);
        DataTipWidget *tip = chart->dataTipWidget();
        tip->setBarIndex(index);
        QCOMPARE(tip->shownBar(), dated ? index : -1);
        QCOMPARE(tip->dateRow()->valueLabel()->text().isEmpty(), !dated);
        QCOMPARE(tip->timeRow()->valueLabel()->text().isEmpty(), !dated);
        QCOMPARE(tip->valueRows().isEmpty(), !prices);
        if (dated) {
            // Read as UTC, so the expected date does not depend on the time zone of the machine
            // that runs the test.
            const QDateTime time = QDateTime::fromMSecsSinceEpoch(chart->dataTipData(index).time(), Qt::UTC);
            // Catches a time that was never worked out: 0 would give 1970, and the tip and the
            // chart could still agree on it.
            QCOMPARE(time.date().year(), 2024);
            QCOMPARE(tip->dateRow()->valueLabel()->text(), tip->locale().toString(time.date(), QLocale::ShortFormat));
        }
    }

    void dataTipDrags()
    {
        ChartFixture f;
        auto chart = f.makeShownChart();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        DataTipWidget *tip = chart->dataTipWidget();
        // Shown directly, past the mode and pointer rules, because only dragging matters here.
        tip->show();
        const QPoint start = tip->pos();
        // The right button must not move the tip, so its position is compared before the left
        // button is tried.
        QTest::mousePress(tip, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseMove(tip, QPoint(40, 25));
        QCOMPARE(tip->pos(), start);
        QTest::mouseRelease(tip, Qt::RightButton, Qt::NoModifier, QPoint(40, 25));
        QTest::mousePress(tip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // The local position stays at the grab point and only the global one changes, from (5, 5)
        // to (35, 25) in the tip's terms. The drag must follow the global position to arrive at
        // the expected (30, 20).
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(tip->mapToGlobal(QPoint(35, 25))), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tip, &move);
        QCOMPARE(tip->pos(), start + QPoint(30, 20));
        QTest::mouseRelease(tip, Qt::LeftButton, Qt::NoModifier, QPoint(35, 25));
        // A cleared offset means the grab is over, so a later move without a press has nothing to
        // drag from.
        QVERIFY(tip->draggable()->grabOffset().isNull());
        // A resize of the chart puts it back in its corner.
        chart->resize(700, 450);
        QCoreApplication::processEvents();
        QCOMPARE(tip->pos(), chart->pricePane()->canvas()->mapTo(chart.get(), QPoint(0, 0)) + QPoint(10, 50));
    }

    // With many studies attached the data tip stays whole inside the chart's panes: moved up
    // from the bottom edge, or running on in a second column where the panes are not tall
    // enough for its rows; dragged down or with the chart made shorter, it stays so.
    void dataTipStaysInsideTheChart_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("columns");
        // The same studies are used for both rows; only the chart's height decides whether the
        // tip's rows fit in one column.
        QTest::newRow("moved up") << 520 << 1;
        QTest::newRow("two columns") << 330 << 2;
    }

    void dataTipStaysInsideTheChart()
    {
        QFETCH(int, height);
        QFETCH(int, columns);
        ChartFixture f;
        auto chart = f.makeChart(QStringLiteral("EUR/USD"), QStringLiteral("D1"));
        chart->resize(640, height);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        // 86400000 ms is one day, the spacing that the chart's D1 period calls for.
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 120, 86400000));
        chart->addOverlayIndicator(new IchimokuStudy);
        chart->addOverlayIndicator(new ProbeStudy(QStringLiteral("Band"), true));
        chart->addIndicator(new ProbeStudy(QStringLiteral("Script A")));
        chart->addIndicator(new ProbeStudy(QStringLiteral("Script B")));
        chart->addIndicator(new RelativeStrengthIndexPlot);
        chart->addIndicator(new MacdPlot);
        // The indicator goes away once the studies have been worked out; before that, rows of
        // theirs could be missing and the tip would be shorter than the test needs.
        QTRY_VERIFY(!chart->activityIndicator()->isVisible());
        chart->setShowDataTips(1);
        DataTipWidget *tip = chart->dataTipWidget();
        tip->setPointerInside(true);
        tip->setBarIndex(100);
        // A lower bound on the rows, so that the tip is large enough for the placement below to be
        // put to the test.
        QVERIFY(tip->valueRows().size() >= 20);
        const QRect area = chart->splitter()->geometry();
        // Where the chart puts it, the rows would run past the bottom.
        const QPoint corner = chart->pricePane()->canvas()->mapTo(chart.get(), QPoint(0, 0)) + QPoint(10, 50);
        // Without this, a tip short enough to fit at its usual corner would pass the containment
        // check without having been moved.
        QVERIFY(tip->height() > area.bottom() - corner.y());
        QVERIFY2(area.contains(tip->geometry()), qPrintable(QStringLiteral("%1 %2 %3 %4")
                                                                .arg(tip->x()).arg(tip->y())
                                                                .arg(tip->width()).arg(tip->height())));
        QCOMPARE(tip->columnCount(), columns);
        QCOMPARE(unseenTipRows(chart.get()), QStringList());

        // Dragged down past the bottom.
        QTest::mousePress(tip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // Taken at (5, 5) and moved to (45, 305), the tip is asked to go 40 pixels right and 300
        // down.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(tip->mapToGlobal(QPoint(45, 305))), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tip, &move);
        QTest::mouseRelease(tip, Qt::LeftButton, Qt::NoModifier, QPoint(45, 305));
        QVERIFY(area.contains(tip->geometry()));
        QCOMPARE(unseenTipRows(chart.get()), QStringList());

        // A shorter chart, and another bar.
        chart->resize(640, height - 60);
        tip->setBarIndex(90);
        // The splitter's geometry is read again because the chart is now 60 pixels shorter; the
        // rectangle taken earlier would be too tall.
        QVERIFY(chart->splitter()->geometry().contains(tip->geometry()));
        QCOMPARE(unseenTipRows(chart.get()), QStringList());
    }

    void dataWindowValues()
    {
        QtaChartDataWindow window;
        QVariantMap map;
        map.insert(QStringLiteral("b"), 1.1);
        // The key is used twice, with 7 here and 8 below. insertMulti() keeps both where insert()
        // would replace the first.
        map.insert(QStringLiteral("a"), 7);
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        map.insertMulti(QStringLiteral("a"), 8);
        QT_WARNING_POP
        window.setLocale(QLocale(QLocale::English));
        window.setValues(map);
        QTableWidget *table = window.table();
        // The map is sorted by key, so the two rows for "a" come before "b", although "b" went in
        // first.
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("a"));
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("a"));
        // A double gets five decimals, 1.1 becoming 1.10000, and the English locale fixes the
        // point as the separator.
        QCOMPARE(table->item(2, 1)->text(), QStringLiteral("1.10000"));
        // An empty map must clear the rows of the one before it.
        window.setValues(QVariantMap());
        QCOMPARE(table->rowCount(), 0);
    }

    void exports_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::newRow("png") << "chart.png" << "chart.png";
        QTest::newRow("upper-case png") << "chart.PNG" << "chart.PNG";
        // Only a missing suffix is filled in, with .png; a suffix in capitals is accepted and kept
        // as typed.
        QTest::newRow("no suffix") << "eurusd-m5" << "eurusd-m5.png";
        QTest::newRow("svg") << "chart.svg" << "chart.svg";
        QTest::newRow("pdf") << "chart.pdf" << "chart.pdf";
        QTest::newRow("upper-case pdf") << "chart.PDF" << "chart.PDF";
    }

    void exports()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        ChartFixture f;
        auto chart = f.makeChart();
        QVERIFY(showDrawn(f, chart.get()));
        QTemporaryDir dir;
        QString path = dir.filePath(name);
        QtaChartExportImage exporter(chart.get());
        QVERIFY2(exporter.exportPlots(path), qPrintable(exporter.errorString()));
        // exportPlots() writes the name it really used back into its argument, so this checks the
        // added suffix as well.
        QCOMPARE(path, dir.filePath(written));
        QFileInfo info(path);
        // Rules out a file that was created but left empty, for the formats that are not decoded
        // below.
        QVERIFY(info.size() > 100);
        if (written.endsWith(QLatin1String("png"), Qt::CaseInsensitive)) {
            QImage image(path);
            // For the 640 by 420 chart the two sample points are (320, 140), in the middle, and
            // (635, 140), near the right edge. One that is not white is enough, since either may
            // fall on empty background.
            QCOMPARE(image.size(), chart->size());
            // Not a blank page: the panes were drawn.
            QVERIFY(image.pixel(image.width() / 2, image.height() / 3) != QColor(Qt::white).rgb()
                    || image.pixel(image.width() - 5, image.height() / 3) != QColor(Qt::white).rgb());
        }
    }

    void exportFailuresAreReported()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        QtaChartExportImage exporter(chart.get());
        // A suffix that stands for no format is refused, unlike a missing one, which becomes .png.
        QString unknown = QStringLiteral("/tmp/chart.nosuchformat");
        QVERIFY(!exporter.exportPlots(unknown));
        QVERIFY(!exporter.errorString().isEmpty());
        QString unwritable = QStringLiteral("/nonexistent-folder/chart.png");
        QVERIFY(!exporter.exportPlots(unwritable));
        // The message must name the place that could not be written, so that the user can tell
        // which path failed.
        QVERIFY(exporter.errorString().contains(QStringLiteral("nonexistent-folder")));
    }

    void exportOverAFileThatExists_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("replace");
        QTest::newRow("without the suffix, kept") << "keep" << false;
        QTest::newRow("without the suffix, replaced") << "keep" << true;
        QTest::newRow("with the suffix, kept") << "keep.png" << false;
    }

    // A name typed without a suffix names the file that will be written: the question is about
    // keep.png, and the file is replaced only when the answer is yes.
    void exportOverAFileThatExists()
    {
        QFETCH(QString, typed);
        QFETCH(bool, replace);
        ChartFixture f;
        auto chart = f.makeChart();
        chart->resize(320, 240);
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 50));
        QTemporaryDir dir;
        const QString keep = dir.filePath(QStringLiteral("keep.png"));
        // The text is no picture, so a file left alone and a file replaced cannot be mistaken for
        // each other.
        writeBytes(keep, "a picture of the user's");
        QString asked;
        const QString chosen = dir.filePath(typed);
        // Has to be set up before the export: the save dialog is modal, and exportPlots() does not
        // return until it has been answered.
        vantorel::test::answerSaveDialog(chosen, replace, &asked);
        QtaChartExportImage exporter(chart.get());
        // The result is not checked, since declining to replace the file is a valid outcome; the
        // question asked and the folder's contents decide.
        exporter.exportPlots();
        QVERIFY2(asked.contains(QStringLiteral("keep.png")), qPrintable(asked));
        if (replace)
            QCOMPARE(QImage(keep).size(), QSize(320, 240));
        else
            QCOMPARE(bytesOf(keep), QByteArray("a picture of the user's"));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("keep"))));
        // Hidden files are listed too, so a temporary file left beside the picture would be found.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.png")});
    }

    void aFailedExportLeavesTheOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("png") << "chart.png";
        QTest::newRow("pdf") << "chart.pdf";
        QTest::newRow("svg") << "chart.svg";
    }

    // The disk fills during the export: the file of that name is as it was, and nothing is left
    // beside it.
    void aFailedExportLeavesTheOldFile()
    {
        QFETCH(QString, name);
        ChartFixture f;
        auto chart = f.makeChart();
        QVERIFY(showDrawn(f, chart.get()));
        QTemporaryDir dir;
        QString path = dir.filePath(name);
        // 300 bytes of one letter are easy to tell from a picture in any of the three formats,
        // even one that was cut short.
        const QByteArray old(300, 'o');
        writeBytes(path, old);
        QtaChartExportImage exporter(chart.get());
        bool exported = false;
        {
            vantorel::test::FileSizeLimit limit(512);
            // If the limit could not be set, the test stops here and not at an export that
            // succeeded for lack of one.
            QVERIFY(limit.isActive());
            exported = exporter.exportPlots(path);
        }
        // Checked outside the block, so that the limit covers the export and not the reads and
        // comparisons that follow.
        QVERIFY(!exported);
        QVERIFY2(exporter.errorString().contains(name), qPrintable(exporter.errorString()));
        QCOMPARE(bytesOf(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    void exportNamesAndFilters()
    {
        // The slash leaves the symbol, or GBP/JPY would name a folder GBP with a file in it. The
        // period follows after a hyphen.
        QCOMPARE(QtaChartExportImage::proposedFileName(QStringLiteral("/pics"), QStringLiteral("GBP/JPY"),
                                                        QStringLiteral("H4")),
                 QStringLiteral("/pics/GBPJPY-H4.png"));
        // QFileDialog separates its filters with two semicolons. The places of PDF and SVG are
        // fixed, while PNG only has to be among them.
        const QStringList filters = QtaChartExportImage::filters().split(QStringLiteral(";;"));
        QCOMPARE(filters.at(0), QStringLiteral("PDF (*.pdf)"));
        QCOMPARE(filters.at(1), QStringLiteral("SVG (*.svg)"));
        QVERIFY(filters.contains(QStringLiteral("PNG (*.png)")));
    }
};

// The class is declared in a source file, so the moc output is included after it; without that
// include, the meta-object through which QTest finds the slots would not be defined.
VANTOREL_TEST_CLASS(tst_ChartDialogs)
#include "tst_ChartDialogs.moc"
