#pragma once

#include "marketdata/DataFeed.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace hvdata {
class IPriceHistoryMediator;

namespace marketdata {

// Holds live subscriptions of a set of symbols on one feed and drops them when destroyed.
// It has no signals: its holder listens to the mediator's priceUpdated itself.
class PriceUpdateSubscriber : public QObject
{
    Q_OBJECT

public:
    PriceUpdateSubscriber(IPriceHistoryMediator *mediator, QObject *parent = nullptr);
    ~PriceUpdateSubscriber() override;

    fx::DataFeed dataFeed() const { return m_dataFeed; }
    void setDataFeed(const fx::DataFeed &feed) { m_dataFeed = feed; }
    QStringList symbols() const { return m_symbols; }

    void setSymbols(const QStringList &symbols);
    void unsubscribeAll();

private:
    QPointer<IPriceHistoryMediator> m_mediator;
    fx::DataFeed m_dataFeed;
    QStringList m_symbols;
    // Whether the stored symbols are currently subscribed, so that an explicit
    // unsubscribeAll() followed by destruction does not take other holders' counts down.
    bool m_subscribed = false;
};

} // namespace marketdata
} // namespace hvdata
