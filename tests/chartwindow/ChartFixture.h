#pragma once

#include "chart/interaction/ChartPaneToolSet.h"
#include "chartwindow/ChartAlertService.h"
#include "chartwindow/ChartServices.h"
#include "chartwindow/ChartSession.h"
#include "chartwindow/QTAChartChart.h"
#include "marketdata/CandleStream.h"
#include "marketdata/FakePriceHistoryHandler.h"
#include "marketdata/PriceHistoryMediator.h"

#include <QDateTime>
#include <QStandardItemModel>

#include <memory>

// The broker session as a chart sees it: an offers model whose column 1 lists instruments.
class FakeChartSession : public ChartSession
{
    Q_OBJECT

public:
    explicit FakeChartSession(const QStringList &instruments = {QStringLiteral("EUR/USD"), QStringLiteral("GBP/USD"),
                                                                QStringLiteral("USD/JPY")})
        : m_model(0, 2)
    {
        for (const QString &symbol : instruments)
            m_model.appendRow({new QStandardItem(QStringLiteral("id")), new QStandardItem(symbol)});
    }

    QAbstractItemModel *sortedOffers() const override { return const_cast<QStandardItemModel *>(&m_model); }
    bool areTablesLoaded() const override { return loaded; }
    bool isValidInstrument(const QString &symbol) const override
    {
        return !m_model.findItems(symbol, Qt::MatchExactly | Qt::MatchCaseSensitive, 1).isEmpty();
    }
    void setLoaded()
    {
        loaded = true;
        emit tablesLoaded();
    }

    bool loaded = false;

private:
    QStandardItemModel m_model;
};

// Collects the alerts a chart asks for.
class RecordingAlertService : public ChartAlertService
{
public:
    void addAlert(const ChartAlertRequest &request) override { requests.append(request); }
    QList<ChartAlertRequest> requests;
};

// A chart on a scripted data feed "Haverlund" (EUR/USD, GBP/USD and USD/JPY known, connected).
struct ChartFixture
{
    static const QString &feed()
    {
        static const QString f = QStringLiteral("Haverlund");
        return f;
    }

    FakePriceHistoryHandler handler;
    hvdata::marketdata::PriceHistoryMediator mediator;
    FakeChartSession session;
    RecordingAlertService alerts;
    ChartServices services;

    ChartFixture()
    {
        handler.state = hvdata::session::ChartConnected;
        for (const char *s : {"EUR/USD", "GBP/USD"})
            handler.precisions.insert(QString::fromLatin1(s), hvdata::marketdata::SymbolPrecision{0.0001, 0.00001});
        handler.precisions.insert(QStringLiteral("USD/JPY"), hvdata::marketdata::SymbolPrecision{0.01, 0.001});
        mediator.registerHandler(&handler, feed());
        mediator.setDefaultDataFeed(feed());
        services.session = &session;
        services.mediator = &mediator;
        services.intervals = QStringList{QStringLiteral("m1"), QStringLiteral("m5"), QStringLiteral("H1"),
                                         QStringLiteral("D1"), QStringLiteral("W1"), QStringLiteral("M1")};
        services.colorScheme = [] { return ColorScheme(0); };
        services.alerts = &alerts;
    }

    // A chart set up as the main window makes one.
    std::unique_ptr<QTAChartChart> makeChart(const QString &symbol = QStringLiteral("EUR/USD"),
                                             const QString &interval = QStringLiteral("m5"))
    {
        std::unique_ptr<QTAChartChart> chart(new QTAChartChart(services));
        chart->setSymbol(symbol);
        chart->setInterval(interval);
        chart->setDataFeed(feed());
        return chart;
    }

    // A chart shown at 600 x 400, for tests of visibility, focus and pixels; the caller waits
    // for it to be exposed.
    std::unique_ptr<QTAChartChart> makeShownChart()
    {
        std::unique_ptr<QTAChartChart> chart = makeChart();
        chart->resize(600, 400);
        chart->show();
        return chart;
    }

    // Wednesday 6 March 2024, 10:00 UTC: a trading day.
    static qint64 baseTime() { return QDateTime(QDate(2024, 3, 6), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch(); }

    // `count` bars `step` ms apart ending with the bar that starts at `last`.
    static QSharedPointer<TACandles> bars(qint64 last, int count, qint64 step = 300000, double start = 1.1)
    {
        auto c = QSharedPointer<TACandles>::create();
        for (int i = count - 1; i >= 0; --i) {
            const double o = start + 0.0001 * ((count - i) % 37);
            c->append(TACandle(o, o + 0.0005, o - 0.0005, o + 0.0002, 10, 0, double(last - i * step)));
        }
        return c;
    }

    // Answers the newest request.
    void answer(QSharedPointer<TACandles> page, const QString &next = QString())
    {
        handler.finish(handler.requests.last().id, page, next);
    }

    void tick(double bid, qint64 time, const QString &symbol = QStringLiteral("EUR/USD"))
    {
        hvdata::marketdata::PriceUpdate p;
        p.symbol = symbol;
        p.bid = bid;
        p.ask = bid + 0.0002;
        p.volume = 1;
        p.time = time;
        handler.price(p);
    }
};
