#pragma once

#include <QAbstractTableModel>
#include <QModelIndexList>

class QMimeData;

// Base of the broker table models: cells can be dragged out as tab- and line-separated text.
// No model is editable.
class AbstractTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit AbstractTableModel(QObject *parent = nullptr);

    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The text of the cells of every dragged row and every dragged column, rows joined by
    // "\n" and cells by "\t", in the order the rows and columns first appear.
    static QString dragText(const QModelIndexList &indexes);

    // The row a getter argument names: a (persistent) model index holds its row; anything
    // else, a bare number included, names no row (-1).
    static int rowOf(const QVariant &rowIndex);
};
