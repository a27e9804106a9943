/*
 * Checks the pictures ExportToImageDialog makes, largely by probing pixels. composeImage() is
 * tested alone with a plain fill as content, a coloured plate and the attribution line, while
 * renderWorkspace() and renderImage() run on a shown main window whose panes hold charts. In those
 * tests setWorkspace() comes before the drawing, and a maximized pane has to be back at its normal
 * geometry in the picture. The dialog also keeps form values in the shared config file, which one
 * test reads back through a second dialog.
 */
#include "common/TestMain.h"

#include "app/ExportToImageDialog.h"
#include "app/MainWindowCharts.h"
#include "app/VantorelMainWindow.h"
#include "app/WorkspacePane.h"
#include "app/WorkspaceWidget.h"
#include "chart/RelativeStrengthIndexPlot.h"
#include "chartwindow/ChartFixture.h"
#include "shell/Folders.h"

#include "ui_ExportToImageDialog.h"

#include <QLabel>
#include <QPainter>
#include <QSettings>
#include <QTest>

namespace {

bool isDark(QRgb pixel)
{
    // The threshold catches more than text: qGray() gives 87 for pure red and 39 for pure blue, so
    // a caller must exclude the plate and content colours itself.
    return qGray(pixel) < 100;
}

} // namespace

class tst_ExportToImageDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and data row. The dialog stores its settings
    // under this group, so a leftover such as x = 33 would otherwise change the defaults that
    // another test relies on.
    void cleanup() { QSettings(configFile(), QSettings::IniFormat).remove(QStringLiteral("export")); }

    void plateAndAttributionPlacement()
    {
        QImage plateImage(256, 256, QImage::Format_ARGB32);
        plateImage.fill(Qt::red);
        ExportToImageDialog::Plate plate;
        plate.image = plateImage;
        QSize contentSize;
        const QImage image = ExportToImageDialog::composeImage(
            QSize(1000, 500), Qt::white, Qt::black,
            [&contentSize](QPainter *painter, QSize size) {
                contentSize = size;
                painter->fillRect(QRect(QPoint(0, 0), size), Qt::blue);
            },
            &plate, true);
        QCOMPARE(image.size(), QSize(1000, 500));
        // The content keeps the bottom 16 px free for the attribution.
        QCOMPARE(contentSize, QSize(1000, 484));
        // An 80 x 80 plate at (100, 350): placed by the full height, not the content's.
        const QRgb red = qRgb(255, 0, 0);
        // The square runs from 100 to 179 across and from 350 to 429 down, both ends included. 350
        // is 70 percent of the full 500; 70 percent of the content's 484 would be about 339. These
        // two pixels are opposite corners, and the next four lie one pixel outside.
        QCOMPARE(image.pixel(100, 350), red);
        QCOMPARE(image.pixel(179, 429), red);
        QVERIFY(image.pixel(180, 429) != red);
        QVERIFY(image.pixel(179, 430) != red);
        QVERIFY(image.pixel(99, 350) != red);
        QVERIFY(image.pixel(100, 349) != red);
        // The attribution: dark text in the bottom 16 px, at the right, 8 px clear of the edge.
        int dark = 0;
        int rightmost = -1;
        for (int y = 0; y < 500; ++y) {
            for (int x = 0; x < 1000; ++x) {
                if (isDark(image.pixel(x, y)) && image.pixel(x, y) != qRgb(0, 0, 255) && image.pixel(x, y) != red) {
                    QVERIFY2(y >= 484, qPrintable(QStringLiteral("text at %1, %2").arg(x).arg(y)));
                    ++dark;
                    rightmost = qMax(rightmost, x);
                }
            }
        }
        QVERIFY(dark > 20);
        // With 8 px kept clear, columns 992 to 999 stay free, so 991 is the last one the text may
        // reach.
        QVERIFY(rightmost <= 991);
        QVERIFY(rightmost > 900);
    }

    void opacityAndScaleZeroDrawNoPlate()
    {
        QImage plateImage(256, 256, QImage::Format_ARGB32);
        plateImage.fill(Qt::red);
        // Either value at zero is enough to suppress the plate, so each is tried with the other
        // above zero.
        for (auto [opacity, scale] : {std::pair{0, 16}, std::pair{100, 0}}) {
            ExportToImageDialog::Plate plate;
            plate.image = plateImage;
            plate.opacity = opacity;
            plate.scale = scale;
            const QImage image = ExportToImageDialog::composeImage(QSize(1000, 500), Qt::white, Qt::black, {}, &plate,
                                                                   false);
            // This point lies within the 80 x 80 square at (100, 350) that a default plate covers
            // at this image size, so plain white here means no plate.
            QCOMPARE(image.pixel(120, 370), qRgb(255, 255, 255));
        }
    }

    void oversizedImagesAreRefused()
    {
        // One side over the limit is enough, however small the other; the result is a null image,
        // which a caller must check for.
        const QImage image = ExportToImageDialog::composeImage(QSize(16385, 10), Qt::white, Qt::black, {}, nullptr, false);
        QVERIFY(image.isNull());
        ExportToImageDialog dialog;
        QCOMPARE(dialog.form()->width->maximum(), ExportToImageDialog::maximumSide);
        QCOMPARE(dialog.form()->height->maximum(), ExportToImageDialog::maximumSide);
    }

    void settingsRoundTrip()
    {
        // A source index and a width that the form cannot use: the dialog must fall back to index
        // 0 and 800. The temporary QSettings objects write their values out when they are
        // destroyed, before the dialog is built.
        QSettings(configFile(), QSettings::IniFormat).setValue(QStringLiteral("export/image/source"), 5);
        QSettings(configFile(), QSettings::IniFormat).setValue(QStringLiteral("export/image/width"), 0);
        {
            // The inner scope destroys this dialog before the second one is built, so x = 33 has
            // to be stored by then.
            ExportToImageDialog dialog;
            QCOMPARE(dialog.form()->from->currentIndex(), 0);
            QCOMPARE(dialog.form()->width->value(), 800);
            QCOMPARE(dialog.form()->ySlider->value(), 70);
            dialog.form()->x->setValue(33);
            QCOMPARE(dialog.form()->xSlider->value(), 33);
        }
        ExportToImageDialog again;
        QCOMPARE(again.form()->x->value(), 33);
    }

    void workspaceImageDrawsThePanesWhereTheyLie()
    {
        VantorelMainWindow window(nullptr);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        ExportToImageDialog dialog(&window);
        dialog.setWorkspace(window.workspace());
        dialog.form()->imageSizeGroup->setChecked(true);
        dialog.form()->width->setValue(1000);
        dialog.form()->height->setValue(500);
        const QImage image = dialog.renderImage();
        QCOMPARE(image.size(), QSize(1000, 500));
        dialog.form()->from->setCurrentIndex(1);
        QCOMPARE(dialog.renderImage().size(), QSize(1000, 500));
    }

    // Every pane is drawn where it lies: a maximized one is restored first, on screen as well,
    // and covers the others no more.
    void renderingRestoresAMaximizedPane()
    {
        VantorelMainWindow window(nullptr);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        window.charts()->createChart(QStringLiteral("USD/JPY"), QStringLiteral("m5"));
        WorkspacePane *first = window.workspace()->paneList().first();
        WorkspacePane *pane = window.workspace()->paneList().last();
        first->showNormal();
        // This pane covers x 20 to 379 and y 10 to 269, and the other starts at (420, 300). The
        // point probed later, (460, 20), is therefore right of the first and above the second, and
        // would be painted if the second were still maximized.
        first->setGeometry(20, 10, 360, 260);
        pane->showNormal();
        pane->setGeometry(420, 300, 400, 280);
        const QRect normal = pane->geometry();
        pane->showMaximized();
        QVERIFY(pane->isMaximized());
        // Proves that maximizing changed the geometry; otherwise the later comparison with normal
        // would pass without any restore.
        QVERIFY(pane->geometry() != normal);

        ExportToImageDialog dialog(&window);
        dialog.setWorkspace(window.workspace());
        // As large as the area's viewport and drawn without a target size, so pane geometry serves
        // directly as pixel coordinates.
        QImage image(window.workspace()->mdiArea()->viewport()->frameSize(), QImage::Format_ARGB32);
        const QColor unpainted(Qt::magenta);
        image.fill(unpainted);
        {
            QPainter painter(&image);
            dialog.renderWorkspace(&painter);
        }
        QVERIFY(!pane->isMaximized());
        QCOMPARE(pane->geometry(), normal);
        QVERIFY(image.pixelColor(first->geometry().center()) != unpainted);
        QVERIFY(image.pixelColor(normal.center()) != unpainted);
        // Beside the first pane and above the second nothing is drawn.
        QCOMPARE(image.pixelColor(QPoint(normal.left() + 40, 20)), unpainted);

        // A pane maximized again before the dialog shows is restored as it opens.
        pane->showMaximized();
        dialog.show();
        QVERIFY(!pane->isMaximized());
        QCOMPARE(pane->geometry(), normal);
        // The preview may arrive after show() returns, so the check is repeated while events are
        // processed; the pane must still be restored afterwards.
        QTRY_VERIFY(!dialog.form()->preview->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(!pane->isMaximized());
        const QString dir = qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            dialog.grab().save(dir + QStringLiteral("/export-image-maximized-pane.png"));
    }

    // A pane restored from maximized as the picture starts is drawn as it is when it was never
    // maximized: with the scales and time labels of its own size, not the maximized one's.
    void aRestoredPaneIsDrawnAsNeverMaximized_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<QString>("path");
        // Two paths times two intervals give four rows; step is the bar length in milliseconds, 5
        // x 60 x 1000 = 300000 for m5.
        for (const char *path : {"print", "image"}) {
            QTest::newRow(qPrintable(QStringLiteral("m5 %1").arg(QLatin1String(path))))
                << QStringLiteral("m5") << qint64(300000) << QString::fromLatin1(path);
            QTest::newRow(qPrintable(QStringLiteral("H1 %1").arg(QLatin1String(path))))
                << QStringLiteral("H1") << qint64(3600000) << QString::fromLatin1(path);
        }
    }

    void aRestoredPaneIsDrawnAsNeverMaximized()
    {
        QFETCH(QString, interval);
        QFETCH(qint64, step);
        QFETCH(QString, path);
        // Charts on a scripted feed, in panes of the window's workspace as the window makes them.
        ChartFixture f;
        // The fixture is declared first, so the window and the charts in its panes are destroyed
        // before it.
        VantorelMainWindow window(nullptr);
        window.resize(1400, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto addChart = [&] {
            // release() gives up the unique_ptr's ownership; setWidget() below hands the chart to
            // the pane, and the returned raw pointer is for access only.
            QTAChartChart *chart = f.makeChart(QStringLiteral("EUR/USD"), interval).release();
            auto *pane = new WorkspacePane(&window);
            pane->setAttribute(Qt::WA_DeleteOnClose);
            pane->setWidget(chart);
            window.workspace()->addSubWindow(pane)->show();
            f.answer(ChartFixture::bars(ChartFixture::baseTime(), 400, step));
            return chart;
        };
        QTAChartChart *other = addChart();
        QTAChartChart *chart = addChart();
        // Makes sure the scripted bars arrived: two empty charts could look alike and pass the
        // final comparison for nothing.
        QCOMPARE(chart->candles()->size(), 400);
        chart->addIndicator(new RelativeStrengthIndexPlot);
        WorkspacePane *first = window.workspace()->paneList().first();
        WorkspacePane *pane = window.workspace()->paneList().last();
        first->showNormal();
        first->setGeometry(10, 10, 400, 300);
        pane->showNormal();
        pane->setGeometry(420, 200, 600, 420);
        // The user has looked at the charts for a while: their time labels suit their widths.
        const auto settle = [&] {
            // Both charts are updated, since both appear in the picture; the short wait then lets
            // queued events run.
            for (QTAChartChart *c : {other, chart})
                c->updateXAxisMaxMajor();
            QTest::qWait(20);
        };
        settle();

        ExportToImageDialog dialog(&window);
        dialog.form()->identityPlateGroup->setChecked(false);
        const auto draw = [&] {
            if (path == QLatin1String("image"))
                return dialog.renderImage();
            // A print draws the workspace scaled to the page.
            QImage image(QSize(1100, 780), QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            dialog.renderWorkspace(&painter, image.size());
            return image;
        };
        dialog.setWorkspace(window.workspace());
        const QImage never = draw();

        pane->showMaximized();
        // Lets the charts adopt labels for the maximized width; without this step there might be
        // no stale state for the restore to correct.
        settle();
        // As a print, a preview or an export starts: the pane restored, then drawn at once.
        dialog.setWorkspace(window.workspace());
        QVERIFY(!pane->isMaximized());
        // No settle() before this: the drawing has to be right at once, without a pass of the
        // event loop.
        const QImage restored = draw();
        QCOMPARE(restored.size(), never.size());
        QVERIFY(restored == never);
    }

    void renderingWithoutASizeDrawsThePanesAsOnScreen()
    {
        VantorelMainWindow window(nullptr);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        WorkspacePane *pane = window.workspace()->paneList().first();
        pane->showNormal();
        pane->setGeometry(40, 30, 400, 300);
        ExportToImageDialog dialog(&window);
        dialog.setWorkspace(window.workspace());
        QImage image(window.workspace()->mdiArea()->viewport()->frameSize(), QImage::Format_ARGB32);
        const QColor unpainted(Qt::magenta);
        image.fill(unpainted);
        {
            QPainter painter(&image);
            dialog.renderWorkspace(&painter);
        }
        QVERIFY(image.pixelColor(pane->geometry().center()) != unpainted);
        // The pane's bottom right is (439, 329), so the probe at (459, 349) lies outside it and
        // must keep the fill colour.
        QCOMPARE(image.pixelColor(pane->geometry().bottomRight() + QPoint(20, 20)), unpainted);
    }
};

VANTOREL_TEST_CLASS(tst_ExportToImageDialog)
#include "tst_ExportToImageDialog.moc"
