/*
 * Lets the user tick offers in a list and sends the edits to the broker as one batch. The offers
 * pass through the filter (rows), the table model (check boxes and pending edits) and the adapter
 * (columns and text). applyChanges turns the pending edits into a SymbolSubscriptionRequest, which
 * ticks off the awaited request ids and emits finished() when the last is answered. If the batch
 * left and held a new subscription, that signal also starts a margin requirements update, which
 * runs and deletes itself on its own.
 */
#include "session/SymbolSubscription.h"

#include "session/AbstractReply.h"
#include "session/InstrumentCategories.h"
#include "session/QBrokerConnect.h"
#include "session/SessionClient.h"

#include <QVariantMap>

namespace haverlund::brokerconnect {

namespace {

// Column numbers of the offers model. The filter and the table model pass columns through, so the
// numbers hold up to the adapter, which renumbers them.
constexpr int kOfferIdColumn = 0;
constexpr int kInstrumentColumn = 1;
constexpr int kSubscriptionColumn = 16;
constexpr int kInstrumentTypeColumn = 17;

// Two states only: "T" is checked, and "D", an empty text or any other status is unchecked.
int stateOfStatus(const QString &status)
{
    return status == QLatin1String("T") ? Qt::Checked : Qt::Unchecked;
}

} // namespace

// ---- table model ----

SymbolSubscriptionTableModel::SymbolSubscriptionTableModel(QObject *parent)
    : QIdentityProxyModel(parent)
{
}

// Goes to the id column of the same row, whichever cell was asked about, so it works for an index
// in any column.
QByteArray SymbolSubscriptionTableModel::offerIdAt(const QModelIndex &index) const
{
    return QIdentityProxyModel::data(index.sibling(index.row(), kOfferIdColumn), Qt::DisplayRole).toString().toLatin1();
}

// Expects an index in the subscription column. It must call the base class's data(), because the
// override below gives an empty value for that column's display role.
int SymbolSubscriptionTableModel::currentState(const QModelIndex &index) const
{
    return stateOfStatus(QIdentityProxyModel::data(index, Qt::DisplayRole).toString());
}

QVariant SymbolSubscriptionTableModel::data(const QModelIndex &index, int role) const
{
    if (index.column() == kSubscriptionColumn) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return QVariant(); // the check box says it all
        if (role == Qt::CheckStateRole) {
            // Edits are kept by offer id and not by row, so they stay with their offer when
            // filtering moves the rows. An edit hides the broker's status for as long as it is
            // held.
            const auto pending = m_pending.constFind(offerIdAt(index));
            return pending != m_pending.constEnd() ? pending.value() : currentState(index);
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == kInstrumentTypeColumn)
        return int(Qt::AlignRight);
    return QIdentityProxyModel::data(index, role);
}

Qt::ItemFlags SymbolSubscriptionTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QIdentityProxyModel::flags(index);
    // Without this flag the views show the box but do not let the user toggle it.
    if (index.column() == kSubscriptionColumn)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

bool SymbolSubscriptionTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (index.column() != kSubscriptionColumn || role != Qt::CheckStateRole)
        return QIdentityProxyModel::setData(index, value, role);
    bool ok = false;
    const int state = value.toInt(&ok);
    if (!ok)
        return false;
    const QByteArray offerId = offerIdAt(index);
    // Only a real difference is kept. Ticking an offer with status "D" stores Qt::Checked;
    // unticking it again matches the status, removes the entry, and leaves hasChanges() false if
    // there is no other.
    if (state == currentState(index))
        m_pending.remove(offerId);
    else
        m_pending.insert(offerId, state);
    // The value lives in this proxy and not in the source model, so no change signal would come
    // from below.
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

// ---- the batch ----

SymbolSubscriptionRequest::SymbolSubscriptionRequest(SessionClient *client, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_session(client ? client->session() : nullptr)
{
}

SymbolSubscriptionRequest::~SymbolSubscriptionRequest() = default;

void SymbolSubscriptionRequest::giveUp(const QString &why)
{
    // Queued, so finished() comes after send() has returned and applyChanges can still read
    // isSent() on a live object.
    qWarning("SymbolSubscriptionRequest: %s", qPrintable(why));
    // Whoever waits for the answers (and this object's own deletion) hears of the end.
    QMetaObject::invokeMethod(this, [this] { emit finished(); }, Qt::QueuedConnection);
}

void SymbolSubscriptionRequest::send(const QVariantList &entries)
{
    // The session reference was taken in the constructor, while the client is a QPointer that may
    // have become null since; both are needed from here on.
    BCPtr<IBCRequestFactory> factory = m_session ? m_session->getRequestFactory() : nullptr;
    if (!factory || !m_client) {
        giveUp(QStringLiteral("no request factory; nothing sent"));
        return;
    }
    BCPtr<IBCValueMap> batch = factory->createValueMap();
    if (!batch) {
        giveUp(QString::fromLatin1(factory->getLastError()));
        return;
    }
    batch->setString(BCRequestParams::Command, "SetSubscriptionStatus");
    for (const QVariant &entry : entries) {
        // An entry that is not a map is passed over, and the others still go out.
        if (entry.type() != QVariant::Map)
            continue;
        const QVariantMap map = entry.toMap();
        // Kept in locals because constData() points into these arrays, which must live through the
        // setString calls.
        const QByteArray status = map.value(QStringLiteral("subscriptionStatus")).toString().toLatin1();
        const QByteArray offerId = map.value(QStringLiteral("offerId")).toByteArray();
        BCPtr<IBCValueMap> child = factory->createValueMap();
        if (!child)
            continue;
        child->setString(BCRequestParams::Command, "SetSubscriptionStatus");
        child->setString(BCRequestParams::SubscriptionStatus, status.constData());
        child->setString(BCRequestParams::OfferID, offerId.constData());
        batch->appendChild(child.get());
    }
    BCPtr<IBCRequest> request = factory->createOrderRequest(batch.get());
    if (!request) {
        giveUp(QString::fromLatin1(factory->getLastError()));
        return;
    }
    // Each child is answered under its own id, so those ids are awaited and not the parent's. A
    // batch of three offers awaits three ids and finishes on the third answer; a request without
    // children is awaited under its own id.
    m_awaited.clear();
    if (request->getChildrenCount() > 0) {
        for (int i = 0; i < request->getChildrenCount(); ++i) {
            BCPtr<IBCRequest> child = request->getChildRequest(i);
            if (child)
                m_awaited << QByteArray(child->getRequestID());
        }
    } else {
        m_awaited << QByteArray(request->getRequestID());
    }
    AbstractReply *reply = m_client->sendRequest(request);
    if (!reply) {
        giveUp(QStringLiteral("the session did not take the request"));
        return;
    }
    // Set only once a reply exists. The failed exits above leave it false, which keeps
    // applyChanges from asking for margins.
    m_sent = true;
    connect(reply, &AbstractReply::completed, this, &SymbolSubscriptionRequest::onRequestCompleted);
    connect(reply, &AbstractReply::failed, this, &SymbolSubscriptionRequest::onRequestFailed);
}

void SymbolSubscriptionRequest::answered(const QByteArray &requestId)
{
    // An id that is not awaited, or was answered before, is ignored, so finished() cannot be
    // repeated by a second answer to the last id.
    if (!m_awaited.removeOne(requestId))
        return;
    if (m_awaited.isEmpty())
        emit finished();
}

void SymbolSubscriptionRequest::onRequestCompleted(QByteArray requestId, BCPtr<IBCResponse>)
{
    answered(requestId);
}

void SymbolSubscriptionRequest::onRequestFailed(QByteArray requestId, QByteArray)
{
    // A refused offer keeps its old status, which the list shows once the table says so.
    answered(requestId);
}

// ---- margin requirements ----

UpdateMarginRequirements::UpdateMarginRequirements(SessionClient *client)
    : QObject(client) // an unanswered update goes with the session
    , m_client(client)
{
    connect(this, &UpdateMarginRequirements::finished, this, &QObject::deleteLater);
}

void UpdateMarginRequirements::onRequestCompleted(QByteArray, BCPtr<IBCResponse> response)
{
    // The client may have gone while the answer was under way. The response is then dropped, but
    // finished() is still emitted, since the object's deletion hangs on it.
    IBCSession *session = m_client ? m_client->rawSession() : nullptr;
    BCPtr<IBCResponseReaderFactory> readers = session ? session->getResponseReaderFactory() : nullptr;
    if (readers && response)
        readers->processMarginRequirementsResponse(response.get());
    emit finished();
}

void UpdateMarginRequirements::onRequestFailed(QByteArray, QByteArray)
{
    // A refusal ends the update just as an answer does; it is not tried again.
    emit finished();
}

bool sendUpdateMarginRequirements(SessionClient *client)
{
    // Everything that can fail while the request is built comes before the update object is
    // created, so these early exits have nothing to clean up.
    IBCSession *session = client ? client->rawSession() : nullptr;
    BCPtr<IBCRequestFactory> factory = session ? session->getRequestFactory() : nullptr;
    if (!factory)
        return false;
    BCPtr<IBCValueMap> map = factory->createValueMap();
    if (!map)
        return false;
    map->setString(BCRequestParams::Command, "UpdateMarginRequirements");
    BCPtr<IBCRequest> request = factory->createOrderRequest(map.get());
    if (!request)
        return false;
    auto *update = new UpdateMarginRequirements(client);
    AbstractReply *reply = client->sendRequest(request);
    if (!reply) {
        // With no reply neither slot would be called, so finished() would not come and the object
        // would stay until its client went.
        delete update;
        return false;
    }
    QObject::connect(reply, &AbstractReply::completed, update, &UpdateMarginRequirements::onRequestCompleted);
    QObject::connect(reply, &AbstractReply::failed, update, &UpdateMarginRequirements::onRequestFailed);
    return true;
}

// ---- the subscription ----

SymbolSubscription::AdapterProxyModel::AdapterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

bool SymbolSubscription::AdapterProxyModel::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    // The three columns become 0, 1 and 2 in the adapter.
    return sourceColumn == kInstrumentColumn || sourceColumn == kSubscriptionColumn
        || sourceColumn == kInstrumentTypeColumn;
}

QVariant SymbolSubscription::AdapterProxyModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole)
        return InstrumentCategories::displayValue(QSortFilterProxyModel::data(index, role));
    // The index belongs to the adapter, so its column has to be mapped back before it is compared
    // with a source number.
    if (role == Qt::TextAlignmentRole && mapToSource(index).column() == kInstrumentTypeColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return QSortFilterProxyModel::data(index, role);
}

SymbolSubscription::SymbolSubscription(QBrokerConnect *brokerConnect, QAbstractItemModel *offers,
                                       QSortFilterProxyModel *filter, QObject *parent)
    : hvgui::ISymbolSubscription(parent)
    , m_brokerConnect(brokerConnect)
    , m_filter(filter ? filter : new QSortFilterProxyModel(this))
    , m_table(new SymbolSubscriptionTableModel(this))
    , m_adapter(new AdapterProxyModel(this))
{
    // An argument of this type can cross a queued connection only when the type is registered.
    qRegisterMetaType<BCPtr<IBCResponse>>("BCPtr<IBCResponse>");
    // The filter may belong to someone else until now; from here it is deleted with this object.
    m_filter->setParent(this);
    m_filter->setSourceModel(offers);
    m_filter->setFilterKeyColumn(kInstrumentColumn);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_table->setSourceModel(m_filter);
    m_adapter->setSourceModel(m_table);
}

void SymbolSubscription::setFilterString(const QString &pattern)
{
    m_filter->setFilterRegExp(pattern);
}

void SymbolSubscription::applyChanges()
{
    // These exits send nothing and emit no finished(), so a caller must not wait for the signal
    // after them.
    if (!hasChanges() || !m_brokerConnect || !m_brokerConnect->areTablesLoaded() || !m_brokerConnect->isConnected())
        return;
    // Created without a parent: the deleteLater connection below ends its life, which is why each
    // path through send() has to lead to finished().
    auto *request = new SymbolSubscriptionRequest(m_brokerConnect->sessionClient());
    QVariantList entries;
    bool subscribes = false;
    // One local copy, because pendingChanges() returns by value and both iterators must come from
    // the same hash.
    const QHash<QByteArray, int> pending = m_table->pendingChanges();
    for (auto it = pending.constBegin(); it != pending.constEnd(); ++it) {
        // With offer 1 checked and offer 7 unchecked, the entries are 1 with "T" and 7 with "D",
        // and subscribes becomes true because of offer 1.
        const bool subscribe = it.value() == Qt::Checked;
        subscribes = subscribes || subscribe;
        entries << QVariantMap{{QStringLiteral("offerId"), it.key()},
                               {QStringLiteral("subscriptionStatus"),
                                subscribe ? QStringLiteral("T") : QStringLiteral("D")}};
    }
    connect(request, &SymbolSubscriptionRequest::finished, this, &SymbolSubscription::finished);
    connect(request, &SymbolSubscriptionRequest::finished, request, &QObject::deleteLater);
    request->send(entries);
    // Newly subscribed offers need their margins; nothing changed when the batch did not leave.
    if (subscribes && request->isSent())
        connect(request, &SymbolSubscriptionRequest::finished, this, &SymbolSubscription::updateMarginRequirements);
}

void SymbolSubscription::updateMarginRequirements()
{
    if (m_brokerConnect)
        sendUpdateMarginRequirements(m_brokerConnect->sessionClient());
}

} // namespace haverlund::brokerconnect
