#pragma once

#include <QObject>

class QAbstractItemModel;

// What a chart needs of the broker session: the instruments for its symbol chooser and for
// dropped text, and whether the broker tables are loaded. The application adapts its session
// facade (BrokerConnectChartSession); tests give their own.
class ChartSession : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ChartSession() override = default;

    // The offers sorted by instrument; column 1 holds the instrument ("EUR/USD"). Kept for
    // the session's life.
    virtual QAbstractItemModel *sortedOffers() const = 0;
    virtual bool areTablesLoaded() const = 0;
    // True when the offers table lists the instrument.
    virtual bool isValidInstrument(const QString &symbol) const = 0;

signals:
    void tablesLoaded();
};
