#pragma once

#include <QString>
#include <functional>

class QForexConnect;
class OrderRequestManager;
class TableSession;
class AccountTableProxyModel;
class OfferTableProxyModel;
class OrderTableProxyModel;
class TradeTableProxyModel;
class QWidget;
class QStringList;

// What the order-entry dialogs need of the application shell and of the trading tables
// without linking them: the application sets these once at start-up. Unset hooks fall back
// to plain defaults (see each function).
namespace OrderEntryHooks {

// Path of a file in the user data folder ("config.ini" for an empty name); the file is
// created empty when missing. Default: the application data location of QStandardPaths.
void setConfigFileLocator(std::function<QString(const QString &fileName)> locator);
QString configFile(const QString &fileName = QString());

// The default host-list address of the login ("url" of group "dataFeed").
void setDefaultHostUrl(const QString &url);
QString defaultHostUrl();
// The maker's practice-account page behind the login dialog's link.
void setPracticeAccountUrl(const QString &url);
QString practiceAccountUrl();

// The data feed of symbols chosen in the symbol search (the mediator's default feed).
void setDefaultDataFeed(std::function<QString()> feed);
QString defaultDataFeed();

// The trading tables' models of a session facade. Default: the facade itself when it
// implements TableSession, else the first matching child object of the facade.
void setTableSessionProvider(std::function<TableSession *(QForexConnect *)> provider);
TableSession *tableSession(QForexConnect *forexConnect);
OfferTableProxyModel *offerModel(QForexConnect *forexConnect);
AccountTableProxyModel *accountModel(QForexConnect *forexConnect);
OrderTableProxyModel *orderModel(QForexConnect *forexConnect);
TradeTableProxyModel *tradeModel(QForexConnect *forexConnect);

// The facade's order-request service. Default: its OrderRequestManager child.
void setOrderRequestsProvider(std::function<OrderRequestManager *(QForexConnect *)> provider);
OrderRequestManager *orderRequests(QForexConnect *forexConnect);

// Opens a chart or a ticket document for each symbol in the main window that holds
// `origin`. Default: the top-level window's slotNewChartSubWindow(QStringList) /
// slotNewTicketSubWindow(QStringList), called by name when it has them.
void openChartWindows(QWidget *origin, const QStringList &symbols);
void openTicketWindows(QWidget *origin, const QStringList &symbols);

} // namespace OrderEntryHooks
