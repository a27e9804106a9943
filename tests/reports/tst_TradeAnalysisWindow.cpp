// The trade-analysis window on a session logged in to the simulated broker: the statement of
// the account's real trades, its tables and plots, import and export.

#include "common/TestMain.h"
#include "ReportSessionFixture.h"
#include "ReportTestUtil.h"

#include "reports/AccountActivityModel.h"
#include "reports/ClosedTradeModel.h"
#include "reports/OpenPositionModel.h"
#include "reports/ReportPlot.h"
#include "reports/TradeAnalysisMainWindow.h"
#include "reports/WinnersLosersPlot.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_multi_barchart.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrlQuery>

using reporttest::SessionFixture;
using reporttest::waitFor;

namespace {

template <typename T>
T *child(QWidget *window, const char *name)
{
    T *w = window->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

QDateTime urlDate(const QString &url, const char *key)
{
    QDateTime t = QDateTime::fromString(QUrlQuery(QUrl(url)).queryItemValue(QLatin1String(key)),
                                        QStringLiteral("yyyyMMdd'T'hhmmss"));
    t.setTimeSpec(Qt::UTC);
    return t;
}

struct Window
{
    QNetworkAccessManager network;
    QTemporaryDir downloads;
    std::unique_ptr<TradeAnalysisMainWindow> window;

    explicit Window(QBrokerConnect *session)
    {
        network.setProxy(QNetworkProxy::NoProxy);
        window.reset(new TradeAnalysisMainWindow(session, &network, downloads.path()));
    }
    TradeAnalysisMainWindow *operator->() { return window.get(); }
    QComboBox *combo(const char *name) { return child<QComboBox>(window.get(), name); }
    QPushButton *button(const char *name) { return child<QPushButton>(window.get(), name); }

    bool download()
    {
        QSignalSpy loaded(window->report(), &QFCReport::tablesLoaded);
        button("download")->click();
        return waitFor(loaded);
    }
};

} // namespace

class tst_TradeAnalysisWindow : public QObject
{
    Q_OBJECT

private slots:
    void followsTheSessionState()
    {
        SessionFixture f;
        Window w(f.facade.get());
        QVERIFY(!w.combo("accountId")->isEnabled());
        QVERIFY(!w.button("download")->isEnabled());
        QVERIFY(f.login());
        QTRY_COMPARE(w.combo("accountId")->currentText(), QStringLiteral("D100"));
        QVERIFY(w.combo("accountId")->isEnabled());
        QVERIFY(w.button("download")->isEnabled());

        emit f.facade->updateSessionStatusChanged(hvdata::session::Reconnecting);
        QVERIFY(!w.combo("accountId")->isEnabled());
        QVERIFY(!w.button("download")->isEnabled());
        emit f.facade->updateSessionStatusChanged(hvdata::session::Connected);
        QVERIFY(w.button("download")->isEnabled());

        // A window opened later starts on the first account, ready.
        Window later(f.facade.get());
        QCOMPARE(later.combo("accountId")->currentText(), QStringLiteral("D100"));
        QVERIFY(later.button("download")->isEnabled());
        QCOMPARE(later.combo("dateRange")->currentText(), QStringLiteral("Last 90 Days"));
        QCOMPARE(child<QTabWidget>(later.window.get(), "tabWidget")->currentWidget()->objectName(),
                 QStringLiteral("tab_7"));
    }

    void downloadsTheStatementOfTheAccountsTrades()
    {
        SessionFixture f;
        QVERIFY(f.login());
        const QByteArray first = f.open("B", 10000);
        const QByteArray second = f.open("S", 3000, QStringLiteral("2"));
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        QVERIFY(f.close(first));
        QVERIFY(f.close(second));
        const QByteArray open = f.open("S", 2000);
        QVERIFY(!open.isEmpty());

        Window w(f.facade.get());
        w.combo("chartComboBox")->setCurrentIndex(6);
        QVERIFY(w.download());
        QCOMPARE(child<QLabel>(w.window.get(), "statusUpdate")->text(), QStringLiteral("Done"));

        ClosedTradeModel *closed = w->report()->closedTradeModel();
        const int ticket = closed->columnIndex(QStringLiteral("ticket_id"));
        QCOMPARE(closed->rowCount(), 3); // two trades and the total
        QCOMPARE(QString::number(closed->intAt(0, ticket)), QString::fromLatin1(first));
        QCOMPARE(QString::number(closed->intAt(1, ticket)), QString::fromLatin1(second));
        QCOMPARE(closed->intAt(1, closed->columnIndex(QStringLiteral("quantity"))), -3000);
        OpenPositionModel *positions = w->report()->openPositionModel();
        QCOMPARE(QString::number(positions->intAt(0, positions->columnIndex(QStringLiteral("ticket_id")))),
                 QString::fromLatin1(open));

        // The statement's last balance is the account's.
        AccountActivityModel *activity = w->report()->accountActivityModel();
        const double balance = activity->doubleAt(activity->rowCount() - 2, activity->columnIndex(QStringLiteral("balance")));
        double accountBalance = 0;
        for (const auto &a : f.broker->accounts())
            if (a.accountId == "D100")
                accountBalance = a.balance;
        QCOMPARE(balance, accountBalance);

        // The chart shown was drawn from the new statement: two trades won or lost.
        auto *plot = qobject_cast<WinnersLosersPlot *>(w->currentPlot());
        QVERIFY(plot);
        double trades = 0;
        for (size_t i = 0; i < plot->multiBarChart()->dataSize(); ++i)
            for (double count : plot->multiBarChart()->sample(int(i)).set)
                trades += count;
        QCOMPARE(trades, 2.0);
    }

    void thePeriodOfTheDownload_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("expectedDays");
        // "All of Time" asks without bounds; the broker then starts on its first day of the
        // account.
        QTest::newRow("all of time") << 0 << -1;
        QTest::newRow("last 7 days") << 7 << 7;
        QTest::newRow("last 360 days") << 360 << 360;
    }

    void thePeriodOfTheDownload()
    {
        QFETCH(int, days);
        QFETCH(int, expectedDays);
        SessionFixture f;
        QVERIFY(f.login());
        Window w(f.facade.get());
        QComboBox *range = w.combo("dateRange");
        range->setCurrentIndex(range->findData(days));
        const QDateTime before = QDateTime::currentDateTimeUtc();
        QVERIFY(w.download());
        const QString url = w->report()->downloader()->url();
        const QDateTime to = urlDate(url, "to");
        const QDateTime from = urlDate(url, "from");
        QVERIFY2(qAbs(to.secsTo(before)) < 120, qPrintable(url));
        if (expectedDays < 0)
            QCOMPARE(from, QDateTime::fromMSecsSinceEpoch(simbroker::oleToMs(f.broker->firstDay("D100")), Qt::UTC));
        else
            QCOMPARE(from.daysTo(to), qint64(expectedDays));
        QCOMPARE(QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("lang")), QStringLiteral("enu"));
        QCOMPARE(QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("account")), QStringLiteral("D100"));
    }

    void anUnknownAccountStartsNothingAndSaysSo()
    {
        SessionFixture f;
        QVERIFY(f.login());
        Window w(f.facade.get());
        w.combo("accountId")->setEditable(true);
        w.combo("accountId")->setEditText(QStringLiteral("NOPE"));
        w.button("download")->click();
        QVERIFY(!w->report()->downloader()->isBusy());
        QVERIFY(child<QLabel>(w.window.get(), "statusUpdate")->text().contains(QLatin1String("NOPE")));
    }

    void importsAndExports()
    {
        Window w(nullptr);
        // Import works without a session.
        QPushButton *import = w.button("importBtn");
        QVERIFY(import->isEnabled());
        import->click();
        auto *dialog = w->findChild<QFileDialog *>(QStringLiteral("importDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Open Report XML Document"));
        QCOMPARE(dialog->nameFilters(), QStringList{"XML Document (*.xml)"});
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(w.downloads.path()).canonicalPath());
        QSignalSpy loaded(w->report(), &QFCReport::tablesLoaded);
        dialog->selectFile(reporttest::dataFile(QStringLiteral("small-statement.xml")));
        QMetaObject::invokeMethod(dialog, [dialog] { static_cast<QDialog *>(dialog)->accept(); });
        QCoreApplication::processEvents();
        QVERIFY(waitFor(loaded));
        QCOMPARE(w->report()->closedTradeModel()->rowCount(), 7);

        w.combo("chartComboBox")->setCurrentIndex(1);
        QTRY_VERIFY(w->currentPlot());
        const QString pdf = w.downloads.filePath(QStringLiteral("plot.pdf"));
        const QString svg = w.downloads.filePath(QStringLiteral("plot.svg"));
        QVERIFY(w->renderPlotToFile(pdf));
        QVERIFY(w->renderPlotToFile(svg));
        QFile pdfFile(pdf), svgFile(svg);
        QVERIFY(pdfFile.open(QIODevice::ReadOnly));
        QVERIFY(svgFile.open(QIODevice::ReadOnly));
        const QByteArray pdfBytes = pdfFile.readAll();
        QVERIFY(pdfBytes.startsWith("%PDF"));
        // 800 x 600 mm is 2268 x 1701 points.
        QVERIFY2(pdfBytes.contains("/MediaBox [0 0 2267.") || pdfBytes.contains("/MediaBox [0 0 2268"),
                 pdfBytes.left(1500).constData());
        const QByteArray svgBytes = svgFile.readAll();
        QVERIFY(svgBytes.contains("<svg"));
        // 800 x 600 mm at 85 dpi.
        QVERIFY(svgBytes.contains("<svg viewBox=\"0 0 2677.17 2007.87\""));
        const QString png = w.downloads.filePath(QStringLiteral("plot.png"));
        QVERIFY(w->renderPlotToFile(png));
        QCOMPARE(QImage(png).size(), QSize(2677, 2008));

        const QString unknown = w.downloads.filePath(QStringLiteral("plot.xyz"));
        QVERIFY(!w->renderPlotToFile(unknown));
        QVERIFY(!QFile::exists(unknown));
    }

    void chartsAndTheirChoices()
    {
        Window w(nullptr);
        QComboBox *charts = w.combo("chartComboBox");
        QComboBox *interval = w.combo("dataInterval");
        QComboBox *unit = w.combo("valueType");
        QCOMPARE(charts->count(), 7);
        QCOMPARE(interval->currentText(), QStringLiteral("Week"));
        interval->setCurrentIndex(interval->findData(4));
        QCOMPARE(w->currentPlot()->grouping(), 4);

        QPointer<ReportPlot> first = w->currentPlot();
        charts->setCurrentIndex(3); // Symbol Popularity: neither choice applies
        QVERIFY(first.isNull());
        QVERIFY(!interval->isEnabled());
        QVERIFY(!unit->isEnabled());
        QCOMPARE(interval->currentText(), QStringLiteral("Day"));

        charts->setCurrentIndex(4); // Duration to Profit: the unit applies
        QVERIFY(unit->isEnabled());
        unit->setCurrentIndex(2);
        QCOMPARE(w->currentPlot()->valueType(), 2);

        // A new plot brings its own grouping into the combo.
        charts->setCurrentIndex(0);
        QVERIFY(interval->isEnabled());
        QCOMPARE(interval->currentText(), QStringLiteral("Week"));
        QCOMPARE(w->currentPlot()->grouping(), 5);

        QComboBox *page = w.combo("report");
        page->setCurrentIndex(1);
        QCOMPARE(child<QStackedWidget>(w.window.get(), "stackedWidget")->currentIndex(), 1);
        QCOMPARE(child<QLabel>(w.window.get(), "label_3")->text(), QStringLiteral("Charts"));
    }

    void theContextMenuExportsThePlot()
    {
        Window w(nullptr);
        w->resize(900, 700);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        w.combo("report")->setCurrentIndex(1);
        w.combo("chartComboBox")->setCurrentIndex(1);
        QCoreApplication::processEvents();
        QWidget *canvas = w->currentPlot()->canvas();
        QMenu *menu = w->createContextMenu(canvas->mapToGlobal(canvas->rect().center()));
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text().remove(QLatin1Char('&')), QStringLiteral("Export To..."));
        QVERIFY(menu->actions().first()->text().contains(QLatin1Char('&')));

        menu->actions().first()->trigger();
        auto *dialog = w->findChild<QFileDialog *>(QStringLiteral("exportDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->nameFilters().mid(0, 2), (QStringList{"PDF (*.pdf)", "SVG (*.svg)"}));
        QVERIFY(dialog->nameFilters().contains(QStringLiteral("PNG (*.png)")));
        QCOMPARE(dialog->selectedFiles().value(0), w.downloads.path() + QStringLiteral("/Cumulative Profit"));
        dialog->reject();
        delete menu;

        // Over a table there is nothing to export.
        w.combo("report")->setCurrentIndex(0);
        QCoreApplication::processEvents();
        QWidget *table = child<QTableView>(w.window.get(), "summary")->viewport();
        QVERIFY(!w->createContextMenu(table->mapToGlobal(table->rect().center())));
    }
};

VANTOREL_TEST_CLASS(tst_TradeAnalysisWindow)
#include "tst_TradeAnalysisWindow.moc"
