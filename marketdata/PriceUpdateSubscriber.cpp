/*
 * Keeps subscriptions on the mediator balanced: the symbols taken in setSymbols() are given back
 * once, by unsubscribeAll(), on a new set or on destruction.
 */
#include "marketdata/PriceUpdateSubscriber.h"

#include "marketdata/IPriceHistoryMediator.h"

namespace hvdata {
namespace marketdata {

PriceUpdateSubscriber::PriceUpdateSubscriber(IPriceHistoryMediator *mediator, QObject *parent)
    : QObject(parent), m_mediator(mediator)
{
}

PriceUpdateSubscriber::~PriceUpdateSubscriber()
{
    unsubscribeAll();
}

void PriceUpdateSubscriber::setSymbols(const QStringList &symbols)
{
    // Has to come before the assignment below, while m_symbols still names the old set.
    unsubscribeAll();
    if (!m_mediator)
        return;
    m_symbols = symbols;
    for (const QString &symbol : symbols)
        m_mediator->subscribeSymbol(m_dataFeed, symbol);
    m_subscribed = true;
}

void PriceUpdateSubscriber::unsubscribeAll()
{
    // The QPointer is null once the mediator is gone.
    if (!m_mediator || !m_subscribed)
        return;
    for (const QString &symbol : qAsConst(m_symbols))
        m_mediator->unsubscribeSymbol(m_dataFeed, symbol);
    m_subscribed = false;
}

} // namespace marketdata
} // namespace hvdata
