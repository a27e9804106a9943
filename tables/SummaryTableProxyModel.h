#pragma once

#include "tables/Summary.h"
#include "tables/RecordTableModel.h"

#include <QDateTime>
#include <QVariant>

// The item model over the broker's per-instrument position summary: one row per record, kept in ascending order of row id.
// Cells hand out the record's values unformatted; the getters read one cell of a row for scripts.
class SummaryTableProxyModel : public RecordTableModel<haverlund::brokerconnect::Summary>
{
    Q_OBJECT

public:
    enum { ColumnCount = 14 };

    explicit SummaryTableProxyModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    Q_INVOKABLE QString offerId(QVariant rowIndex) const;
    Q_INVOKABLE int defaultSortOrder(QVariant rowIndex) const;
    Q_INVOKABLE QString instrument(QVariant rowIndex) const;
    Q_INVOKABLE double sellNetPl(QVariant rowIndex) const;
    Q_INVOKABLE double sellAmount(QVariant rowIndex) const;
    Q_INVOKABLE double sellAvgOpen(QVariant rowIndex) const;
    Q_INVOKABLE double buyClose(QVariant rowIndex) const;
    Q_INVOKABLE double sellClose(QVariant rowIndex) const;
    Q_INVOKABLE double buyAvgOpen(QVariant rowIndex) const;
    Q_INVOKABLE double buyAmount(QVariant rowIndex) const;
    Q_INVOKABLE double buyNetPl(QVariant rowIndex) const;
    Q_INVOKABLE double amount(QVariant rowIndex) const;
    Q_INVOKABLE double grossPl(QVariant rowIndex) const;
    Q_INVOKABLE double netPl(QVariant rowIndex) const;

    QString offerId(const QModelIndex &index) const;
    QString instrument(const QModelIndex &index) const;

public slots:
    void slotInsert(haverlund::brokerconnect::Summary record);
    void slotUpdate(haverlund::brokerconnect::Summary record);
    void slotDelete(QByteArray rowID);
    void reset();

};
