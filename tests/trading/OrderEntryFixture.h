#pragma once

// A session facade on a simulated broker of its own (data/orderentry.json: login VDEMO /
// vantorel-demo on "Demo", two accounts, fixed prices; or a configuration and clock a test
// gives), with the trading tables' models and
// the order requests as the facade's children, fed from its record stores, and the user data
// files in a fresh folder per fixture.

#include "common/AnsweredRequests.h"
#include "log/Log.h"
#include "platform/brokerconnect/BrokerConnect.h"
#include "platform/simbroker/MarketCalendar.h"
#include "platform/simbroker/SimBroker.h"
#include "session/AccountTableModel.h"
#include "session/BrokerConnectTableModel.h"
#include "session/OfferTableModel.h"
#include "session/OrderRequestManager.h"
#include "session/OrderTableModel.h"
#include "session/QBrokerConnect.h"
#include "session/SessionClient.h"
#include "session/SymbolSubscription.h"
#include "session/StoredPassword.h"
#include "session/TradeManager.h"
#include "session/TradeTableModel.h"
#include "tables/AccountTableProxyModel.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/OrderTableProxyModel.h"
#include "tables/TradeTableProxyModel.h"
#include "shell/Folders.h"

#include "common/ForwardingSession.h"
#include "common/TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace orderentrytest {

constexpr int kWait = 8000;

// A named child of a form; a missing one ends the test run, as no test could go on without it.
template <typename T>
T *child(QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

template <typename Store, typename Model>
void feed(Store *store, Model *model)
{
    QObject::connect(store, &Store::inserted, model, &Model::slotInsert);
    QObject::connect(store, &Store::updated, model, &Model::slotUpdate);
    QObject::connect(store, &Store::removed, model, &Model::slotDelete);
    QObject::connect(store, &Store::modelReset, model, &Model::reset);
    for (const auto &record : store->records())
        model->slotInsert(record);
}

struct Fixture {
    // The broker keeps a pointer to its clock, and the SDK's threads may still ask it for the
    // time after the fixture (a failed test's) has gone: one clock for the whole run.
    static inline simbroker::RealClock clock;
    std::shared_ptr<simbroker::SimBroker> broker;
    std::shared_ptr<yarlow::Log> log = std::make_shared<yarlow::Log>();
    // The broker's session, seen through a wrapper that can hide the login rules.
    BCPtr<ForwardingSession> session;
    std::unique_ptr<QBrokerConnect> facade;
    OrderRequestManager *requests = nullptr;
    OfferTableProxyModel *offers = nullptr;
    AccountTableProxyModel *accounts = nullptr;
    OrderTableProxyModel *orders = nullptr;
    TradeTableProxyModel *trades = nullptr;
    QString previousDataDir;
    QTemporaryDir userData{QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("userdata-XXXXXX"))};

    static simbroker::SimConfig loadConfig(const QString &path)
    {
        simbroker::SimConfig config;
        QString error;
        if (!simbroker::SimConfig::load(path, &config, &error))
            qFatal("%s", qPrintable(error));
        return config;
    }

    Fixture() : Fixture(loadConfig(QStringLiteral(VANTOREL_TEST_DATA "/orderentry.json")), &clock) {}

    // A broker of `config` on `brokerClock`, which must outlive it (a test's virtual clock
    // moves the prices only when the test moves it).
    Fixture(const simbroker::SimConfig &config, const simbroker::SimClock *brokerClock)
    {
        broker = std::make_shared<simbroker::SimBroker>(config, brokerClock);
        BCPtr<IBCSession> inner = CBCTransport::createSession(broker);
        session = new ForwardingSession(inner.get());
        facade.reset(new QBrokerConnect(log, session.get()));
        new TradeManager(facade.get());
        requests = new OrderRequestManager(facade->rawSession(), log, facade.get());
        QObject::connect(requests, &OrderRequestManager::requestFailed, facade.get(), &QBrokerConnect::orderFailed);
        QObject::connect(requests, &OrderRequestManager::requestCompleted, facade.get(), &QBrokerConnect::orderCompleted);
        QObject::connect(requests, &OrderRequestManager::requestError, facade.get(), &QBrokerConnect::orderRequestError);

        accounts = new AccountTableProxyModel(facade.get());
        offers = new OfferTableProxyModel(facade.get());
        orders = new OrderTableProxyModel(facade.get());
        trades = new TradeTableProxyModel(facade.get());
        auto *bridge = facade->tableBridge();
        feed(bridge->accountTableModel(), accounts);
        feed(bridge->offerTableModel(), offers);
        feed(bridge->orderTableModel(), orders);
        feed(bridge->tradeTableModel(), trades);

        previousDataDir = dataDir();
        initDataDir(userData.path());
    }

    ~Fixture()
    {
        initDataDir(previousDataDir);
        // Log out first and let the SDK's last status reach its listeners while they exist.
        if (facade->sessionState() != hvdata::session::Disconnected) {
            QSignalSpy gone(facade.get(), &QBrokerConnect::disconnected);
            facade->logout();
            (void)(gone.count() > 0 || gone.wait(kWait));
        }
        (void)QTest::qWaitFor([this] { return facade->sessionClient()->sdkStatus() == IBCSessionStatus::Disconnected; },
                              kWait);
        facade.reset();
        broker->stop();
    }

    QString file(const QString &name) const { return QDir(userData.path()).filePath(name); }

    QByteArray fileBytes(const QString &name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool login(const QByteArray &password = "vantorel-demo")
    {
        facade->setUsername(QStringLiteral("VDEMO"));
        facade->setPassword(QString::fromLatin1(haverlund::brokerconnect::encryptStoredPassword(password)));
        facade->setConnection(QStringLiteral("Demo"));
        facade->setHost(QStringLiteral("sim://local"));
        QSignalSpy loaded(facade.get(), &QBrokerConnect::tablesLoaded);
        facade->login();
        return loaded.count() > 0 || loaded.wait(kWait);
    }

    bool waitTablesLoaded()
    {
        return QTest::qWaitFor([&] { return facade->areTablesLoaded() && offers->rowCount() > 0; }, kWait);
    }

    // Waits for the next executed request (after `before` of them) and returns it.
    simbroker::SimRequest nextRecorded(int before, int timeout = kWait)
    {
        const auto all = recordedAfter(before, 1, timeout);
        return all.isEmpty() ? simbroker::SimRequest() : all.at(0);
    }

    int recordedCount() const { return broker->recordedRequests().size(); }

    // Whether nothing reached the broker since `before`: a request sent now (a margin update)
    // goes behind anything sent earlier, so it must be the next one the broker gets.
    bool nothingSentSince(int before)
    {
        if (!haverlund::brokerconnect::sendUpdateMarginRequirements(facade->sessionClient()))
            return false;
        const auto sent = recordedAfter(before, 1);
        return !sent.isEmpty() && sent.at(0).command() == "UpdateMarginRequirements";
    }

    // The requests executed after `before`, once `count` of them are there.
    QVector<simbroker::SimRequest> recordedAfter(int before, int count, int timeout = kWait)
    {
        (void)vantorel::test::waitOnAnswers(
            facade->sessionClient(), [&] { return broker->recordedRequests().size() >= before + count; }, timeout);
        return broker->recordedRequests().mid(before);
    }
};

// Wednesday 2025-03-12 14:00:00 UTC: every market of the shipped broker is open.
inline qint64 midweekMs()
{
    return simbroker::MarketCalendar::daysFromCivil(2025, 3, 12) * simbroker::MarketCalendar::MsPerDay
        + 14 * simbroker::MarketCalendar::MsPerHour;
}

// The broker as it ships (VDEMO's first account holds 50,000 USD).
inline simbroker::SimConfig shippedConfig()
{
    return Fixture::loadConfig(QStringLiteral(VANTOREL_SOURCE_DIR "/share/simbroker/simbroker.json"));
}

// The number in a money text of the C locale ("1000.00USD", "-5.00USD").
inline double moneyValue(const QString &text)
{
    QString digits;
    for (const QChar ch : text)
        if (ch.isDigit() || ch == QLatin1Char('.') || ch == QLatin1Char('-'))
            digits += ch;
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok ? v : qQNaN();
}

inline const simbroker::SimValue *valueOf(const simbroker::SimRequest &r, int key)
{
    return r.find(key);
}

inline QByteArray textOf(const simbroker::SimRequest &r, int key)
{
    const simbroker::SimValue *v = r.find(key);
    return v && v->type == simbroker::SimValue::String ? v->text : QByteArray("<none>");
}

inline double realOf(const simbroker::SimRequest &r, int key)
{
    const simbroker::SimValue *v = r.find(key);
    return v && v->type == simbroker::SimValue::Double ? v->real : -99999.0;
}

inline int intOf(const simbroker::SimRequest &r, int key)
{
    const simbroker::SimValue *v = r.find(key);
    return v && v->type == simbroker::SimValue::Int ? v->integer : -99999;
}

inline QList<int> keysOf(const simbroker::SimRequest &r)
{
    QList<int> keys;
    for (const auto &p : r.params)
        keys << p.key;
    return keys;
}

} // namespace orderentrytest
