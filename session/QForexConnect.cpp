/*
 * Runs a broker session on the IO2G types and offers it to the program as list models, signals and
 * direct queries. The constructors hand a SessionClient to init(), which builds the models, the
 * trade and order managers and the historical offer, and connects them in an order the parts
 * depend on. After that, table records flow from the client's stores to the models, while login,
 * status and order results are forwarded or translated into this object's signals. Queries such as
 * reportUrl() instead walk the raw session step by step and stop at the first missing piece.
 * QBrokerConnect follows the same steps on its own SDK types, so a change in behaviour here does
 * not reach it.
 */
#include "session/QForexConnect.h"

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
#include "session/ForexConnectTableModel.h"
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

using namespace haverlund::forexconnect;
using hvdata::session::SessionState;

QForexConnect::QForexConnect(std::shared_ptr<yarlow::Log> log, QObject *parent)
    : TableSession(parent)
    , m_log(std::move(log))
{
    // Broker dates arrive by the thousand per second; keep their local-time conversion cheap.
    pinLocalTimeZone();
    // The parameter is already null after the move in the initializer list, so the client has to
    // be given the member.
    init(new SessionClient(m_log, this));
}

QForexConnect::QForexConnect(std::shared_ptr<yarlow::Log> log, IO2GSession *session, QObject *parent)
    : TableSession(parent)
    , m_log(std::move(log))
{
    pinLocalTimeZone();
    // Hands the supplied session to the client; everything after that is shared with the other
    // constructor.
    init(new SessionClient(m_log, session, this));
}

namespace {

// A compile-time adapter: each store signal goes to the model slot that does the same work.
// Renaming one of these signals or slots in a single table class breaks the build here, not at run
// time.
template <class Store, class Model>
void wireStore(Store *store, Model *model)
{
    QObject::connect(store, &Store::inserted, model, &Model::slotInsert);
    QObject::connect(store, &Store::updated, model, &Model::slotUpdate);
    QObject::connect(store, &Store::removed, model, &Model::slotDelete);
    QObject::connect(store, &Store::modelReset, model, &Model::reset);
}

} // namespace

// Called once, by whichever constructor runs. A second call would add another client and a second
// set of models and connections.
void QForexConnect::init(SessionClient *client)
{
    qRegisterMetaType<QForexConnect *>("QForexConnect*");
    // The name carries its namespaces because queued connections find an argument type by the text
    // used in the signal's declaration.
    qRegisterMetaType<SessionState>("hvdata::session::SessionState");
    m_timeSpec = Qt::LocalTime;

    // Comes before the other parts are created, since several of them receive this object and may
    // ask it for its client.
    m_clients << client;
    connect(client, &SessionClient::sessionStatusChanged, this, &QForexConnect::onSessionStatusChanged);
    connect(client, &SessionClient::loginFailed, this, &QForexConnect::loginFailed);
    connect(client, &SessionClient::tableManagerStatusChanged, this, &QForexConnect::onTableManagerStatusChanged);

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
    // Keeps the order current while offers arrive and change; without it rows would stay where the
    // initial sort left them.
    m_sortedOffers->setDynamicSortFilter(true);
    m_sortedOffers->sort(1, Qt::AscendingOrder);

    m_tradeManager = new TradeManager(this);
    // The command adapter needs its target before tradeCommands() hands it out, and that method
    // tests the same trade manager pointer.
    m_tradeCommands.setTradeManager(m_tradeManager);

    m_historicalOffer = new HistoricalOffer(client->rawSession(), this, this);
    // A null manager is allowed and leaves the historical offer without this setting.
    if (PriceHistoryManager *manager = client->priceHistoryManager())
        m_historicalOffer->setPriceHistoryManager(manager);
    connect(m_historicalOffer, &HistoricalOffer::requestError, this, &QForexConnect::marketDataSnapshotError);
    emit historicalOfferChanged(m_historicalOffer);

    m_orderRequestManager = new OrderRequestManager(client->rawSession(), m_log, this);
    // The trade manager was built first and gets its order channel only here, so nothing above may
    // place an order.
    m_tradeManager->setOrderRequestManager(m_orderRequestManager);
    // Failures are forwarded twice on purpose of having two signals: requestFailed from this
    // connection and orderFailed from the one below, both with the same arguments.
    connect(m_orderRequestManager, &OrderRequestManager::requestFailed, this, &QForexConnect::requestFailed);
    connect(m_orderRequestManager, &OrderRequestManager::requestCompleted, this, &QForexConnect::orderCompleted);
    connect(m_orderRequestManager, &OrderRequestManager::requestFailed, this, &QForexConnect::orderFailed);
    connect(m_orderRequestManager, &OrderRequestManager::requestError, this, &QForexConnect::orderRequestError);

    connect(client, &SessionClient::tablesLoaded, this, &QForexConnect::tablesLoaded);
    ForexConnectTableModel *bridge = client->tableModel();
    // The stores belong to the client's bridge and the models to this object; these connections
    // are the only link between them made here.
    wireStore(bridge->accountTableModel(), m_accounts);
    wireStore(bridge->orderTableModel(), m_orders);
    wireStore(bridge->offerTableModel(), m_offers);
    wireStore(bridge->tradeTableModel(), m_trades);
    wireStore(bridge->closedTradeTableModel(), m_closedTrades);
    wireStore(bridge->messageTableModel(), m_messages);
    wireStore(bridge->summaryTableModel(), m_summaries);
}


// Returns a pointer into this object, valid only as long as it lives. The result is null until
// init() has created the trade manager.
TradeCommands *QForexConnect::tradeCommands() const
{
    return m_tradeManager ? &m_tradeCommands : nullptr;
}

DailyOpenSource *QForexConnect::dailyOpenSource() const
{
    return m_historicalOffer;
}

// Sends through the client and attaches the callbacks to the reply. On false no callback will ever
// run, so a caller waiting for one must handle that result.
bool QForexConnect::sendMarketDataRequest(IO2GRequest *request, QObject *context, Completed completed, Failed failed)
{
    if (!request || !context)
        return false;
    // retain() adds a reference for the sending side, which leaves the caller's own count as it
    // was.
    AbstractReply *reply = sessionClient()->sendRequest(O2G2Ptr<IO2GRequest>::retain(request));
    if (!reply)
        return false;
    // Connected only once sendRequest() has returned, so the reply must report its outcome later
    // than that. Destroying the context removes both connections.
    connect(reply, &AbstractReply::completed, context, std::move(completed));
    connect(reply, &AbstractReply::failed, context, std::move(failed));
    return true;
}

void QForexConnect::requestDailyOpen(const QString &instrument)
{
    if (m_historicalOffer)
        m_historicalOffer->requestDailyOpen(instrument);
}

// Releases the log reference before the QObject base class deletes the children, among them the
// client and the managers.
QForexConnect::~QForexConnect()
{
    m_log.reset();
}

ForexConnectTableModel *QForexConnect::tableBridge() const
{
    return sessionClient()->tableModel();
}

IO2GSession *QForexConnect::session() const
{
    return sessionClient()->session();
}

IO2GSession *QForexConnect::rawSession() const
{
    return sessionClient()->rawSession();
}

// Nothing is stored here: each call converts the status that the client holds at that moment.
SessionState QForexConnect::sessionState() const
{
    return hvdata::session::sessionStateFromSdkStatus(sessionClient()->sdkStatus());
}

// A session that still wants its password changed counts as connected, just as it does in
// onSessionStatusChanged().
bool QForexConnect::isConnected() const
{
    const auto status = sessionClient()->sdkStatus();
    return status == IO2GSessionStatus::Connected || status == IO2GSessionStatus::ConnectedWithNeedToChangePassword;
}

bool QForexConnect::areTablesLoaded() const
{
    // The raw pointer is only borrowed for this call, so no release follows; the table manager
    // below is held by a smart pointer instead.
    IO2GSession *session = rawSession();
    if (!session)
        return false;
    O2G2Ptr<IO2GTableManager> manager = session->getTableManager();
    return manager && manager->getStatus() == TablesLoaded;
}

QString QForexConnect::username() const
{
    return sessionClient()->profile()->username();
}

QString QForexConnect::password() const
{
    return sessionClient()->profile()->password();
}

QString QForexConnect::connection() const
{
    return sessionClient()->profile()->connection();
}

QString QForexConnect::host() const
{
    return sessionClient()->profile()->host();
}

// False while there is no historical offer. The catalogue is loaded on connection, so ask once
// connected() has been emitted.
bool QForexConnect::isTimeframeSupported(const QString &interval) const
{
    return m_historicalOffer && m_historicalOffer->supportedTimeframes().contains(interval);
}

void QForexConnect::setApplicationID(const QString &id)
{
    // The temporary byte array lives to the end of this statement, so the pointer is good only
    // during the call. Characters outside Latin-1 do not survive the conversion.
    CO2GTransport::setApplicationID(id.toLatin1().constData());
}

void QForexConnect::setProxy(const QString &host, int port, const QString &user, const QString &password)
{
    const QByteArray h = host.toLatin1();
    const QByteArray u = user.toLatin1();
    QByteArray p = password.toLatin1();
    // Null pointers stand for absent credentials, so a proxy without a login gets null for both,
    // never an empty text.
    CO2GTransport::setProxy(h.constData(), port, u.isEmpty() ? nullptr : u.constData(),
                            p.isEmpty() ? nullptr : p.constData());
    // Must follow the call above, which still reads this buffer. It clears the local copy only.
    p.fill('\0');
}

void QForexConnect::login()
{
    sessionClient()->login();
}

void QForexConnect::logout()
{
    sessionClient()->logout();
}

void QForexConnect::shutdown()
{
    const SessionState state = sessionState();
    // Avoids a second logout on a session that has already ended; all other states are logged out.
    if (state != hvdata::session::Disconnected && state != hvdata::session::SessionLost)
        sessionClient()->logout();
}

void QForexConnect::setUsername(QString username)
{
    sessionClient()->profile()->setUsername(username);
}

void QForexConnect::setPassword(QString password)
{
    sessionClient()->profile()->setPassword(password);
}

void QForexConnect::setConnection(QString connection)
{
    sessionClient()->profile()->setConnection(connection);
}

void QForexConnect::setHost(QString host)
{
    sessionClient()->profile()->setHost(host);
}

// For a connection the sequence is historical offer, connected(), updateSessionStatusChanged(),
// log. Handlers run by direct connection therefore see connected() before the general status
// signal.
void QForexConnect::onSessionStatusChanged(IO2GSessionStatus::O2GSessionStatus status)
{
    switch (status) {
    case IO2GSessionStatus::Disconnected:
        emit disconnected();
        break;
    case IO2GSessionStatus::TradingSessionRequested:
        qWarning("QForexConnect: IO2GSessionStatus::TradingSessionRequested");
        break;
    case IO2GSessionStatus::ConnectedWithNeedToChangePassword:
        qWarning("QForexConnect: IO2GSessionStatus::ConnectedWithNeedToChangePassword");
        // Deliberate: after the warning this status needs the same preparation and the same
        // connected() signal as a plain connection.
        Q_FALLTHROUGH();
    case IO2GSessionStatus::Connected:
        // Synchronous, so the timeframe catalogue is there before anyone hears "connected".
        if (m_historicalOffer)
            m_historicalOffer->onSessionConnected();
        emit connected();
        break;
    // Other statuses have no signal of their own but still reach the general signal and the log
    // below.
    default:
        break;
    }
    const SessionState state = hvdata::session::sessionStateFromSdkStatus(status);
    emit updateSessionStatusChanged(state);
    // A null log is accepted. The level depends on the translated state: 2 for a lost session,
    // otherwise 0.
    if (m_log)
        m_log->log(state == hvdata::session::SessionLost ? 2 : 0,
                   QString::fromLatin1(hvdata::session::sessionStateText(state)));
}

void QForexConnect::onTableManagerStatusChanged(O2GTableManagerStatus status)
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

// Needs the accounts table from login, so it returns an empty string before that data exists. An
// empty format becomes "xml", and an empty report type becomes the customer account statement.
QString QForexConnect::reportUrl(const QString &accountId, const QDateTime &from, const QDateTime &to,
                                 const QString &language, const QString &format, const QString &reportType) const
{
    IO2GSession *session = rawSession();
    if (!session)
        return QString();
    O2G2Ptr<IO2GLoginRules> rules = session->getLoginRules();
    if (!rules || !rules->isTableLoadedByDefault(Accounts))
        return QString();
    O2G2Ptr<IO2GResponse> response = rules->getTableRefreshResponse(Accounts);
    O2G2Ptr<IO2GResponseReaderFactory> factory = session->getResponseReaderFactory();
    if (!response || !factory)
        return QString();
    O2G2Ptr<IO2GAccountsTableResponseReader> reader = factory->createAccountsTableReader(response);
    if (!reader)
        return QString();
    // Account ids are compared as Latin-1 bytes, the form in which the SDK returns them, and must
    // match exactly.
    const QByteArray wanted = accountId.toLatin1();
    // Holds a reference to the matching row beyond the loop, because both report calls below need
    // it.
    O2G2Ptr<IO2GAccountRow> account;
    for (int i = 0; i < reader->size() && !account; ++i) {
        O2G2Ptr<IO2GAccountRow> row = reader->getRow(i);
        if (row && QByteArray(row->getAccountID()) == wanted)
            account = row;
    }
    if (!account)
        return QString();

    // Converting to UTC first makes the result independent of the caller's time zone: 06:00 UTC on
    // 1 January 1970 is 25569.25 in OLE days. An invalid date gives 0.0.
    const double fromOle = from.isValid() ? qDateTimeToOleDate(from.toUTC()) : 0.0;
    const double toOle = to.isValid() ? qDateTimeToOleDate(to.toUTC()) : 0.0;
    const QByteArray fmt = format.isEmpty() ? QByteArray("xml") : format.toLatin1();
    const QByteArray type =
        reportType.isEmpty() ? QByteArray("REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT") : reportType.toLatin1();
    // Without a language the default locale decides, with a name such as "fr_CA".
    const QString lang = language.isEmpty() ? QLocale().name() : language;
    // The report dialog's Chinese codes begin with "ch"; Qt's locale names with "zh".
    static const std::pair<const char *, const char *> codes[] = {
        {"en", "enu"}, {"ja", "jpn"}, {"fr", "fra"},   {"es", "esp"},   {"ch_TW", "cht"},
        {"ch_CN", "chs"}, {"zh_TW", "cht"}, {"zh_CN", "chs"}, {"ru", "rus"}};
    QByteArray code;
    // Compares prefixes in table order, so the region matters only for Chinese: "fr_CA" gives
    // "fra" and "zh_CN" gives "chs", while "zh_HK" and "pt_BR" match no entry and leave the code
    // empty.
    for (const auto &entry : codes) {
        if (lang.startsWith(QLatin1String(entry.first))) {
            code = entry.second;
            break;
        }
    }
    // This first call measures, the second one writes. Both must get the same arguments, or the
    // measured length need not fit the text.
    const int length = session->getReportURL(nullptr, 0, account, fromOle, toOle, fmt.constData(), type.constData(),
                                             code.constData(), 0);
    if (length <= 0)
        return QString();
    // For a length of 80 this makes 81 zeroed bytes, of which 80 are offered to the SDK, so the
    // text is terminated even if it fills all of them.
    std::vector<char> buffer(size_t(length) + 1, '\0');
    const int written = session->getReportURL(buffer.data(), length, account, fromOle, toOle, fmt.constData(),
                                              type.constData(), code.constData(), 0);
    if (written <= 0)
        return QString();
    return QString::fromLatin1(buffer.data());
}

// Uses only its arguments. Names given twice share one entry, and a missing session, rules,
// response, factory or reader gives an empty map.
QMap<QString, QString> QForexConnect::systemProperties(IO2GSession *session, const QStringList &names)
{
    QMap<QString, QString> result;
    if (!session)
        return result;
    O2G2Ptr<IO2GLoginRules> rules = session->getLoginRules();
    if (!rules)
        return result;
    O2G2Ptr<IO2GResponse> response = rules->getSystemPropertiesResponse();
    O2G2Ptr<IO2GResponseReaderFactory> factory = session->getResponseReaderFactory();
    if (!response || !factory)
        return result;
    O2G2Ptr<IO2GSystemPropertiesReader> reader = factory->createSystemPropertiesReader(response);
    if (!reader)
        return result;
    for (const QString &name : names)
        result.insert(name, QString::fromLatin1(reader->findProperty(name.toLatin1().constData())));
    return result;
}

// Searches the SDK's timeframes once per name and remembers the depth found. The result is -1 when
// the session or a collection is missing or the name is unknown, and such results are looked up
// anew next time.
int QForexConnect::timeframeDepth(const QString &timeframe)
{
    IO2GSession *session = rawSession();
    if (!session)
        return -1;
    const auto cached = m_timeframeDepths.constFind(timeframe);
    if (cached != m_timeframeDepths.constEnd())
        return cached.value();
    O2G2Ptr<IO2GRequestFactory> factory = session->getRequestFactory();
    if (!factory)
        return -1;
    O2G2Ptr<IO2GTimeframeCollection> timeframes = factory->getTimeFrameCollection();
    if (!timeframes)
        return -1;
    const QByteArray wanted = timeframe.toLatin1();
    for (int i = 0; i < timeframes->size(); ++i) {
        O2G2Ptr<IO2GTimeframe> candidate = timeframes->get(i);
        // The id must be identical, case included; null entries are passed over.
        if (candidate && QByteArray(candidate->getID()) == wanted) {
            const int depth = candidate->getQueryDepth();
            m_timeframeDepths.insert(timeframe, depth);
            return depth;
        }
    }
    return -1;
}

// Unreachable settings give false, the same as a source other than 0, so the caller cannot tell
// the two apart.
bool QForexConnect::usePreviousDailyBar(const QString &instrument) const
{
    IO2GSession *session = rawSession();
    if (!session)
        return false;
    O2G2Ptr<IO2GLoginRules> rules = session->getLoginRules();
    if (!rules)
        return false;
    O2G2Ptr<IO2GTradingSettingsProvider> settings = rules->getTradingSettingsProvider();
    if (!settings)
        return false;
    return settings->getDailyOpenSource(instrument.toLatin1().constData()) == 0;
}

QDateTime QForexConnect::serverTime() const
{
    const double ole = sessionClient()->serverTimeOle();
    // Zero marks an absent time. Converting it would yield the OLE epoch, a plausible-looking date
    // in 1899, so an invalid QDateTime is returned instead.
    if (ole == 0.0)
        return QDateTime();
    return oleDateToDateTime(ole, m_timeSpec);
}
