#pragma once

#include "marketdata/TACandle.h"

#include <QObject>
#include <QString>

// The last two daily bars of instruments, as the broker's history engine keeps them for the
// daily opens, and the news that one of them changed.
class DailyBarSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~DailyBarSource() override = default;

    // Index 0: the bar that carries the current daily open; 1: the bar before it. All zero
    // when the instrument has none or for any other index.
    virtual TACandle lastDailyBar(const QString &symbol, int index) const = 0;

signals:
    void dailyOpenUpdated(QString symbol);
};
