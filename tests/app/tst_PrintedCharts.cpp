#include "common/TestMain.h"
#include "common/TextRecorder.h"

#include "app/ExportToImageDialog.h"
#include "app/MainWindowCharts.h"
#include "app/VantorelMainWindow.h"
#include "app/WorkspacePane.h"
#include "app/WorkspaceWidget.h"
#include "chart/RelativeStrengthIndexPlot.h"
#include "chartwindow/ChartFixture.h"

#include "ui_ExportToImageDialog.h"

#include <QDateTime>
#include <QImage>
#include <QMdiArea>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>

// A workspace of charts printed on a page of another shape than the screen's.
class tst_PrintedCharts : public QObject
{
    Q_OBJECT

private slots:
    // Three charts side by side on a wide screen, printed on a Letter page in portrait: each
    // chart gets about a third of the page's width, and its time labels are laid out for that
    // width, not run together as the screen's would be.
    void portraitPageKeepsTheTimeLabelsApart()
    {
        ChartFixture f;
        VantorelMainWindow window(nullptr);
        window.resize(2600, 1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QList<QTAChartChart *> charts;
        for (const auto &[interval, step] : {std::pair<const char *, qint64>{"m5", 300000}, {"H1", 3600000}, {"m5", 300000}}) {
            QTAChartChart *chart = f.makeChart(QStringLiteral("EUR/USD"), QString::fromLatin1(interval)).release();
            auto *pane = new WorkspacePane(&window);
            pane->setAttribute(Qt::WA_DeleteOnClose);
            pane->setWidget(chart);
            window.workspace()->addSubWindow(pane)->show();
            // Ending on a day of two digits: the widest time labels ("16 Dec 04:25").
            const qint64 last = QDateTime(QDate(2026, 12, 16), QTime(4, 25), Qt::UTC).toMSecsSinceEpoch();
            f.answer(ChartFixture::bars(last, 400, step));
            charts.append(chart);
        }
        charts.last()->addIndicator(new RelativeStrengthIndexPlot);
        // Side by side, each a third of the workspace wide and as high as it is.
        const QSize viewport = window.workspace()->mdiArea()->viewport()->size();
        const QList<WorkspacePane *> panes = window.workspace()->paneList();
        QCOMPARE(panes.size(), 3);
        for (int i = 0; i < panes.size(); ++i) {
            panes.at(i)->showNormal();
            panes.at(i)->setGeometry(i * viewport.width() / 3, 0, viewport.width() / 3, viewport.height());
        }
        for (QTAChartChart *chart : qAsConst(charts))
            chart->updateXAxisMaxMajor();
        QTest::qWait(30);
        for (QTAChartChart *chart : qAsConst(charts))
            QVERIFY2(chart->width() > 600, "the charts lie side by side on a wide screen");

        QPrinter *printer = window.charts()->printer();
        printer->setPageSize(QPageSize(QPageSize::Letter));
        printer->setPageOrientation(QPageLayout::Portrait);
        // What renderWorkspace(QPrinter *) draws, on a device that keeps the labels.
        const QSize page = printer->pageLayout().paintRectPixels(printer->resolution()).size();
        QVERIFY(page.width() < page.height());
        ExportToImageDialog dialog(&window);
        dialog.setWorkspace(window.workspace());
        TextRecorder recorder(page);
        {
            QPainter painter(&recorder);
            dialog.renderWorkspace(&painter, page);
        }
        const QList<TextRecorder::Text> labels = recorder.timeLabels();
        // The labels of each chart lie in its third of the page: by line, then left to right.
        QMap<int, QList<TextRecorder::Text>> lines;
        for (const TextRecorder::Text &label : labels)
            lines[qRound(label.rect.top())].append(label);
        QVERIFY2(!lines.isEmpty(), qPrintable(TextRecorder::describe(recorder.texts)));
        int count = 0;
        for (const QList<TextRecorder::Text> &line : qAsConst(lines)) {
            QVERIFY2(TextRecorder::firstHorizontalOverlap(line) < 0, qPrintable(TextRecorder::describe(line)));
            count += line.size();
        }
        // Each chart labels its time axis.
        QVERIFY2(count >= charts.size(), qPrintable(TextRecorder::describe(labels)));
        // Whole on the page: the last label of the right-hand chart is not cut at its edge.
        bool inside = true;
        for (const TextRecorder::Text &label : labels)
            inside = inside && label.rect.left() >= 0 && label.rect.right() <= page.width();
        QVERIFY2(inside, qPrintable(TextRecorder::describe(labels)));
        // The study pane prints its scale: labels of RSI values (two decimals) beside its last
        // value's box, in the right-hand chart.
        static const QRegularExpression rsiValue(QStringLiteral("^\\d{1,3}\\.\\d\\d$"));
        QList<TextRecorder::Text> scale;
        for (const TextRecorder::Text &t : recorder.matching(rsiValue))
            if (t.rect.left() > page.width() * 2 / 3 && t.rect.right() <= page.width())
                scale.append(t);
        QVERIFY2(scale.size() >= 3, qPrintable(TextRecorder::describe(recorder.texts)));

        const QString dir = qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(dir + QStringLiteral("/portrait-letter.pdf"));
            dialog.renderWorkspace(printer);
        }
    }
};

VANTOREL_TEST_CLASS(tst_PrintedCharts)
#include "tst_PrintedCharts.moc"
