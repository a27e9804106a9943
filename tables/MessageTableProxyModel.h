#pragma once

#include "tables/Message.h"
#include "tables/RecordTableModel.h"

#include <QDateTime>
#include <QVariant>

// The item model over the broker's messages table: one row per record, kept in ascending order of row id.
// Cells hand out the record's values unformatted; the getters read one cell of a row for scripts.
class MessageTableProxyModel : public RecordTableModel<haverlund::brokerconnect::Message>
{
    Q_OBJECT

public:
    enum { ColumnCount = 8 };

    explicit MessageTableProxyModel(QObject *parent = nullptr);

    Q_INVOKABLE QString msgId(QVariant rowIndex) const;
    Q_INVOKABLE QDateTime time(QVariant rowIndex) const;
    Q_INVOKABLE QString from(QVariant rowIndex) const;
    Q_INVOKABLE int type(QVariant rowIndex) const;
    Q_INVOKABLE QString feature(QVariant rowIndex) const;
    Q_INVOKABLE QString text(QVariant rowIndex) const;
    Q_INVOKABLE QString subject(QVariant rowIndex) const;
    Q_INVOKABLE bool htmlFragmentFlag(QVariant rowIndex) const;

    QString msgId(const QModelIndex &index) const;
    QDateTime time(const QModelIndex &index) const;
    QString from(const QModelIndex &index) const;
    QString feature(const QModelIndex &index) const;
    QString text(const QModelIndex &index) const;
    QString subject(const QModelIndex &index) const;

public slots:
    void slotInsert(haverlund::brokerconnect::Message record);
    void slotUpdate(haverlund::brokerconnect::Message record);
    void slotDelete(QByteArray rowID);
    void reset();

};
