// The trade-analysis window on a session logged in to the simulated broker: the statement of
// the account's real trades, its tables and plots, import and export.

#include "common/FileBytes.h"
#include "common/FileSizeLimit.h"
#include "common/TestMain.h"
#include "ReportSessionFixture.h"
#include "ReportTestUtil.h"

#include "reports/AccountActivityModel.h"
#include "reports/AccountSummaryModel.h"
#include "reports/ClosedTradeModel.h"
#include "reports/OpenPositionModel.h"
#include "reports/OutstandingOrderModel.h"
#include "reports/ReportDocumentLayout.h"
#include "reports/ReportParseChannel.h"
#include "reports/ReportParser.h"
#include "reports/ReportPlot.h"
#include "reports/TradeAnalysisMainWindow.h"
#include "reports/WinnersLosersPlot.h"

#include "platform/simbroker/AccountStore.h"
#include "platform/simbroker/SimClock.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_multi_barchart.h>

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <cmath>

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

// Keeps the bytes of the last answer it fetched, as they were before anyone read them.
class RecordingNetwork : public QNetworkAccessManager
{
public:
    QByteArray lastBody;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, data);
        // Connected before the caller's own handler, so the body is still unread here.
        connect(reply, &QNetworkReply::finished, this,
                [this, reply] { lastBody = reply->peek(reply->bytesAvailable()); });
        return reply;
    }
};

// The closed trades of a long-traded D100, each closed `spacing` after the one before, the
// last well before now; the accounts are the configuration's, D100's balance moved by every
// trade's P/L, booked in cents as the broker books it.
simbroker::SimBook tradedBook(const simbroker::SimConfig &config, int count, qint64 spacingMs)
{
    simbroker::SimBook book;
    const qint64 firstClose =
        QDateTime::currentMSecsSinceEpoch() / 1000 * 1000 - (count + 24) * spacingMs;
    double balance = 0;
    for (const simbroker::SimAccount &a : config.accounts)
        if (a.id == "D100")
            balance = a.balance;
    for (int i = 0; i < count; ++i) {
        simbroker::ClosedTradeState c;
        c.tradeId = QByteArray::number(30000000 + i); // one width: the broker's order is by text
        c.accountId = "D100";
        c.accountName = "D100";
        c.accountKind = "32";
        const bool yen = i % 3 == 2;
        c.offerId = yen ? "2" : "1";
        c.instrument = yen ? "USD/JPY" : "EUR/USD";
        c.buySell = i % 2 ? "S" : "B";
        c.amount = 1000 * (1 + i % 47);
        c.openRate = yen ? 110.0 + (i % 500) * 0.01 : 1.2 + (i % 500) * 1e-4;
        c.closeRate = c.openRate + ((i % 9) - 4) * (yen ? 0.01 : 1e-4);
        c.pl = (i % 9) - 4;
        c.grossPl = double((qint64(i) * 7919) % 50001 - 25000) / 100;
        c.commission = i % 5 == 0 ? 0.35 : 0;
        c.rolloverInterest = i % 11 == 0 ? -0.12 : 0;
        const qint64 close = firstClose + i * spacingMs;
        c.closeTime = simbroker::msToOle(close);
        c.openTime = simbroker::msToOle(close - (i % 40 + 1) * 60000);
        c.openOrderId = QByteArray::number(40000000 + 2 * i);
        c.closeOrderId = QByteArray::number(40000001 + 2 * i);
        balance = std::round((balance + c.grossPl) * 100) / 100;
        book.closedTrades.append(c);
    }
    for (const simbroker::SimAccount &a : config.accounts) {
        simbroker::AccountState account;
        account.accountId = a.id;
        account.accountName = a.name;
        account.accountKind = a.kind;
        account.balance = a.id == "D100" ? balance : a.balance;
        book.accounts.append(account);
    }
    return book;
}

// Where two models of one table first differ, empty when they hold the same.
QString difference(const ReportTableModel &a, const ReportTableModel &b)
{
    if (a.columnNames() != b.columnNames())
        return QStringLiteral("%1: columns %2 and %3")
            .arg(a.tableName(), a.columnNames().join(QLatin1Char(',')), b.columnNames().join(QLatin1Char(',')));
    if (a.rowCount() != b.rowCount())
        return QStringLiteral("%1: %2 rows and %3").arg(a.tableName()).arg(a.rowCount()).arg(b.rowCount());
    for (int row = 0; row < a.rowCount(); ++row)
        for (int column = 0; column < a.columnCount(); ++column)
            if (a.data(a.index(row, column)) != b.data(b.index(row, column)))
                return QStringLiteral("%1: row %2, %3: %4 and %5")
                    .arg(a.tableName())
                    .arg(row)
                    .arg(a.columnNames().at(column), a.stringAt(row, column), b.stringAt(row, column));
    if (a.parameters() != b.parameters())
        return QStringLiteral("%1: other parameters").arg(a.tableName());
    return QString();
}

// A statement's tables read in one pass, and what a read in pieces took from its pieces.
struct OnePassRead
{
    ReportAnalyticDownloader receiver;
    AccountActivityModel activity{&receiver};
    AccountSummaryModel summary{&receiver};
    ClosedTradeModel closed{&receiver};
    OpenPositionModel positions{&receiver};
    OutstandingOrderModel orders{&receiver};
    QStringList statuses;
    int rowsReadAhead = 0;

    explicit OnePassRead(const QByteArray &document)
    {
        QObject::connect(&receiver, &ReportAnalyticDownloader::statusUpdate, [this](QString s) { statuses << s; });
        ReportParser once(std::make_shared<ReportParseChannel>(&receiver), document);
        once.setPieceBytes(0);
        once.run();
        QCoreApplication::processEvents();

        // The same bytes as the window had them read, only to learn how much came from pieces.
        ReportAnalyticDownloader elsewhere;
        ReportParser inPieces(std::make_shared<ReportParseChannel>(&elsewhere), document);
        inPieces.run();
        rowsReadAhead = inPieces.rowsReadAhead();
        QCoreApplication::processEvents();
    }
};

struct Window
{
    RecordingNetwork network;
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

    bool download(int timeout = reporttest::kWait)
    {
        QSignalSpy loaded(window->report(), &QFCReport::tablesLoaded);
        button("download")->click();
        return waitFor(loaded, timeout);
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

    // A statement of thousands of trades, big enough to be read in pieces, comes whole into
    // the window: every closed trade of the broker once, in order, as a single pass reads it.
    void downloadsABigStatementWhole()
    {
        const int trades = 4000;
        SessionFixture f;
        const QString path = vantorel::test::scratchDir() + QStringLiteral("/big-statement-accounts.json");
        QFile::remove(path);
        QString error;
        QVERIFY2(simbroker::AccountStore::write(path, tradedBook(f.config, trades, 20 * 60000), &error),
                 qPrintable(error));
        QCOMPARE(f.broker->keepAccountsIn(path), QString());
        const QVector<simbroker::ClosedTradeState> booked = f.broker->closedTrades();
        QCOMPARE(booked.size(), trades);
        double accountBalance = 0;
        for (const auto &a : f.broker->accounts())
            if (a.accountId == "D100")
                accountBalance = a.balance;
        QVERIFY(f.login());

        Window w(f.facade.get());
        QComboBox *range = w.combo("dateRange");
        range->setCurrentIndex(range->findData(0)); // "All of Time"
        // The broker writes the statement and the window reads it in pieces on the pool: some
        // 5 s in a sanitizer build, four times that on a busy machine; the budget holds beyond.
        QVERIFY(w.download(120000));
        QCOMPARE(child<QLabel>(w.window.get(), "statusUpdate")->text(), QStringLiteral("Done"));

        // Big enough that the window read it in pieces, several to a table.
        const QByteArray statement = w.network.lastBody;
        QVERIFY2(statement.size() >= 2 * ReportParser::defaultPieceBytes, qPrintable(QString::number(statement.size())));
        ReportDocumentLayout layout;
        QVERIFY(ReportDocumentLayout::split(statement, ReportParser::defaultPieceBytes, &layout));
        int pieces = 0;
        for (const ReportDocumentLayout::Table &table : qAsConst(layout.tables))
            pieces = qMax(pieces, table.chunks.size());
        QVERIFY2(pieces >= 2, qPrintable(QString::number(pieces)));
        OnePassRead once(statement);
        QCOMPARE(once.statuses.value(once.statuses.size() - 1), QStringLiteral("Done"));
        // Every row of the statement comes from the pieces.
        QCOMPARE(once.rowsReadAhead, once.activity.rowCount() + once.summary.rowCount() + once.closed.rowCount()
                                         + once.positions.rowCount() + once.orders.rowCount());

        // Every closed trade once, in the broker's order, with its amounts.
        ClosedTradeModel *closed = w->report()->closedTradeModel();
        QCOMPARE(closed->rowCount(), trades + 1); // and the total
        const int ticket = closed->columnIndex(QStringLiteral("ticket_id"));
        const int symbol = closed->columnIndex(QStringLiteral("symbol"));
        const int quantity = closed->columnIndex(QStringLiteral("quantity"));
        const int gross = closed->columnIndex(QStringLiteral("gross_pl"));
        const int net = closed->columnIndex(QStringLiteral("net_pl"));
        const int closeDate = closed->columnIndex(QStringLiteral("close_date"));
        const int grouping = closed->columnIndex(QStringLiteral("grouping_type"));
        auto cents = [](double v) { return qRound64(v * 100); };
        qint64 grossCents = 0;
        for (int i = 0; i < trades; ++i) {
            const simbroker::ClosedTradeState &c = booked.at(i);
            // As local time is written: a time of an hour that comes twice reads back as either.
            const QString closedAt = QDateTime::fromMSecsSinceEpoch(simbroker::oleToMs(c.closeTime), Qt::LocalTime)
                                         .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            const bool same = QByteArray::number(closed->intAt(i, ticket)) == c.tradeId
                && closed->stringAt(i, symbol) == QString::fromLatin1(c.instrument)
                && closed->intAt(i, quantity) == (c.buySell == "B" ? c.amount : -c.amount)
                && cents(closed->doubleAt(i, gross)) == cents(c.grossPl)
                && cents(closed->doubleAt(i, net)) == cents(c.grossPl - c.commission + c.rolloverInterest)
                && closed->dateTimeAt(i, closeDate).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) == closedAt
                && closed->intAt(i, grouping) == 2;
            QVERIFY2(same, qPrintable(QStringLiteral("row %1: ticket %2, broker's %3")
                                          .arg(i)
                                          .arg(closed->intAt(i, ticket))
                                          .arg(QString::fromLatin1(c.tradeId))));
            grossCents += cents(c.grossPl);
        }
        QCOMPARE(closed->intAt(trades, grouping), 3);
        QCOMPARE(cents(closed->doubleAt(trades, gross)), grossCents);

        // The account's activity: the first deposit, then every trade's P/L in the same order,
        // ending at the account's balance.
        AccountActivityModel *activity = w->report()->accountActivityModel();
        QCOMPARE(activity->rowCount(), trades + 2);
        const int postedTicket = activity->columnIndex(QStringLiteral("ticket_id"));
        const int amount = activity->columnIndex(QStringLiteral("amount"));
        for (int i = 0; i < trades; ++i) {
            const simbroker::ClosedTradeState &c = booked.at(i);
            QVERIFY2(QByteArray::number(activity->intAt(i + 1, postedTicket)) == c.tradeId
                         && cents(activity->doubleAt(i + 1, amount)) == cents(c.grossPl),
                     qPrintable(QStringLiteral("posting %1: ticket %2, broker's %3")
                                    .arg(i + 1)
                                    .arg(activity->intAt(i + 1, postedTicket))
                                    .arg(QString::fromLatin1(c.tradeId))));
        }
        const int balance = activity->columnIndex(QStringLiteral("balance"));
        QCOMPARE(cents(activity->doubleAt(trades, balance)), cents(accountBalance));

        // Read in one pass the same bytes give the same tables.
        QCOMPARE(difference(*closed, once.closed), QString());
        QCOMPARE(difference(*activity, once.activity), QString());
        QCOMPARE(difference(*w->report()->accountSummaryModel(), once.summary), QString());
        QCOMPARE(difference(*w->report()->openPositionModel(), once.positions), QString());
        QCOMPARE(difference(*w->report()->outstandingOrderModel(), once.orders), QString());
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

    // An export that cannot be made leaves the file of the chosen name as it was and says so;
    // one over a link writes the file the link leads to and keeps the link.
    void aFailedExportLeavesTheFileThere()
    {
        Window w(nullptr);
        w.combo("report")->setCurrentIndex(1);
        w.combo("chartComboBox")->setCurrentIndex(1);
        QTRY_VERIFY(w->currentPlot());
        auto *status = child<QLabel>(w.window.get(), "statusUpdate");

        // The disk is full: no file grows past 8 KiB, far less than the picture. The old picture
        // stays byte for byte, nothing is left beside it, and the status says why.
        const QString png = w.downloads.filePath(QStringLiteral("plot.png"));
        writeBytes(png, "old picture");
        {
            vantorel::test::FileSizeLimit limit(8192);
            QVERIFY(limit.isActive());
            QVERIFY(!w->renderPlotToFile(png));
        }
        QCOMPARE(bytesOf(png), QByteArray("old picture"));
        QVERIFY2(status->text().startsWith(QLatin1String("Cannot write")) && status->text().contains(QLatin1String("is as it was")),
                 qPrintable(status->text()));
        QVERIFY2(status->text().contains(QLatin1String("is full")), qPrintable(status->text()));
        QVERIFY2(!status->text().contains(QLatin1String("Exported")), qPrintable(status->text()));
        QCOMPARE(QDir(w.downloads.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("plot.png")});

        // The picture is made in memory: without a temporary folder it is made all the same.
        {
            const QByteArray tmp = qgetenv("TMPDIR");
            qputenv("TMPDIR", QFile::encodeName(w.downloads.filePath(QStringLiteral("no/such/folder"))));
            const bool rendered = w->renderPlotToFile(png);
            qputenv("TMPDIR", tmp);
            QVERIFY2(rendered, qPrintable(status->text()));
        }
        QCOMPARE(QImage(png).size(), QSize(2677, 2008));

        // A folder of that name is no file to write: it stays with its content.
        const QString folder = w.downloads.filePath(QStringLiteral("folder.pdf"));
        QVERIFY(QDir().mkpath(folder));
        writeBytes(folder + QStringLiteral("/inside.txt"), "inside");
        QVERIFY(!w->renderPlotToFile(folder));
        QCOMPARE(bytesOf(folder + QStringLiteral("/inside.txt")), QByteArray("inside"));
        QVERIFY(status->text().startsWith(QLatin1String("Cannot write")));

        // A link: the file it leads to gets the picture.
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("target.pdf"));
        writeBytes(target, "old document");
        const QString link = w.downloads.filePath(QStringLiteral("link.pdf"));
        QVERIFY(QFile::link(target, link));
        QVERIFY(w->renderPlotToFile(link));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(bytesOf(target).startsWith("%PDF"));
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
        // The name written is the one the dialog asks about: the chosen type's suffix is added.
        QCOMPARE(dialog->selectedFiles().value(0), w.downloads.path() + QStringLiteral("/Cumulative Profit.pdf"));
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        const int pngType = types->findText(QStringLiteral("PNG (*.png)"));
        QVERIFY(pngType > 0);
        while (types->currentIndex() < pngType)
            QTest::keyClick(types, Qt::Key_Down);
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("png"));
        QCOMPARE(dialog->selectedFiles().value(0), w.downloads.path() + QStringLiteral("/Cumulative Profit.png"));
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
