/*
 * Adds the order columns' getters and the slots that change the records, while RecordTableModel
 * holds the list and answers the views. The base's insertRecord, updateRecord and deleteRecord
 * find a record by binary search on its row id, then send the matching model signals. Row numbers
 * shift as records come and go, so identify an order by its id rather than by a remembered row.
 */
#pragma once

#include "tables/Order.h"
#include "tables/RecordTableModel.h"

#include <QDateTime>
#include <QVariant>

// The item model over the broker's orders table: one row per record, kept in ascending order of row id.
// Cells hand out the record's values unformatted; the getters read one cell of a row for scripts.
class OrderTableProxyModel : public RecordTableModel<haverlund::brokerconnect::Order>
{
    Q_OBJECT

public:
    // Columns run from 0 to 39. The base maps column c to role Qt::UserRole + 1 + c, so 40 columns
    // take roles 257 to 296. OrderTableWidget names columns by bare number, so moving a column
    // here means changing those numbers too.
    enum { ColumnCount = 40 };

    // The base translates the header titles once, in its constructor, so a translator has to be
    // installed before the model is created.
    explicit OrderTableProxyModel(QObject *parent = nullptr);

    Q_INVOKABLE QString orderId(QVariant rowIndex) const;
    Q_INVOKABLE QString requestId(QVariant rowIndex) const;
    Q_INVOKABLE double rate(QVariant rowIndex) const;
    Q_INVOKABLE double executionRate(QVariant rowIndex) const;
    Q_INVOKABLE double rateMin(QVariant rowIndex) const;
    Q_INVOKABLE double rateMax(QVariant rowIndex) const;
    Q_INVOKABLE QString tradeId(QVariant rowIndex) const;
    Q_INVOKABLE QString accountId(QVariant rowIndex) const;
    Q_INVOKABLE QString accountName(QVariant rowIndex) const;
    Q_INVOKABLE QString offerId(QVariant rowIndex) const;
    Q_INVOKABLE bool netQuantity(QVariant rowIndex) const;
    Q_INVOKABLE QString buySell(QVariant rowIndex) const;
    Q_INVOKABLE QString stage(QVariant rowIndex) const;
    Q_INVOKABLE QString type(QVariant rowIndex) const;
    Q_INVOKABLE QString status(QVariant rowIndex) const;
    Q_INVOKABLE QString statusTime(QVariant rowIndex) const;
    Q_INVOKABLE int amount(QVariant rowIndex) const;
    Q_INVOKABLE int lifetime(QVariant rowIndex) const;
    Q_INVOKABLE double atMarket(QVariant rowIndex) const;
    Q_INVOKABLE int trailStep(QVariant rowIndex) const;
    Q_INVOKABLE double trailRate(QVariant rowIndex) const;
    Q_INVOKABLE QString timeInForce(QVariant rowIndex) const;
    Q_INVOKABLE QString accountKind(QVariant rowIndex) const;
    Q_INVOKABLE QString requestTxt(QVariant rowIndex) const;
    Q_INVOKABLE QString contingentOrderId(QVariant rowIndex) const;
    Q_INVOKABLE int contingencyType(QVariant rowIndex) const;
    Q_INVOKABLE QString primaryId(QVariant rowIndex) const;
    Q_INVOKABLE int originAmount(QVariant rowIndex) const;
    Q_INVOKABLE int filledAmount(QVariant rowIndex) const;
    Q_INVOKABLE bool workingIndicator(QVariant rowIndex) const;
    Q_INVOKABLE QString pegType(QVariant rowIndex) const;
    Q_INVOKABLE double pegOffset(QVariant rowIndex) const;
    Q_INVOKABLE QDateTime expireDate(QVariant rowIndex) const;
    Q_INVOKABLE QString valueDate(QVariant rowIndex) const;
    Q_INVOKABLE QString parties(QVariant rowIndex) const;
    Q_INVOKABLE double stop(QVariant rowIndex) const;
    Q_INVOKABLE double limit(QVariant rowIndex) const;
    Q_INVOKABLE int stopTrailStep(QVariant rowIndex) const;
    Q_INVOKABLE double stopTrailRate(QVariant rowIndex) const;
    Q_INVOKABLE bool isBuy(QVariant rowIndex) const;

    // These overloads are not Q_INVOKABLE, so they serve C++ callers only. A QModelIndex argument
    // picks them by exact match instead of being converted to a QVariant.
    QString orderId(const QModelIndex &index) const;
    QString requestId(const QModelIndex &index) const;
    QString tradeId(const QModelIndex &index) const;
    QString accountId(const QModelIndex &index) const;
    QString accountName(const QModelIndex &index) const;
    QString offerId(const QModelIndex &index) const;
    QString buySell(const QModelIndex &index) const;
    QString stage(const QModelIndex &index) const;
    QString type(const QModelIndex &index) const;
    QString status(const QModelIndex &index) const;
    QString statusTime(const QModelIndex &index) const;
    QString timeInForce(const QModelIndex &index) const;
    QString accountKind(const QModelIndex &index) const;
    QString requestTxt(const QModelIndex &index) const;
    QString contingentOrderId(const QModelIndex &index) const;
    QString primaryId(const QModelIndex &index) const;
    QString pegType(const QModelIndex &index) const;
    QDateTime expireDate(const QModelIndex &index) const;
    QString valueDate(const QModelIndex &index) const;
    QString parties(const QModelIndex &index) const;

public slots:
    // For a row id already in the list, the base's insertRecord updates that row instead of adding
    // a second one.
    void slotInsert(haverlund::brokerconnect::Order record);
    // The base's updateRecord drops a record whose row id is not in the list.
    void slotUpdate(haverlund::brokerconnect::Order record);
    void slotDelete(QByteArray rowID);
    void reset();

};
