#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QVariantHash>

// A two-column table over records that its data object announces after changing them. The
// model keeps its own copy of the records (shared, so cheap): views must see the old rows
// until the model has announced the change.
class RecordTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    void itemAdded(QVariantHash item);
    void itemInserted(int row, QVariantHash item);

protected:
    // The standard role names plus these.
    RecordTableModel(const QHash<int, QByteArray> &roleNames, QObject *parent);

    // The record of an index of this model, or null for any other index.
    const QVariantHash *recordAt(const QModelIndex &index) const;
    void replaceRecord(int row, const QVariantHash &item);
    void dropRecords(int first, int last);
    void resetRecords(const QList<QVariantHash> &records);

private:
    QList<QVariantHash> m_rows;
    QHash<int, QByteArray> m_roleNames;
};
