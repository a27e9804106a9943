/*
 * Joins one SessionClient to what the program uses of a broker session: list models for the
 * tables, order handling, price history and direct queries. Both constructors end in init(), which
 * creates these parts as children and connects them, so that afterwards data travels on signals:
 * record stores feed the list models, and results of the client and the order manager leave as
 * signals of this object. Session status changes pass through onSessionStatusChanged(), which
 * readies the historical offer before it reports a connection. The query methods work
 * synchronously on the raw session and give an empty, false or negative result when a step yields
 * nothing.
 */
#include "session/QBrokerConnect.h"

#include "log/Log.h"
#include "marketdata/HistoricalOffer.h"
#include "marketdata/PriceHistoryManager.h"
#include "tables/AccountTableProxyModel.h"
#include "tables/ClosedTradeTableProxyModel.h"
#include "tables/MessageTableProxyModel.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/OrderTableProxyModel.h"
#include "tables/SummaryTableProxyModel.h"
#include "tables/TradeTableProxyModel.h"
#include "session/AccountTableModel.h"
#include "session/ClosedTradeTableModel.h"
#include "session/AbstractReply.h"
#include "session/BrokerConnectTableModel.h"
#include "session/MessageTableModel.h"
#include "session/OfferTableModel.h"
#include "session/OrderTableModel.h"
#include "session/SummaryTableModel.h"
#include "session/TradeTableModel.h"
#include "session/OleDate.h"
#include "session/OrderRequestManager.h"
#include "session/SessionClient.h"
#include "session/SessionProfile.h"
#include "session/TradeManager.h"

#include <QLocale>
#include <QSortFilterProxyModel>

#include <vector>

using namespace haverlund::brokerconnect;
using hvdata::session::SessionState;

QBrokerConnect::QBrokerConnect(std::shared_ptr<yarlow::Log> log, QObject *parent)
    : TableSession(parent)
    , m_log(std::move(log))
{
    // Broker dates arrive by the thousand per second; keep their local-time conversion cheap.
    pinLocalTimeZone();
    // Takes m_log because the initializer list has moved the parameter away, which leaves it null
    // here.
    init(new SessionClient(m_log, this));
}

QBrokerConnect::QBrokerConnect(std::shared_ptr<yarlow::Log> log, IBCSession *session, QObject *parent)
    : TableSession(parent)
    , m_log(std::move(log))
{
    pinLocalTimeZone();
    // The client works on the session passed in, while the wiring done by init() is the same for
    // both constructors.
    init(new SessionClient(m_log, session, this));
}

namespace {

// Matches store and model by member name at compile time, so the types need no common base. A
// store must offer these four signals and a model these four slots, with compatible arguments, or
// the instantiation fails to compile.
template <class Store, class Model>
void wireStore(Store *store, Model *model)
{
    QObject::connect(store, &Store::inserted, model, &Model::slotInsert);
    QObject::connect(store, &Store::updated, model, &Model::slotUpdate);
    QObject::connect(store, &Store::removed, model, &Model::slotDelete);
    QObject::connect(store, &Store::modelReset, model, &Model::reset);
}

} // namespace

// Runs once per object, from the constructor. The order matters: the client is listed first, the
// list models exist before their stores are wired, and the trade manager exists before the order
// manager is handed to it.
void QBrokerConnect::init(SessionClient *client)
{
    // Registration under these exact names lets the types travel in queued connections, where Qt
    // looks an argument type up by its spelled name.
    qRegisterMetaType<QBrokerConnect *>("QBrokerConnect*");
    qRegisterMetaType<SessionState>("hvdata::session::SessionState");
    m_timeSpec = Qt::LocalTime;

    // sessionClient() returns the first entry of this list, so the client must be in it before any
    // object that receives this pointer calls an accessor. On an empty list first() is invalid.
    m_clients << client;
    connect(client, &SessionClient::sessionStatusChanged, this, &QBrokerConnect::onSessionStatusChanged);
    connect(client, &SessionClient::loginFailed, this, &QBrokerConnect::loginFailed);
    connect(client, &SessionClient::tableManagerStatusChanged, this, &QBrokerConnect::onTableManagerStatusChanged);

    m_accounts = new AccountTableProxyModel(this);
    m_closedTrades = new ClosedTradeTableProxyModel(this);
    m_messages = new MessageTableProxyModel(this);
    m_offers = new OfferTableProxyModel(this);
    m_orders = new OrderTableProxyModel(this);
    m_summaries = new SummaryTableProxyModel(this);
    m_trades = new TradeTableProxyModel(this);

    m_sortedOffers = new QSortFilterProxyModel(this);
    m_sortedOffers->setSourceModel(m_offers);
    m_sortedOffers->setSortCaseSensitivity(Qt::CaseInsensitive);
    // With dynamic sorting on, the proxy places rows again as offers are inserted or changed, so
    // the sort call below is needed only once. Row numbers here differ from those in m_offers and
    // must be mapped between the two.
    m_sortedOffers->setDynamicSortFilter(true);
    m_sortedOffers->sort(1, Qt::AscendingOrder);

    m_tradeManager = new TradeManager(this);
    m_tradeCommands.setTradeManager(m_tradeManager);

    m_historicalOffer = new HistoricalOffer(client->rawSession(), this, this);
    // The client may have no price history manager; the historical offer then simply keeps
    // whatever it started with.
    if (PriceHistoryManager *manager = client->priceHistoryManager())
        m_historicalOffer->setPriceHistoryManager(manager);
    connect(m_historicalOffer, &HistoricalOffer::requestError, this, &QBrokerConnect::marketDataSnapshotError);
    emit historicalOfferChanged(m_historicalOffer);

    m_orderRequestManager = new OrderRequestManager(client->rawSession(), m_log, this);
    // Completes the trade manager, which was created above without a way to send orders.
    m_tradeManager->setOrderRequestManager(m_orderRequestManager);
    connect(m_orderRequestManager, &OrderRequestManager::requestFailed, this, &QBrokerConnect::requestFailed);
    connect(m_orderRequestManager, &OrderRequestManager::requestCompleted, this, &QBrokerConnect::orderCompleted);
    // The same signal is already forwarded as requestFailed, so one failed order raises both
    // requestFailed and orderFailed with the same id and text. A listener on both hears each
    // failure twice.
    connect(m_orderRequestManager, &OrderRequestManager::requestFailed, this, &QBrokerConnect::orderFailed);
    connect(m_orderRequestManager, &OrderRequestManager::requestError, this, &QBrokerConnect::orderRequestError);

    connect(client, &SessionClient::tablesLoaded, this, &QBrokerConnect::tablesLoaded);
    BrokerConnectTableModel *bridge = client->tableModel();
    // From here on a record change goes straight from its store to the list model, without passing
    // through a method of this class.
    wireStore(bridge->accountTableModel(), m_accounts);
    wireStore(bridge->orderTableModel(), m_orders);
    wireStore(bridge->offerTableModel(), m_offers);
    wireStore(bridge->tradeTableModel(), m_trades);
    wireStore(bridge->closedTradeTableModel(), m_closedTrades);
    wireStore(bridge->messageTableModel(), m_messages);
    wireStore(bridge->summaryTableModel(), m_summaries);
}


// Hands out the address of a member, so the caller must not delete it or keep it beyond this
// object. The member is mutable, which lets a const method return it as a non-const pointer.
TradeCommands *QBrokerConnect::tradeCommands() const
{
    return m_tradeManager ? &m_tradeCommands : nullptr;
}

DailyOpenSource *QBrokerConnect::dailyOpenSource() const
{
    return m_historicalOffer;
}

// True means the request was handed over and one of the callbacks may follow; false means neither
// was connected, so the caller has to deal with the failure itself.
bool QBrokerConnect::sendMarketDataRequest(IBCRequest *request, QObject *context, Completed completed, Failed failed)
{
    if (!request || !context)
        return false;
    // Takes a reference of its own for the client, so the one held by the caller stays the
    // caller's to release.
    AbstractReply *reply = sessionClient()->sendRequest(BCPtr<IBCRequest>::retain(request));
    if (!reply)
        return false;
    // The callbacks are tied to the context object: once it is destroyed, Qt drops the connections
    // and a late reply calls nothing.
    connect(reply, &AbstractReply::completed, context, std::move(completed));
    connect(reply, &AbstractReply::failed, context, std::move(failed));
    return true;
}

void QBrokerConnect::requestDailyOpen(const QString &instrument)
{
    if (m_historicalOffer)
        m_historicalOffer->requestDailyOpen(instrument);
}

// Gives up this object's share of the log at once. The child objects are deleted afterwards, in
// the QObject base destructor, so they are still alive at this point.
QBrokerConnect::~QBrokerConnect()
{
    m_log.reset();
}

BrokerConnectTableModel *QBrokerConnect::tableBridge() const
{
    return sessionClient()->tableModel();
}

IBCSession *QBrokerConnect::session() const
{
    return sessionClient()->session();
}

IBCSession *QBrokerConnect::rawSession() const
{
    return sessionClient()->rawSession();
}

// Translated from the client's current SDK status at each call, so it can already be ahead of the
// last signal a listener has handled.
SessionState QBrokerConnect::sessionState() const
{
    return hvdata::session::sessionStateFromSdkStatus(sessionClient()->sdkStatus());
}

// Accepts the same two statuses for which onSessionStatusChanged() emits connected(); keep the two
// places in step.
bool QBrokerConnect::isConnected() const
{
    const auto status = sessionClient()->sdkStatus();
    return status == IBCSessionStatus::Connected || status == IBCSessionStatus::ConnectedWithNeedToChangePassword;
}

bool QBrokerConnect::areTablesLoaded() const
{
    IBCSession *session = rawSession();
    if (!session)
        return false;
    // The smart pointer holds the manager for the length of the check and releases it on return.
    BCPtr<IBCTableManager> manager = session->getTableManager();
    return manager && manager->getStatus() == TablesLoaded;
}

QString QBrokerConnect::username() const
{
    return sessionClient()->profile()->username();
}

QString QBrokerConnect::password() const
{
    return sessionClient()->profile()->password();
}

QString QBrokerConnect::connection() const
{
    return sessionClient()->profile()->connection();
}

QString QBrokerConnect::host() const
{
    return sessionClient()->profile()->host();
}

// Looks in the timeframe catalogue that is fetched when the session connects, so the answer is
// meaningful after connected().
bool QBrokerConnect::isTimeframeSupported(const QString &interval) const
{
    return m_historicalOffer && m_historicalOffer->supportedTimeframes().contains(interval);
}

void QBrokerConnect::setApplicationID(const QString &id)
{
    CBCTransport::setApplicationID(id.toLatin1().constData());
}

void QBrokerConnect::setProxy(const QString &host, int port, const QString &user, const QString &password)
{
    // Named arrays keep the character pointers valid throughout the transport call. An empty user
    // or password is passed as a null pointer, not as an empty string.
    const QByteArray h = host.toLatin1();
    const QByteArray u = user.toLatin1();
    QByteArray p = password.toLatin1();
    CBCTransport::setProxy(h.constData(), port, u.isEmpty() ? nullptr : u.constData(),
                            p.isEmpty() ? nullptr : p.constData());
    // Overwrites this Latin-1 copy of the password before its memory is freed; the caller's
    // QString is untouched.
    p.fill('\0');
}

void QBrokerConnect::login()
{
    sessionClient()->login();
}

void QBrokerConnect::logout()
{
    sessionClient()->logout();
}

void QBrokerConnect::shutdown()
{
    // Every state other than the two tested leads to a logout, whether or not the login has
    // finished.
    const SessionState state = sessionState();
    if (state != hvdata::session::Disconnected && state != hvdata::session::SessionLost)
        sessionClient()->logout();
}

void QBrokerConnect::setUsername(QString username)
{
    sessionClient()->profile()->setUsername(username);
}

void QBrokerConnect::setPassword(QString password)
{
    sessionClient()->profile()->setPassword(password);
}

void QBrokerConnect::setConnection(QString connection)
{
    sessionClient()->profile()->setConnection(connection);
}

void QBrokerConnect::setHost(QString host)
{
    sessionClient()->profile()->setHost(host);
}

// Emits the specific signal first, then the general status signal, then writes the log. A lost
// session has no specific signal: listeners learn of it through updateSessionStatusChanged().
void QBrokerConnect::onSessionStatusChanged(IBCSessionStatus::BCSessionStatus status)
{
    switch (status) {
    case IBCSessionStatus::Disconnected:
        emit disconnected();
        break;
    case IBCSessionStatus::TradingSessionRequested:
        qWarning("QBrokerConnect: IBCSessionStatus::TradingSessionRequested");
        break;
    case IBCSessionStatus::ConnectedWithNeedToChangePassword:
        qWarning("QBrokerConnect: IBCSessionStatus::ConnectedWithNeedToChangePassword");
        // A session with a password change due is usable as connected, so it takes all the steps
        // of the next case too.
        Q_FALLTHROUGH();
    case IBCSessionStatus::Connected:
        // Synchronous, so the timeframe catalogue is there before anyone hears "connected".
        if (m_historicalOffer)
            m_historicalOffer->onSessionConnected();
        emit connected();
        break;
    default:
        break;
    }
    const SessionState state = hvdata::session::sessionStateFromSdkStatus(status);
    emit updateSessionStatusChanged(state);
    // The log is optional. A lost session is written with level 2, any other state with level 0.
    if (m_log)
        m_log->log(state == hvdata::session::SessionLost ? 2 : 0,
                   QString::fromLatin1(hvdata::session::sessionStateText(state)));
}

// Produces progress text only. The tablesLoaded() signal comes from the client by its own
// connection, and statuses not listed here emit nothing.
void QBrokerConnect::onTableManagerStatusChanged(BCTableManagerStatus status)
{
    switch (status) {
    case TablesLoading:
        emit progressMessage(QStringLiteral("Tables Loading"));
        break;
    case TablesLoaded:
        emit progressMessage(QStringLiteral("Tables Loaded"));
        break;
    case TablesLoadFailed:
        emit progressMessage(QStringLiteral("Tables Load Failed"));
        break;
    }
}

// Finds the account row in the tables delivered at login, turns the arguments into the SDK's form,
// then asks for the address twice: once for its length and once for its text. Any missing piece
// ends in an empty string.
QString QBrokerConnect::reportUrl(const QString &accountId, const QDateTime &from, const QDateTime &to,
                                 const QString &language, const QString &format, const QString &reportType) const
{
    IBCSession *session = rawSession();
    if (!session)
        return QString();
    BCPtr<IBCLoginRules> rules = session->getLoginRules();
    // The account row is taken from the login data, which holds the table only if it is loaded by
    // default. No request is sent to fetch it.
    if (!rules || !rules->isTableLoadedByDefault(Accounts))
        return QString();
    BCPtr<IBCResponse> response = rules->getTableRefreshResponse(Accounts);
    BCPtr<IBCResponseReaderFactory> factory = session->getResponseReaderFactory();
    if (!response || !factory)
        return QString();
    BCPtr<IBCAccountsTableResponseReader> reader = factory->createAccountsTableReader(response);
    if (!reader)
        return QString();
    const QByteArray wanted = accountId.toLatin1();
    BCPtr<IBCAccountRow> account;
    // The loop condition stops at the first matching account, and null rows are skipped.
    for (int i = 0; i < reader->size() && !account; ++i) {
        BCPtr<IBCAccountRow> row = reader->getRow(i);
        if (row && QByteArray(row->getAccountID()) == wanted)
            account = row;
    }
    if (!account)
        return QString();

    // Dates go out in UTC: 13:00 on 1 January 2020 at UTC+1 is 12:00 UTC, or 43831.5 in OLE days.
    // An invalid date is sent as 0.0 without conversion.
    const double fromOle = from.isValid() ? qDateTimeToOleDate(from.toUTC()) : 0.0;
    const double toOle = to.isValid() ? qDateTimeToOleDate(to.toUTC()) : 0.0;
    const QByteArray fmt = format.isEmpty() ? QByteArray("xml") : format.toLatin1();
    const QByteArray type =
        reportType.isEmpty() ? QByteArray("REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT") : reportType.toLatin1();
    const QString lang = language.isEmpty() ? QLocale().name() : language;
    // The report dialog's Chinese codes begin with "ch"; Qt's locale names with "zh".
    static const std::pair<const char *, const char *> codes[] = {
        {"en", "enu"}, {"ja", "jpn"}, {"fr", "fra"},   {"es", "esp"},   {"ch_TW", "cht"},
        {"ch_CN", "chs"}, {"zh_TW", "cht"}, {"zh_CN", "chs"}, {"ru", "rus"}};
    QByteArray code;
    // The first matching prefix wins, and case counts. "en_US" starts with "en" and gives "enu";
    // "zh_TW" gives "cht". "de_DE" matches nothing, so code stays empty and the SDK gets an empty
    // string, not null.
    for (const auto &entry : codes) {
        if (lang.startsWith(QLatin1String(entry.first))) {
            code = entry.second;
            break;
        }
    }
    // With a null buffer and size 0 the call only reports the length needed.
    const int length = session->getReportURL(nullptr, 0, account, fromOle, toOle, fmt.constData(), type.constData(),
                                             code.constData(), 0);
    if (length <= 0)
        return QString();
    // The additional zero byte guarantees a terminator: for a length of 120 the buffer has 121
    // bytes, the second call may fill 120, and the last stays zero for fromLatin1() below.
    std::vector<char> buffer(size_t(length) + 1, '\0');
    const int written = session->getReportURL(buffer.data(), length, account, fromOle, toOle, fmt.constData(),
                                              type.constData(), code.constData(), 0);
    if (written <= 0)
        return QString();
    return QString::fromLatin1(buffer.data());
}

// Static, so it works on the session given and touches no member. An empty map means that no names
// were given or a reader could not be had; once there is a reader, each distinct name gets an
// entry.
QMap<QString, QString> QBrokerConnect::systemProperties(IBCSession *session, const QStringList &names)
{
    QMap<QString, QString> result;
    if (!session)
        return result;
    BCPtr<IBCLoginRules> rules = session->getLoginRules();
    if (!rules)
        return result;
    BCPtr<IBCResponse> response = rules->getSystemPropertiesResponse();
    BCPtr<IBCResponseReaderFactory> factory = session->getResponseReaderFactory();
    if (!response || !factory)
        return result;
    BCPtr<IBCSystemPropertiesReader> reader = factory->createSystemPropertiesReader(response);
    if (!reader)
        return result;
    for (const QString &name : names)
        result.insert(name, QString::fromLatin1(reader->findProperty(name.toLatin1().constData())));
    return result;
}

// The session is checked before the cache, so without one the result is -1 even for a known
// timeframe. Failures are not cached, and a later call tries again.
int QBrokerConnect::timeframeDepth(const QString &timeframe)
{
    IBCSession *session = rawSession();
    if (!session)
        return -1;
    const auto cached = m_timeframeDepths.constFind(timeframe);
    if (cached != m_timeframeDepths.constEnd())
        return cached.value();
    BCPtr<IBCRequestFactory> factory = session->getRequestFactory();
    if (!factory)
        return -1;
    BCPtr<IBCTimeframeCollection> timeframes = factory->getTimeFrameCollection();
    if (!timeframes)
        return -1;
    const QByteArray wanted = timeframe.toLatin1();
    for (int i = 0; i < timeframes->size(); ++i) {
        BCPtr<IBCTimeframe> candidate = timeframes->get(i);
        if (candidate && QByteArray(candidate->getID()) == wanted) {
            const int depth = candidate->getQueryDepth();
            // Entries are never removed, so a depth found once is reused for the life of this
            // object.
            m_timeframeDepths.insert(timeframe, depth);
            return depth;
        }
    }
    return -1;
}

bool QBrokerConnect::usePreviousDailyBar(const QString &instrument) const
{
    IBCSession *session = rawSession();
    if (!session)
        return false;
    BCPtr<IBCLoginRules> rules = session->getLoginRules();
    if (!rules)
        return false;
    BCPtr<IBCTradingSettingsProvider> settings = rules->getTradingSettingsProvider();
    if (!settings)
        return false;
    // Only source 0 gives true. False therefore covers both another source and settings that could
    // not be reached.
    return settings->getDailyOpenSource(instrument.toLatin1().constData()) == 0;
}

QDateTime QBrokerConnect::serverTime() const
{
    const double ole = sessionClient()->serverTimeOle();
    // Exactly 0.0 stands for "no server time"; the caller gets an invalid QDateTime and should
    // test isValid().
    if (ole == 0.0)
        return QDateTime();
    return oleDateToDateTime(ole, m_timeSpec);
}
