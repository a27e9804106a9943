#pragma once

#include "tables/Account.h"
#include "tables/RecordTableModel.h"

#include <QDateTime>
#include <QVariant>

// The item model over the broker's accounts table: one row per record, kept in ascending order of row id.
// Cells hand out the record's values unformatted; the getters read one cell of a row for scripts.
class AccountTableProxyModel : public RecordTableModel<haverlund::brokerconnect::Account>
{
    Q_OBJECT
    Q_PROPERTY(QStringList accounts READ accounts)

public:
    enum { ColumnCount = 20 };

    explicit AccountTableProxyModel(QObject *parent = nullptr);

    Q_INVOKABLE QString accountId(QVariant rowIndex) const;
    Q_INVOKABLE QString accountName(QVariant rowIndex) const;
    Q_INVOKABLE double balance(QVariant rowIndex) const;
    Q_INVOKABLE double nonTradeEquity(QVariant rowIndex) const;
    Q_INVOKABLE double m2MEquity(QVariant rowIndex) const;
    Q_INVOKABLE double usedMargin(QVariant rowIndex) const;
    Q_INVOKABLE double usedMargin3(QVariant rowIndex) const;
    Q_INVOKABLE QString accountKind(QVariant rowIndex) const;
    Q_INVOKABLE QString marginCallFlag(QVariant rowIndex) const;
    Q_INVOKABLE QDateTime lastMarginCallDate(QVariant rowIndex) const;
    Q_INVOKABLE QString maintenanceType(QVariant rowIndex) const;
    Q_INVOKABLE int amountLimit(QVariant rowIndex) const;
    Q_INVOKABLE int baseUnitSize(QVariant rowIndex) const;
    Q_INVOKABLE bool maintenanceFlag(QVariant rowIndex) const;
    Q_INVOKABLE QString managerAccountId(QVariant rowIndex) const;
    Q_INVOKABLE QString leverageProfileId(QVariant rowIndex) const;
    Q_INVOKABLE double dayPl(QVariant rowIndex) const;
    Q_INVOKABLE double equity(QVariant rowIndex) const;
    Q_INVOKABLE double grossPl(QVariant rowIndex) const;
    Q_INVOKABLE double usableMargin(QVariant rowIndex) const;

    QString accountId(const QModelIndex &index) const;
    QString accountName(const QModelIndex &index) const;
    QString accountKind(const QModelIndex &index) const;
    QString marginCallFlag(const QModelIndex &index) const;
    QDateTime lastMarginCallDate(const QModelIndex &index) const;
    QString maintenanceType(const QModelIndex &index) const;
    QString managerAccountId(const QModelIndex &index) const;
    QString leverageProfileId(const QModelIndex &index) const;

    QStringList accounts() const;
    // The index of column 0 of the row with that account id (whole text), or an invalid index.
    QModelIndex findRowByAccountId(const QString &accountId) const;

public slots:
    void slotInsert(haverlund::brokerconnect::Account record);
    void slotUpdate(haverlund::brokerconnect::Account record);
    void slotDelete(QByteArray rowID);
    void reset();

};
