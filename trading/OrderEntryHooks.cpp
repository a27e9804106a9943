/*
 * Keeps a set of replaceable hooks for the whole process and answers lookups through them, falling
 * back to a default when a hook is unset or, in several cases, yields nothing. Setters overwrite
 * the stored value, so the hooks should be in place before the first lookup that depends on them.
 * The model getters all go through tableSession, and the window openers call a slot of the
 * top-level window by name.
 */
#include "trading/OrderEntryHooks.h"
#include "marketdata/DataFeed.h"

#include "session/OrderRequestManager.h"
#include "session/QForexConnect.h"
#include "tables/AccountTableProxyModel.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/OrderTableProxyModel.h"
#include "tables/TableSession.h"
#include "tables/TradeTableProxyModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>

namespace OrderEntryHooks {

namespace {

// A static inside a function is built on first use, so a hook can be set from any start-up code
// without depending on the order in which globals are initialised. The other accessors here follow
// the same pattern.
std::function<QString(const QString &)> &locator()
{
    static std::function<QString(const QString &)> f;
    return f;
}

QString &hostUrl()
{
    static QString url = QStringLiteral("https://www.fxcorporate.com/Hosts.jsp");
    return url;
}

QString &practiceUrl()
{
    static QString url = QStringLiteral("https://www.fxcm.com/forex-trading-demo/");
    return url;
}

std::function<QString()> &feed()
{
    static std::function<QString()> f;
    return f;
}

std::function<TableSession *(QForexConnect *)> &tables()
{
    static std::function<TableSession *(QForexConnect *)> f;
    return f;
}

std::function<OrderRequestManager *(QForexConnect *)> &requests()
{
    static std::function<OrderRequestManager *(QForexConnect *)> f;
    return f;
}

template <typename Model>
Model *childModel(QForexConnect *forexConnect)
{
    // Looks only at direct children, so a model nested deeper, for instance under another model,
    // is not picked up by mistake.
    return forexConnect ? forexConnect->findChild<Model *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void callWindow(QWidget *origin, const char *slot, const QStringList &symbols)
{
    QWidget *window = origin ? origin->window() : nullptr;
    if (!window || symbols.isEmpty())
        return;
    // The lookup needs the full signature, as in "slotNewChartSubWindow(QStringList)". Checking it
    // first makes a window without the slot a quiet no-op instead of a runtime warning from
    // invokeMethod.
    const QByteArray signature = QByteArray(slot) + "(QStringList)";
    if (window->metaObject()->indexOfMethod(signature.constData()) < 0)
        return;
    QMetaObject::invokeMethod(window, slot, Q_ARG(QStringList, symbols));
}

} // namespace

void setConfigFileLocator(std::function<QString(const QString &)> f)
{
    locator() = std::move(f);
}

QString configFile(const QString &fileName)
{
    const QString name = fileName.isEmpty() ? QStringLiteral("config.ini") : fileName;
    QString path;
    // A path from the locator is used as it stands, and its folder is not created here; only the
    // default branch makes the folder.
    if (locator()) {
        path = locator()(name);
    } else {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(dir);
        path = QDir(dir).filePath(name);
    }
    // An empty path means there is no file to create. An existing file is left alone, since
    // opening it for writing would empty it.
    if (!path.isEmpty() && !QFileInfo::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
    }
    return path;
}

void setDefaultHostUrl(const QString &url)
{
    hostUrl() = url;
}

QString defaultHostUrl()
{
    return hostUrl();
}

void setPracticeAccountUrl(const QString &url)
{
    practiceUrl() = url;
}

QString practiceAccountUrl()
{
    return practiceUrl();
}

void setDefaultDataFeed(std::function<QString()> f)
{
    feed() = std::move(f);
}

QString defaultDataFeed()
{
    // An unset hook and a hook that returns an empty name both end at the broker's feed.
    const QString name = feed() ? feed()() : QString();
    return name.isEmpty() ? fx::brokerDataFeed() : name;
}

void setTableSessionProvider(std::function<TableSession *(QForexConnect *)> provider)
{
    tables() = std::move(provider);
}

// Tries the provider, then the facade itself, then its direct children, and takes the first match.
// A provider that returns null does not end the search.
TableSession *tableSession(QForexConnect *forexConnect)
{
    if (!forexConnect)
        return nullptr;
    if (tables())
        if (TableSession *s = tables()(forexConnect))
            return s;
    if (auto *s = dynamic_cast<TableSession *>(forexConnect))
        return s;
    const auto children = forexConnect->children();
    for (QObject *child : children)
        if (auto *s = dynamic_cast<TableSession *>(child))
            return s;
    return nullptr;
}

// Once a session is found its answer is final, even if null; the child search serves only a facade
// without a session. The three getters below work the same way.
OfferTableProxyModel *offerModel(QForexConnect *forexConnect)
{
    if (TableSession *s = tableSession(forexConnect))
        return s->offerTableModel();
    return childModel<OfferTableProxyModel>(forexConnect);
}

AccountTableProxyModel *accountModel(QForexConnect *forexConnect)
{
    if (TableSession *s = tableSession(forexConnect))
        return s->accountTableModel();
    return childModel<AccountTableProxyModel>(forexConnect);
}

OrderTableProxyModel *orderModel(QForexConnect *forexConnect)
{
    if (TableSession *s = tableSession(forexConnect))
        return s->orderTableModel();
    return childModel<OrderTableProxyModel>(forexConnect);
}

TradeTableProxyModel *tradeModel(QForexConnect *forexConnect)
{
    if (TableSession *s = tableSession(forexConnect))
        return s->tradeTableModel();
    return childModel<TradeTableProxyModel>(forexConnect);
}

void setOrderRequestsProvider(std::function<OrderRequestManager *(QForexConnect *)> provider)
{
    requests() = std::move(provider);
}

OrderRequestManager *orderRequests(QForexConnect *forexConnect)
{
    if (!forexConnect)
        return nullptr;
    if (requests())
        if (OrderRequestManager *m = requests()(forexConnect))
            return m;
    // Unlike childModel, this search goes through the whole tree below the facade, so the manager
    // may sit at any depth.
    return forexConnect->findChild<OrderRequestManager *>();
}

void openChartWindows(QWidget *origin, const QStringList &symbols)
{
    // The slot is found by this text at run time: if the window's method is renamed, the build
    // still succeeds but the call does nothing.
    callWindow(origin, "slotNewChartSubWindow", symbols);
}

void openTicketWindows(QWidget *origin, const QStringList &symbols)
{
    callWindow(origin, "slotNewTicketSubWindow", symbols);
}

} // namespace OrderEntryHooks
