#pragma once

#include <QObject>
#include <QString>

// Something that reports the daily opens of instruments (the broker's history engine); the
// offers table shows them beside the live prices.
class DailyOpenSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void dailyOpenUpdated(QString instrument, double value);
};
