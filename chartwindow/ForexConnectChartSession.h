#pragma once

#include "chartwindow/ChartSession.h"

class QForexConnect;

// The broker session facade as the charts see it.
class ForexConnectChartSession : public ChartSession
{
    Q_OBJECT

public:
    explicit ForexConnectChartSession(QForexConnect *session, QObject *parent = nullptr);

    QAbstractItemModel *sortedOffers() const override;
    bool areTablesLoaded() const override;
    bool isValidInstrument(const QString &symbol) const override;

private:
    QForexConnect *m_session;
};
