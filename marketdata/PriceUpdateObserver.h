/*
 * Narrows the prices of all subscribed symbols to one instrument: the observable calls update() on
 * each observer, and only a matching price goes on as a signal.
 */
#pragma once

#include "marketdata/PriceUpdate.h"

#include <QObject>

// Passes on the live prices of one symbol.
class PriceUpdateObserver : public QObject
{
    Q_OBJECT

public:
    explicit PriceUpdateObserver(const QString &symbol, QObject *parent = nullptr)
        : QObject(parent), m_symbol(symbol)
    {
    }

    QString symbol() const { return m_symbol; }

    Q_INVOKABLE void update(hvdata::marketdata::PriceUpdate priceUpdate)
    {
        // The match is exact, including case.
        if (priceUpdate.symbol == m_symbol)
            emit updated(priceUpdate);
    }

signals:
    void updated(hvdata::marketdata::PriceUpdate priceUpdate);

private:
    QString m_symbol;
};
