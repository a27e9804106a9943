#pragma once

#include "chartwindow/ChartSession.h"

class QBrokerConnect;

// The broker session facade as the charts see it.
class BrokerConnectChartSession : public ChartSession
{
    Q_OBJECT

public:
    explicit BrokerConnectChartSession(QBrokerConnect *session, QObject *parent = nullptr);

    QAbstractItemModel *sortedOffers() const override;
    bool areTablesLoaded() const override;
    bool isValidInstrument(const QString &symbol) const override;

private:
    QBrokerConnect *m_session;
};
