#pragma once

#include "session/SdkMetaTypes.h"

#include <QByteArray>
#include <QHash>
#include <QIdentityProxyModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>
#include <QVariantList>

class QBrokerConnect;

namespace hvgui {

// What the symbol-subscription dialog needs: a checkable list of offers and a way to send the
// ticked and unticked ones.
class ISymbolSubscription : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QAbstractItemModel *model() const = 0;
    // Sends the pending edits; finished() follows the broker's answers.
    virtual void applyChanges() = 0;
    virtual bool hasChanges() const = 0;

public slots:
    virtual void setFilterString(const QString &pattern) = 0;

signals:
    void finished();
};

} // namespace hvgui

namespace haverlund::brokerconnect {

class SessionClient;

// The offers with a check box in the subscription-status column (16) that shows the pending
// edit of an offer, or its status ("T" checked, anything else unchecked).
class SymbolSubscriptionTableModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    explicit SymbolSubscriptionTableModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // offer id -> wanted check state (Qt::Checked / Qt::Unchecked).
    QHash<QByteArray, int> pendingChanges() const { return m_pending; }

private:
    QByteArray offerIdAt(const QModelIndex &index) const;
    int currentState(const QModelIndex &index) const;

    QHash<QByteArray, int> m_pending;
};

// One "SetSubscriptionStatus" batch; finished() after every child was answered, or at once
// (queued) when no batch could be built.
class SymbolSubscriptionRequest : public QObject
{
    Q_OBJECT

public:
    explicit SymbolSubscriptionRequest(SessionClient *client, QObject *parent = nullptr);
    ~SymbolSubscriptionRequest() override;

    // Entries: maps with "offerId" (byte string) and "subscriptionStatus" ("T"/"D").
    void send(const QVariantList &entries);
    // Whether the batch left (false when there was no factory or it was refused).
    bool isSent() const { return m_sent; }
    QList<QByteArray> awaitedIds() const { return m_awaited; }

signals:
    void finished();

private slots:
    void onRequestCompleted(QByteArray requestId, BCPtr<IBCResponse> response);
    void onRequestFailed(QByteArray requestId, QByteArray error);

private:
    void answered(const QByteArray &requestId);
    void giveUp(const QString &why);

    QPointer<SessionClient> m_client;
    BCPtr<IBCSession> m_session;
    QList<QByteArray> m_awaited;
    bool m_sent = false;
};

// The "UpdateMarginRequirements" request sent after offers were newly subscribed; deletes
// itself after finished().
class UpdateMarginRequirements : public QObject
{
    Q_OBJECT

public:
    explicit UpdateMarginRequirements(SessionClient *client);

signals:
    void finished();

public slots:
    void onRequestCompleted(QByteArray requestId, BCPtr<IBCResponse> response);
    void onRequestFailed(QByteArray requestId, QByteArray error);

private:
    QPointer<SessionClient> m_client;
};

// Sends one margin-requirements update for the client's session; false when none was sent.
bool sendUpdateMarginRequirements(SessionClient *client);

// The model and the apply step behind the symbol-subscription dialog.
class SymbolSubscription : public hvgui::ISymbolSubscription
{
    Q_OBJECT

public:
    // Shows only the instrument, subscription and category columns; categories by name.
    class AdapterProxyModel : public QSortFilterProxyModel
    {
    public:
        explicit AdapterProxyModel(QObject *parent = nullptr);
        QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    protected:
        bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;
    };

    // `offers` and `filter` as for SymbolLookup; the filter becomes a child of this object.
    SymbolSubscription(QBrokerConnect *brokerConnect, QAbstractItemModel *offers, QSortFilterProxyModel *filter,
                       QObject *parent = nullptr);

    QAbstractItemModel *model() const override { return m_adapter; }
    void applyChanges() override;
    bool hasChanges() const override { return !m_table->pendingChanges().isEmpty(); }

    SymbolSubscriptionTableModel *tableModel() const { return m_table; }
    QSortFilterProxyModel *filterModel() const { return m_filter; }

public slots:
    void setFilterString(const QString &pattern) override;

private slots:
    void updateMarginRequirements();

private:
    QPointer<QBrokerConnect> m_brokerConnect;
    QSortFilterProxyModel *m_filter;
    SymbolSubscriptionTableModel *m_table;
    AdapterProxyModel *m_adapter;
};

} // namespace haverlund::brokerconnect
