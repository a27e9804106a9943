#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantHash>

// A table over records (key to text) that its data object announces after changing them: one
// column per column key, one role per role key, in any column. The model keeps its own copy of
// the records (shared, so cheap): views must see the old rows until the model announced the change.
class RecordTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    void itemAdded(QVariantHash item);
    void itemInserted(int row, QVariantHash item);

protected:
    // The display and edit roles show the columns' keys; the role names are the role keys.
    RecordTableModel(const QStringList &columnKeys, const QHash<int, QString> &roleKeys, QObject *parent);

    // The record of an index of this model, or null for any other index.
    const QVariantHash *recordAt(const QModelIndex &index) const;
    void replaceRecord(int row, const QVariantHash &item);
    void dropRecords(int first, int last);
    void resetRecords(const QList<QVariantHash> &records);
    // Leaves the data in member for data and shows its records; true when there is new data
    // to connect to.
    template <class Data>
    bool switchData(QPointer<Data> &member, Data *data)
    {
        if (data == member)
            return false;
        if (member)
            member->disconnect(this);
        member = data;
        resetRecords(data ? data->items() : QList<QVariantHash>());
        return data != nullptr;
    }

private:
    QList<QVariantHash> m_rows;
    QStringList m_columnKeys;
    QHash<int, QString> m_roleKeys;
    QHash<int, QByteArray> m_roleNames;
};
