#include "platform/simbroker/SimBroker.h"

// First cut: the shape of the engine, so the layer above can build against it.
namespace simbroker {

struct SimBroker::Private
{
    SimConfig config;
    const SimClock *clock = nullptr;
};

SimBroker::SimBroker(const SimConfig &config, const SimClock *clock, quint64 seed) : d(new Private)
{
    d->config = config;
    if (seed)
        d->config.settings.seed = seed;
    d->clock = clock;
}

SimBroker::~SimBroker() = default;

const SimConfig &SimBroker::config() const { return d->config; }
const SimClock *SimBroker::clock() const { return d->clock; }
void SimBroker::setListener(ISimBrokerListener *) {}
void SimBroker::start() {}
void SimBroker::stop() {}
bool SimBroker::isRunning() const { return false; }
QVector<TableEvent> SimBroker::tick() { return {}; }
LoginResult SimBroker::login(const QByteArray &, const QByteArray &, const QByteArray &) { return {}; }
bool SimBroker::selectSubSession(const QByteArray &, const QByteArray &, QString *) { return false; }
void SimBroker::logout() {}
bool SimBroker::isLoggedIn() const { return false; }
QByteArray SimBroker::currentUser() const { return {}; }
bool SimBroker::changePassword(const QByteArray &, const QByteArray &, const QByteArray &, QString *) { return false; }
double SimBroker::serverTime() const { return msToOle(d->clock->nowMs()); }
QByteArray SimBroker::systemProperty(const QByteArray &) const { return {}; }
QByteArray SimBroker::reportUrl(const QByteArray &, double, double, const QByteArray &, const QByteArray &,
                                const QByteArray &) const { return {}; }
int SimBroker::minTrailingStep() const { return d->config.settings.minTrailingStep; }
int SimBroker::maxTrailingStep() const { return d->config.settings.maxTrailingStep; }
int SimBroker::baseUnitSize(const QByteArray &, const QByteArray &) const { return 1000; }
int SimBroker::minQuantity(const QByteArray &, const QByteArray &) const { return 1000; }
int SimBroker::maxQuantity(const QByteArray &, const QByteArray &) const { return 50000000; }
double SimBroker::mmr(const QByteArray &, const QByteArray &) const { return 0; }
int SimBroker::usePreviousDailyBar(const QByteArray &) const { return 1; }
QVector<OfferState> SimBroker::offers() const { return {}; }
QVector<AccountState> SimBroker::accounts() const { return {}; }
QVector<OrderState> SimBroker::orders() const { return {}; }
QVector<TradeState> SimBroker::trades() const { return {}; }
QVector<ClosedTradeState> SimBroker::closedTrades() const { return {}; }
QVector<MessageState> SimBroker::messages() const { return {}; }
QVector<SummaryState> SimBroker::summaries() const { return {}; }
bool SimBroker::loadTables(QString *) { return true; }
QVector<RequestResult> SimBroker::execute(const SimRequest &) { return {}; }
QVector<SimRequest> SimBroker::recordedRequests() const { return {}; }
void SimBroker::clearRecordedRequests() {}
bool SimBroker::quote(const QByteArray &, double *, double *) const { return false; }
bool SimBroker::quoteAt(const QByteArray &, double, double *, double *) const { return false; }
bool SimBroker::isTradingTime(double) const { return true; }
QVector<SimTimeframe> SimBroker::timeframes() { return {}; }
QVector<SimTimeframe> SimBroker::timeframeCatalogue() const { return {}; }
QVector<SimBar> SimBroker::bars(const QByteArray &, const QByteArray &, double, double, int, bool, bool *ok,
                                QString *, bool) const
{
    if (ok)
        *ok = false;
    return {};
}
QVector<SimTick> SimBroker::ticks(const QByteArray &, double, double, int, bool *ok, QString *) const
{
    if (ok)
        *ok = false;
    return {};
}
void SimBroker::loseSession(bool, int) {}
void SimBroker::setServerTimeStalled(bool) {}
void SimBroker::refuseNextLogin(const QString &) {}
void SimBroker::delayRequests(const QByteArray &, int) {}
void SimBroker::failNextRequests(const QByteArray &, int, const QString &) {}
void SimBroker::failNextTableLoad(const QString &) {}
void SimBroker::setRejectOrders(const QString &) {}
void SimBroker::clearFaults() {}

} // namespace simbroker
