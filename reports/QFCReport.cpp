/*
 * Wires one downloader to five table models and repeats its status and completion signals as
 * signals of this object.
 */
#include "reports/QFCReport.h"

#include "reports/AccountActivityModel.h"
#include "reports/AccountSummaryModel.h"
#include "reports/ClosedTradeModel.h"
#include "reports/OpenPositionModel.h"
#include "reports/OutstandingOrderModel.h"
#include "reports/ReportAnalyticDownloader.h"

QFCReport::QFCReport(QObject *parent) : QObject(parent)
{
    // Comes first because every model's constructor takes this pointer.
    m_downloader = new ReportAnalyticDownloader(this);
    connect(m_downloader, &ReportAnalyticDownloader::statusUpdate, this, &QFCReport::statusUpdate);
    connect(m_downloader, &ReportAnalyticDownloader::tablesLoaded, this, &QFCReport::tablesLoaded);
    m_accountActivity = new AccountActivityModel(m_downloader, this);
    m_accountSummary = new AccountSummaryModel(m_downloader, this);
    m_closedTrades = new ClosedTradeModel(m_downloader, this);
    m_openPositions = new OpenPositionModel(m_downloader, this);
    m_orders = new OutstandingOrderModel(m_downloader, this);
}

void QFCReport::loadUrl(QString url)
{
    m_downloader->load(url);
}

void QFCReport::loadFile(QString filename)
{
    // An empty name, such as a dismissed file dialog returns, must stop here: the downloader's
    // loadFile() abandons the document in progress before it tries to open anything.
    if (!filename.isEmpty())
        m_downloader->loadFile(filename);
}
