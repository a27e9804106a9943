/*
 * Bundles a statement's downloader with the models built on it, so that a view needs to hold only
 * this one object.
 */
#pragma once

#include <QObject>

class AccountActivityModel;
class AccountSummaryModel;
class ClosedTradeModel;
class OpenPositionModel;
class OutstandingOrderModel;
class ReportAnalyticDownloader;

// One account statement: its downloader and the five table models it fills.
class QFCReport : public QObject
{
    Q_OBJECT

public:
    explicit QFCReport(QObject *parent = nullptr);

    ReportAnalyticDownloader *downloader() const { return m_downloader; }
    AccountActivityModel *accountActivityModel() const { return m_accountActivity; }
    AccountSummaryModel *accountSummaryModel() const { return m_accountSummary; }
    ClosedTradeModel *closedTradeModel() const { return m_closedTrades; }
    OpenPositionModel *openPositionModel() const { return m_openPositions; }
    OutstandingOrderModel *outstandingOrderModel() const { return m_orders; }

public slots:
    // Needs a network access manager set on downloader() beforehand; without one the address is
    // stored but nothing is fetched.
    void loadUrl(QString url);
    void loadFile(QString filename);

signals:
    void statusUpdate(QString);
    // A whole report was read.
    void tablesLoaded();

private:
    // This and the models are created with this object as parent, so callers of the accessors must
    // not delete them.
    ReportAnalyticDownloader *m_downloader = nullptr;
    AccountActivityModel *m_accountActivity = nullptr;
    AccountSummaryModel *m_accountSummary = nullptr;
    ClosedTradeModel *m_closedTrades = nullptr;
    OpenPositionModel *m_openPositions = nullptr;
    OutstandingOrderModel *m_orders = nullptr;
};
