/*
 * Declares the model that turns Trade records into table cells, with typed getters on top. Records
 * come in through the slots and are passed to the base class template; values go out through data
 * or a getter. The slots and invokable methods sit in this concrete class because Qt's moc accepts
 * no Q_OBJECT in a class template.
 */
#pragma once

#include "tables/Trade.h"
#include "tables/RecordTableModel.h"

#include <QDateTime>
#include <QVariant>

// The item model over the broker's trades table (open positions): one row per record, kept in ascending order of row id.
// Cells hand out the record's values unformatted; the getters read one cell of a row for scripts.
class TradeTableProxyModel : public RecordTableModel<haverlund::brokerconnect::Trade>
{
    Q_OBJECT

public:
    // Has to equal the number of entries in the column table; the constructor passes that count as
    // a literal of its own.
    enum { ColumnCount = 25 };

    explicit TradeTableProxyModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    Q_INVOKABLE QString tradeId(QVariant rowIndex) const;
    Q_INVOKABLE QString accountId(QVariant rowIndex) const;
    Q_INVOKABLE QString accountName(QVariant rowIndex) const;
    Q_INVOKABLE QString accountKind(QVariant rowIndex) const;
    Q_INVOKABLE QString offerId(QVariant rowIndex) const;
    Q_INVOKABLE int amount(QVariant rowIndex) const;
    Q_INVOKABLE QString buySell(QVariant rowIndex) const;
    Q_INVOKABLE double openRate(QVariant rowIndex) const;
    Q_INVOKABLE QDateTime openTime(QVariant rowIndex) const;
    Q_INVOKABLE QString openQuoteId(QVariant rowIndex) const;
    Q_INVOKABLE QString openOrderId(QVariant rowIndex) const;
    Q_INVOKABLE QString openOrderReqId(QVariant rowIndex) const;
    Q_INVOKABLE QString openOrderRequestTxt(QVariant rowIndex) const;
    Q_INVOKABLE double commission(QVariant rowIndex) const;
    Q_INVOKABLE double rolloverInterest(QVariant rowIndex) const;
    Q_INVOKABLE QString tradeIdOrigin(QVariant rowIndex) const;
    Q_INVOKABLE double usedMargin(QVariant rowIndex) const;
    Q_INVOKABLE QString valueDate(QVariant rowIndex) const;
    Q_INVOKABLE QString parties(QVariant rowIndex) const;
    Q_INVOKABLE double pl(QVariant rowIndex) const;
    Q_INVOKABLE double grossPl(QVariant rowIndex) const;
    Q_INVOKABLE double close(QVariant rowIndex) const;
    Q_INVOKABLE double stop(QVariant rowIndex) const;
    Q_INVOKABLE double limit(QVariant rowIndex) const;
    // Derived from the buySell column instead of having one of its own. The instrument column, in
    // turn, has no getter and is read through data.
    Q_INVOKABLE bool isBuy(QVariant rowIndex) const;

    // These overloads are not invokable, so scripts see only the QVariant forms and just C++
    // callers choose between the two.
    QString tradeId(const QModelIndex &index) const;
    QString accountId(const QModelIndex &index) const;
    QString accountName(const QModelIndex &index) const;
    QString accountKind(const QModelIndex &index) const;
    QString offerId(const QModelIndex &index) const;
    QString buySell(const QModelIndex &index) const;
    QDateTime openTime(const QModelIndex &index) const;
    QString openQuoteId(const QModelIndex &index) const;
    QString openOrderId(const QModelIndex &index) const;
    QString openOrderReqId(const QModelIndex &index) const;
    QString openOrderRequestTxt(const QModelIndex &index) const;
    QString tradeIdOrigin(const QModelIndex &index) const;
    QString valueDate(const QModelIndex &index) const;
    QString parties(const QModelIndex &index) const;

public slots:
    // The parameter type is spelled with its full namespace because moc stores signatures as text,
    // and string-based connections compare that text.
    void slotInsert(haverlund::brokerconnect::Trade record);
    void slotUpdate(haverlund::brokerconnect::Trade record);
    void slotDelete(QByteArray rowID);
    void reset();

};
